/*
 * Turns a pellet into at most one hit per candidate. PrepareShoot must run before ShootRoll: it
 * keeps pointers into the caller's vector, which has to stay alive and unchanged until the last
 * pellet is rolled. ShootRoll then tries head, chest and legs in that order and tells the judge
 * about bullets that pass close.
 */
#include "Hud/Aim/HudShotResolver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

HudShotResolver::HudShotResolver(Judge& judge, Random random) : m_judge(judge), m_random(std::move(random))
{
    if (!m_random)
        m_random = [] { return std::rand(); };
}

HudBox HudShotResolver::Scaled(HudBox const& box, float factor)
{
    float const cx = (box.left + box.right) / 2.0f, cy = (box.top + box.bottom) / 2.0f;
    float const hw = (box.right - box.left) / 2.0f * factor, hh = (box.bottom - box.top) / 2.0f * factor;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

void HudShotResolver::PrepareShoot(std::vector<HudLockTarget> const& screenTargets, HudBox const& r)
{
    m_candidates.clear();
    for (HudLockTarget const& t : screenTargets) {
        if (static_cast<int>(m_candidates.size()) >= kMaxCandidates)
            break;
        if (t.rect.bottom > r.top && t.rect.top < r.bottom && t.rect.right > r.left && t.rect.left < r.right)
            m_candidates.push_back(&t);
    }
    // The limit above has already cut the list in its given order. The sort is stable, so targets
    // at equal distance keep that order.
    if (screenTargets.size() >= 2)
        std::stable_sort(m_candidates.begin(), m_candidates.end(), [this](HudLockTarget const* a, HudLockTarget const* b) {
            if (!a->object || !b->object)
                return false;
            return m_judge.DistanceSqFromAttacker(a->object) < m_judge.DistanceSqFromAttacker(b->object);
        });
}

int HudShotResolver::ShootRoll(Vec const& centre, float coneRadius, Result* results, int capacity, Vec& point)
{
    // Both numbers are drawn, in this order, whatever the cone: the sequence of a seeded game
    // stays the same.
    int const r1 = m_random();
    int const r2 = m_random();
    // Non-negative remainders even for a source that returns negative numbers.
    float const radius = static_cast<float>((r1 % 100 + 100) % 100) / 100.0f * coneRadius;
    // With a cone of 40, draws of 250 and 450 give a radius of 20 and an angle of 90 degrees. The
    // remainder ends at 99, so the radius stays just under the full cone.
    float const angle = static_cast<float>((r2 % 360 + 360) % 360) * 0.017453292f;
    point = {centre.X + radius * std::cos(angle), centre.Y + radius * std::sin(angle)};
    int n = 0;
    for (HudLockTarget const* t : m_candidates) {
        if (n >= capacity)
            break;
        GameObject* o = t->object;
        if (!o || !m_judge.IsInShootRange(o, 0) || !Contains(t->rect, point) || !m_judge.IsCharacter(o))
            continue;
        if (m_judge.CheckHeadShotHit(o, point)) {
            // Beyond the head-shot range a head hit still counts, but as a chest hit.
            results[n++] = {o, m_judge.IsInShootRange(o, 3) ? kHead : kChest};
            continue;
        }
        HudBox const chest = m_judge.GetChestScreenRect(o);
        // A character without a valid chest box is hit anywhere in its screen box.
        if (chest.right < chest.left || Contains(chest, point)) {
            results[n++] = {o, kChest};
            continue;
        }
        if (!m_judge.HasNearMiss(o) && Contains(Scaled(chest, 3.0f), point))
            m_judge.SetNearMiss(o);
        if (m_judge.CanHitLegs(o)) {
            HudBox const legs = m_judge.GetLegsScreenRect(o);
            if (Contains(legs, point)) {
                results[n++] = {o, kLegs};
                continue;
            }
            if (!m_judge.HasNearMiss(o) && legs.right >= legs.left && Contains(Scaled(legs, 4.0f), point))
                m_judge.SetNearMiss(o);
        }
        // Reached only without a hit, whether or not the pellet was close enough for a near miss.
        m_judge.ReceivedCloseBullet(o);
    }
    return n;
}
