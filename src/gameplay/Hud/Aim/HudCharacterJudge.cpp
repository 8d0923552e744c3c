/*
 * Answers the questions HudShotResolver puts about a shot, using the attacker's position, weapon
 * and perception and the target's screen boxes. SetAttacker has to come first, since without an
 * attacker no target is in range. Near-miss marks gather from pellet to pellet and stay until
 * ClearNearMisses.
 */
#include "Hud/Aim/HudCharacterJudge.h"

#include "Characters/Character.h"
#include "Hud/Aim/HudTargetView.h"
#include "Weapons/Weapon.h"
#include "AI/AwarenessInfo.h"

HudCharacterJudge::HudCharacterJudge(HudTargetView const& view)
    : m_view(view),
      m_boxes([this](Character const& c, char const* bone, TargetScreenBoxes::vec3& out) { return m_view.Bone(c, bone, out); },
              [this](TargetScreenBoxes::vec3 const& p) {
                  // Starts far off the screen, because ScreenPoint leaves it untouched when the
                  // point does not project.
                  Vec out(-1e9f, -1e9f);
                  m_view.ScreenPoint(p, out);
                  return TargetScreenBoxes::vec2(out.X, out.Y);
              })
{
}

HudBox HudCharacterJudge::Box(TargetScreenBoxes::ScreenRect const& r)
{
    // An inverted box stands for no box: HudShotResolver::Contains finds no point in it.
    if (!r.valid)
        return {0, 0, -1, -1};
    return {r.left, r.top, r.right, r.bottom};
}

bool HudCharacterJudge::IsInShootRange(GameObject* target, int part) const
{
    Weapon const* weapon = m_attacker ? dynamic_cast<Weapon const*>(m_attacker->GetCurrentWeapon()) : nullptr;
    if (!weapon || !target)
        return false;
    float const d = m_attacker->GetPosition().getDistanceFrom(target->GetPosition());
    // A maximum range of 0 or less reaches everywhere.
    if (weapon->m_maxRange > 0 && d > static_cast<float>(weapon->m_maxRange))
        return false;
    if (part != kHeadPart)
        return true;
    // The head counts only within the weapon's head-shot range for the way it is held.
    int const headRange = m_attacker->IsInIronSight() ? weapon->m_lockRangeIronSight : weapon->m_lockRangeHip;
    // With a maximum range of 50 and a head range of 20, a target at 30 is in range as a body but
    // not as a head, so the resolver counts a head hit as a chest hit.
    return d <= static_cast<float>(headRange);
}

bool HudCharacterJudge::IsCharacter(GameObject* target) const
{
    return target && target->IsCharacter();
}

float HudCharacterJudge::DistanceSqFromAttacker(GameObject* target) const
{
    if (!m_attacker || !target)
        return 0.0f;
    return m_attacker->GetPosition().getDistanceFromSQ(target->GetPosition());
}

bool HudCharacterJudge::CheckHeadShotHit(GameObject* target, Vec const& point) const
{
    Character* c = Character::Cast(target);
    return c && m_attacker && m_boxes.CheckHeadShotHit(*m_attacker, *c, TargetScreenBoxes::vec2(point.X, point.Y));
}

HudBox HudCharacterJudge::GetChestScreenRect(GameObject* target) const
{
    Character const* c = Character::Cast(target);
    return c ? Box(m_boxes.GetChestScreenRect(*c)) : HudBox{0, 0, -1, -1};
}

HudBox HudCharacterJudge::GetLegsScreenRect(GameObject* target) const
{
    Character const* c = Character::Cast(target);
    return c ? Box(m_boxes.GetLegsScreenRect(*c)) : HudBox{0, 0, -1, -1};
}

bool HudCharacterJudge::CanHitLegs(GameObject* target) const
{
    Character const* c = Character::Cast(target);
    if (!c || !c->IsHuman() || !m_attacker)
        return true;
    AwarenessInfo const* seen = m_attacker->GetAwarenessRecord();
    // A human with one visible point cannot be hit in the legs, with two it can; without an
    // awareness record the legs count.
    return !seen || seen->GetNumVisiblePoints(target) > 1;
}

void HudCharacterJudge::SetNearMiss(GameObject* target)
{
    // The mark keeps the resolver from alarming the same target again with the next pellet.
    m_nearMisses.insert(target);
    if (Character* c = Character::Cast(target))
        c->SetAlarmed(true);
}

void HudCharacterJudge::ReceivedCloseBullet(GameObject* target)
{
    if (Character* c = Character::Cast(target))
        c->ReceivedCloseBullet(m_attacker);
}
