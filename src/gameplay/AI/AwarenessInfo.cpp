/*
 * Keeps one character's view of its enemies in parallel arrays, where one slot index selects the
 * enemy, its visible points, timer, cached results and last seen position. CheckEnemiesInRange
 * fills slots from the world's object list, TestForDetectedCharacters looks at enemies not yet
 * seen, and UpdateVisibles looks again at those that are. Both looks go through
 * TestCharacterVisiblePoints, which casts the rays and passes the outcome to AddVisibleCharacter
 * or RemoveVisibleCharacter. Those two keep m_visibleCount in step with the slots whose points are
 * above 0. A sighting may also write into the enemy's own record through SeenBack.
 */
#include "AI/AwarenessInfo.h"

#include "Sound/SoundManager.h"

#include "Core/AngleFunctions.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <cmath>
#include <cstdlib>

// AwarenessCharacter does not derive from GameObject, so this is a sideways cast resolved at run
// time from the complete object; a static_cast could not replace it.
AwarenessCharacter* Aware(GameObject* o)
{
    return dynamic_cast<AwarenessCharacter*>(o);
}

AwarenessCharacter const* Aware(GameObject const* o)
{
    return dynamic_cast<AwarenessCharacter const*>(o);
}

namespace {

using vec3 = lumora::core::vector3df;
using CollisionResult = AwarenessInfo::CollisionResult;

// An object that is not an aware character counts as not alive.
bool Alive(GameObject const* o)
{
    AwarenessCharacter const* a = Aware(o);
    return a != nullptr && a->GetHealth() > 0;
}

// Builds by hand the kind of result that the cache check in TestCharacterVisiblePoints accepts: an
// object hit owned by the enemy, at its present position.
CollisionResult ObjectHit(GameObject* enemy)
{
    CollisionResult r;
    r.m_type = CollisionResult::k_object;
    r.m_owner = enemy;
    r.m_position = enemy->GetPosition();
    return r;
}

} // namespace

// The null test matters: empty slots hold null, so a null argument would otherwise match the first
// free one.
int AwarenessInfo::Slot(GameObject const* c) const
{
    if (c == nullptr)
        return -1;
    for (int i = 0; i < kSlots; ++i)
        if (m_actives[i] == c)
            return i;
    return -1;
}

bool AwarenessInfo::IsPlayerOwner() const
{
    return IsPlayer(m_owner);
}

bool AwarenessInfo::IsPlayer(GameObject const* c) const
{
    return c != nullptr && m_world != nullptr && c == m_world->GetPlayer();
}

AwarenessCharacter* AwarenessInfo::Owner() const
{
    return Aware(m_owner);
}

bool AwarenessInfo::IsInVisibles(GameObject const* c) const
{
    int const s = Slot(c);
    return s >= 0 && m_visiblePoints[s] > 0;
}

int AwarenessInfo::GetNumVisiblePoints(GameObject const* c) const
{
    int const s = Slot(c);
    return s >= 0 ? m_visiblePoints[s] : 0;
}

bool AwarenessInfo::WasVisible(GameObject const* c) const
{
    int const s = Slot(c);
    return s >= 0 && m_wasVisible[s];
}

// A zero vector stands for an unknown character. A reused slot keeps its former enemy's position
// until the next sighting, so WasVisible tells whether the value counts.
vec3 AwarenessInfo::GetLastVisiblePos(GameObject const* c) const
{
    int const s = Slot(c);
    return s >= 0 ? m_lastVisible[s] : vec3(0.0f, 0.0f, 0.0f);
}

// Index 0 is the first line tested and 1 the second; any other index, or an unknown character,
// gives a default result.
CollisionResult AwarenessInfo::GetLasCollisionResult(GameObject const* c, int which) const
{
    int const s = Slot(c);
    if (s < 0 || which < 0 || which > 1)
        return CollisionResult{};
    return m_results[s][which];
}

int AwarenessInfo::GetActiveCount() const
{
    int n = 0;
    for (GameObject* a : m_actives)
        n += a != nullptr ? 1 : 0;
    return n;
}

GameObject* AwarenessInfo::GetClosestVisibleEnemy(float maxDist, bool anyTeam) const
{
    GameObject* best = nullptr;
    float bestSQ = 0.0f;
    for (int i = 0; i < kSlots; ++i) {
        GameObject* e = m_actives[i];
        if (e == nullptr || m_visiblePoints[i] <= 0 || m_owner == nullptr)
            continue;
        // Team 3 stands apart unless any team will do.
        if (!anyTeam && e->GetFaction() == 3)
            continue;
        float const d = e->GetPosition().getDistanceFromSQ(m_owner->GetPosition());
        // Exactly -1 means no limit. Other limits are squared to match d, so 500 is compared as
        // 250000, and an enemy exactly at the limit is left out.
        if (maxDist != -1.0f && !(d < maxDist * maxDist))
            continue;
        if (best == nullptr || d < bestSQ) {
            best = e;
            bestSQ = d;
        }
    }
    return best;
}

// Starts at a random slot and takes the first match, wrapping round: a start of 22 tries 22, 23,
// 0, 1 and so on. An enemy that follows a run of empty slots is therefore picked more often.
GameObject* AwarenessInfo::GetRandomVisibleEnemy(float maxDist) const
{
    int const start = std::rand() % kSlots;
    for (int k = 0; k < kSlots; ++k) {
        int const i = (start + k) % kSlots;
        GameObject* e = m_actives[i];
        if (e == nullptr || m_visiblePoints[i] <= 0 || m_owner == nullptr)
            continue;
        if (maxDist != -1.0f && !(e->GetPosition().getDistanceFrom(m_owner->GetPosition()) < maxDist))
            continue;
        return e;
    }
    return nullptr;
}

// The player's record looks again after 100 ms, the others after 500.
void AwarenessInfo::ResetUpdateTimer(int slot)
{
    m_timers[slot] = IsPlayerOwner() ? kPlayerTimer : kOtherTimer;
}

void AwarenessInfo::ResetUpdateTimer(GameObject* c)
{
    int const s = Slot(c);
    if (s >= 0)
        ResetUpdateTimer(s);
}

// Timers run on below zero. With steps of 33, a timer of 500 stands at 5 after fifteen calls and
// at -28 after the sixteenth, when TestForDetectedCharacters first accepts it.
void AwarenessInfo::UpdateTimers(int dt)
{
    for (int i = 0; i < kSlots; ++i)
        if (m_actives[i] != nullptr)
            m_timers[i] -= dt;
}

// Leaves the owner's own pointer to this record alone; AwarenessManager::ClearInfo cuts that
// first, while the owner is still known here.
void AwarenessInfo::ResetAll()
{
    m_owner = nullptr;
    for (int i = 0; i < kSlots; ++i) {
        m_actives[i] = nullptr;
        m_visiblePoints[i] = 0;
        m_results[i][0] = CollisionResult{};
        m_results[i][1] = CollisionResult{};
        m_timers[i] = 0;
        // The first test after reuse is never skipped.
        m_ownerAtTest[i] = vec3(0.0f, -9999.0f, 0.0f);
        m_lastVisible[i] = vec3(0.0f, 0.0f, 0.0f);
        m_wasVisible[i] = false;
        m_enemyCrouched[i] = false;
        m_ownerCrouched[i] = false;
    }
    m_visibleCount = 0;
    m_farthest = -1;
    m_farthestDistSQ = 0.0f;
    m_closeShootEnemy = false;
}

// Works the flag out afresh from the slots, so it must run after m_visiblePoints has been changed.
void AwarenessInfo::CheckForCloseShootEnemy()
{
    m_closeShootEnemy = false;
    AwarenessCharacter* owner = Owner();
    if (owner == nullptr)
        return;
    float const reach = owner->GetCloseShootDistance();
    for (int i = 0; i < kSlots; ++i)
        if (m_actives[i] != nullptr && m_visiblePoints[i] > 0 &&
            m_actives[i]->GetPosition().getDistanceFromSQ(m_owner->GetPosition()) < reach * reach)
            m_closeShootEnemy = true;
}

// Records a sighting of the enemy in a slot. Callers pass at least 1 point; with 0 the visible
// count would rise for a slot that does not count as visible.
void AwarenessInfo::AddVisibleCharacter(int slot, int points)
{
    GameObject* enemy = m_actives[slot];
    AwarenessCharacter* owner = Owner();
    if (enemy == nullptr || owner == nullptr)
        return;
    // Such an owner ignores a human who shows a single point. Nothing has been written yet, so an
    // earlier sighting stays as it was.
    if (owner->HasNeedsTwoPointsFlag() && enemy->IsHuman() && points < 2)
        return;
    // Both results take the enemy's present position, from which the next cached check measures
    // its movement.
    m_results[slot][0] = ObjectHit(enemy);
    m_results[slot][1] = ObjectHit(enemy);
    ResetUpdateTimer(slot);
    m_ownerAtTest[slot] = m_owner->GetPosition();
    m_lastVisible[slot] = enemy->GetPosition();
    if (AwarenessCharacter const* e = Aware(enemy))
        m_enemyCrouched[slot] = e->IsCrouched();
    m_ownerCrouched[slot] = owner->IsCrouched();
    m_wasVisible[slot] = true;
    // Must come before the new points are stored: the old value tells a first sighting from a
    // repeated one, and only a first one raises the count or may change the sighted target.
    if (m_visiblePoints[slot] <= 0) {
        ++m_visibleCount;
        GameObject* sighted = owner->GetSightedTarget();
        if (enemy->IsHuman() &&
            (sighted == nullptr || enemy->GetPosition().getDistanceFromSQ(m_owner->GetPosition()) <
                                       sighted->GetPosition().getDistanceFromSQ(m_owner->GetPosition())))
            owner->SetSightedTarget(enemy);
    }
    // Stored before the close-shoot check, which skips slots without points.
    m_visiblePoints[slot] = points;
    CheckForCloseShootEnemy();
    AnnounceSpotted(*enemy);
    owner->OnEnemySeen();
}

// Uses Owner() without a null test, which holds because AddVisibleCharacter has already returned
// when there is no aware owner. Owners hostile to the player announce nothing.
void AwarenessInfo::AnnounceSpotted(GameObject& enemy)
{
    AwarenessCharacter* spotted = Aware(&enemy);
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    if (!spotted || !player || m_world->IsMultiplayer() || spotted->IsSpotted() || Owner()->IsEnemyWith(player))
        return;
    constexpr float kQuarterPi = 0.7853982f;
    // The first match wins: a rocket launcher outranks any direction, then front, left and right
    // are tried, and what remains is elsewhere.
    int event = kSpottedElsewhere;
    if (spotted->HoldsRocketLauncher())
        event = kSpottedRocket;
    else if (player->IsObjInFront(enemy, kQuarterPi))
        event = kSpottedFront;
    else if (player->IsObjLeft(enemy, kQuarterPi))
        event = kSpottedLeft;
    else if (player->IsObjRight(enemy, kQuarterPi))
        event = kSpottedRight;
    if (SoundManager* sounds = SoundManager::s_instance)
        sounds->PlayCustomEvent(event, nullptr, false);
    // Set even when there is no sound manager, so the call-out is not made later instead.
    spotted->SetSpotted();
}

void AwarenessInfo::AddVisibleCharacter(GameObject* c, int points)
{
    int const s = Slot(c);
    if (s >= 0)
        AddVisibleCharacter(s, points);
}

// Without forget the enemy stays active and keeps its last seen position, so it can be looked for
// again. With forget the slot is emptied and the owner's pointers to the enemy are dropped as
// well.
void AwarenessInfo::RemoveVisibleCharacter(int slot, bool forget)
{
    GameObject* enemy = m_actives[slot];
    if (enemy == nullptr)
        return;
    AwarenessCharacter* owner = Owner();
    if (owner != nullptr && m_owner->GetShootingTarget() == enemy) {
        // Lost from sight, it is still the one to look for and to chase.
        if (!enemy->IsUnspawned() && Alive(enemy))
            owner->SetLastShootTarget(enemy);
        owner->ClearShootTarget();
    }
    if (forget) {
        // Also undoes the assignment made just above, so a forgotten enemy does not stay behind as
        // the last shoot target.
        if (owner != nullptr && owner->GetLastShootTarget() == enemy)
            owner->SetLastShootTarget(nullptr);
        // Relies on a filled slot implying an owner; ResetAll clears both together.
        if (m_owner->GetTarget() == enemy)
            m_owner->SetTarget(nullptr);
        if (owner != nullptr && owner->GetSightedTarget() == enemy)
            owner->SetSightedTarget(nullptr);
        m_wasVisible[slot] = false;
    }
    // The focus outlasts a mere loss of sight and ends only when the enemy is dead or unspawned.
    if (owner != nullptr && owner->GetAttackFocus() == enemy && (enemy->IsUnspawned() || !Alive(enemy)))
        owner->ClearAttackFocus();
    if (m_visiblePoints[slot] > 0) {
        --m_visibleCount;
        for (CollisionResult& r : m_results[slot]) {
            r = CollisionResult{};
            r.m_type = CollisionResult::k_object;
        }
        // Losing an enemy can only turn the flag off, so it is worked out again only when set. The
        // points go to 0 first, or the removed enemy would still count.
        if (m_closeShootEnemy) {
            m_visiblePoints[slot] = 0;
            CheckForCloseShootEnemy();
        }
    }
    m_visiblePoints[slot] = 0;
    if (forget) {
        // The index would otherwise name an empty slot.
        if (m_farthest == slot)
            m_farthest = -1;
        m_actives[slot] = nullptr;
    }
}

void AwarenessInfo::RemoveVisibleCharacter(GameObject* c, bool forget)
{
    int const s = Slot(c);
    if (s >= 0)
        RemoveVisibleCharacter(s, forget);
}

// Finds the slot that AddActiveEnemy may give away when all are taken. Enemies out of range are
// passed over as candidates and lose their visible state.
void AwarenessInfo::CheckFarthestActive()
{
    m_farthest = -1;
    m_farthestDistSQ = 0.0f;
    if (m_owner == nullptr)
        return;
    for (int i = 0; i < kSlots; ++i) {
        if (m_actives[i] == nullptr)
            continue;
        float const d = m_actives[i]->GetPosition().getDistanceFromSQ(m_owner->GetPosition());
        if (!(d < kRangeSQ)) {
            // Out of range: kept active but never visible.
            RemoveVisibleCharacter(i, false);
            continue;
        }
        // The test for a negative index lets the first enemy in even at distance 0.
        if (m_farthest < 0 || d > m_farthestDistSQ) {
            m_farthest = i;
            m_farthestDistSQ = d;
        }
    }
}

// Takes a free slot, or else evicts the farthest enemy if the newcomer is nearer. With all slots
// full and the farthest at 9e6, one at 4e6 replaces it and one at 1e7 is turned away.
void AwarenessInfo::AddActiveEnemy(GameObject* c, float distSQ)
{
    if (c == nullptr || IsInActives(c))
        return;
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i)
        if (m_actives[i] == nullptr)
            slot = i;
    if (slot < 0) {
        if (m_farthest < 0 || !(distSQ < m_farthestDistSQ))
            return;
        slot = m_farthest;
        RemoveVisibleCharacter(slot, true);
        // The removal left m_farthest at -1. Without a new search, the next newcomer of the same
        // pass would find full slots and no candidate to evict.
        CheckFarthestActive();
    }
    m_actives[slot] = c;
    m_visiblePoints[slot] = 0;
    // Zero is not yet below zero, so TestForDetectedCharacters passes the newcomer over until
    // UpdateTimers has run again.
    m_timers[slot] = 0;
    m_wasVisible[slot] = false;
    m_ownerAtTest[slot] = vec3(0.0f, -9999.0f, 0.0f);
}

// The farthest slot is found first because AddActiveEnemy depends on it during the walk over the
// objects.
float AwarenessInfo::CheckEnemiesInRange()
{
    CheckFarthestActive();
    AwarenessCharacter* owner = Owner();
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    // Starts at 8e8, twice the squared range, so a result for no enemies lies above every range a
    // caller compares with.
    float nearest = kRangeSQ * 2.0f;
    if (owner == nullptr || manager == nullptr)
        return nearest;
    for (GameObject* c = manager->Head(); c != nullptr; c = c->m_next) {
        AwarenessCharacter const* candidate = Aware(c);
        if (candidate == nullptr || c == m_owner || c->IsUnspawned() || candidate->GetHealth() <= 0)
            continue;
        if (!c->WasUpdatedLastFrame() || (c->m_flags & GameObject::FLASHABLE) == 0)
            continue;
        if (!owner->IsEnemyWith(c) || !candidate->IsDetectableBy(m_owner))
            continue;
        float const d = c->GetPosition().getDistanceFromSQ(m_owner->GetPosition());
        if (d < kRangeSQ)
            AddActiveEnemy(c, d);
    }
    // Measured after the additions, over all active enemies, including those kept although they
    // are now out of range.
    for (GameObject* a : m_actives)
        if (a != nullptr)
            nearest = std::min(nearest, a->GetPosition().getDistanceFromSQ(m_owner->GetPosition()));
    return nearest;
}

bool AwarenessInfo::InFrontWithinSight(GameObject const& enemy) const
{
    AwarenessCharacter const* owner = Owner();
    if (owner == nullptr)
        return false;
    float const range = owner->GetVisibilityDistSQ();
    if (!(range < 0.0f) && !(enemy.GetPosition().getDistanceFromSQ(m_owner->GetPosition()) < range))
        return false;
    return m_owner->IsObjInFront(enemy, owner->GetVisibilityAngle());
}

// Looks at active enemies that are not visible and whose timer has run below zero. Unfit ones are
// forgotten, which frees their slots.
void AwarenessInfo::TestForDetectedCharacters()
{
    for (int i = 0; i < kSlots; ++i) {
        GameObject* enemy = m_actives[i];
        if (enemy == nullptr || m_visiblePoints[i] > 0 || m_timers[i] >= 0)
            continue;
        AwarenessCharacter* e = Aware(enemy);
        // An owner with an instigator gives up that instigator and camouflaged enemies. The
        // further tests below do not apply to the player's record.
        bool drop = enemy == m_owner->m_instigator ||
                    (m_owner->m_instigator != nullptr && e != nullptr && e->HasCamouflage(false));
        if (!IsPlayerOwner())
            drop = drop || e == nullptr || !e->IsDetectableBy(m_owner) || enemy->IsUnspawned() || !enemy->WasUpdatedLastFrame() ||
                   !Alive(enemy);
        if (drop) {
            RemoveVisibleCharacter(i, true);
            continue;
        }
        // Restarted before the look, so an enemy that stays hidden also waits a full interval for
        // the next one.
        ResetUpdateTimer(i);
        AwarenessCharacter const* owner = Owner();
        // The enemy it fought or was sent after is looked for wherever it stands.
        bool const worthALook = (owner != nullptr && (enemy == owner->GetLastShootTarget() || enemy == owner->GetAssignedEnemy())) ||
                                InFrontWithinSight(*enemy);
        if (worthALook) {
            // The enemy's own look at this owner is put off by a full interval; SeenBack can fill
            // in that side from this look.
            if (AwarenessInfo* theirs = enemy->IsHuman() && e != nullptr ? e->GetAwarenessRecord() : nullptr)
                theirs->ResetUpdateTimer(m_owner);
            TestCharacterVisiblePoints(i, false);
        } else if (owner != nullptr && owner->IsRunning() && e != nullptr && !IsPlayer(enemy)) {
            // An enemy that was not looked at may still hear a running owner. It is told the
            // owner's position, and the player is left out.
            e->AddDetectedSound(m_owner->GetPosition(), enemy->GetPosition().getDistanceFromSQ(m_owner->GetPosition()),
                                 AwarenessCharacter::kNoiseFootsteps);
        }
    }
}

// Does nothing when the cached sight still holds. Detection passes false for removeIfHidden, as
// the enemy is not visible yet; UpdateVisibles passes true.
void AwarenessInfo::TestCharacterVisiblePoints(int slot, bool removeIfHidden)
{
    GameObject* enemy = m_actives[slot];
    AwarenessCharacter* owner = Owner();
    AwarenessCharacter const* e = Aware(enemy);
    if (enemy == nullptr || owner == nullptr || e == nullptr)
        return;
    // A deployed gun sees only along its barrel's arc.
    bool const gun = m_owner->m_metatype == 48 || m_owner->m_metatype == 49;
    if (gun && !m_owner->IsObjInFront(*enemy, owner->GetVisibilityAngle()))
        return;
    // A cached sight stays good while neither side moved noticeably.
    CollisionResult const& cached = m_results[slot][0];
    if (cached.m_type == CollisionResult::k_object && cached.m_owner == enemy) {
        // A match's quicker play asks for a fresher look.
        float const f = m_world && m_world->GetMatchRole() ? 50.0f : 100.0f;
        // The owner's allowance has a floor of 10 and the enemy's has none. With f at 100 and both
        // speed factors at 0.05, the owner may move 10 but the enemy only 5; an enemy with factor
        // 0 is tested afresh each time.
        float const g = std::max(10.0f, f * owner->GetSpeedFactor());
        bool const ownerStill = m_owner->GetPosition().getDistanceFrom(m_ownerAtTest[slot]) < g;
        bool const enemyStill = enemy->GetPosition().getDistanceFrom(cached.m_position) < f * e->GetSpeedFactor();
        if (ownerStill && enemyStill && e->IsCrouched() == m_enemyCrouched[slot] && owner->IsCrouched() == m_ownerCrouched[slot])
            return;
    }
    m_ownerAtTest[slot] = m_owner->GetPosition();
    m_enemyCrouched[slot] = e->IsCrouched();
    m_ownerCrouched[slot] = owner->IsCrouched();
    // A human looks from its head, a deployed gun from 100 units above its position, others from
    // the position itself.
    vec3 const eye = m_owner->IsHuman() ? owner->GetHeadPosition() : m_owner->GetPosition() + vec3(0.0f, gun ? 100.0f : 0.0f, 0.0f);
    int points = 0;
    if (eye.getDistanceFromSQ(enemy->GetPosition()) < kRangeSQ) {
        if ((m_owner->m_flags & GameObject::ROOMLESS) != 0) {
            // An owner outside the rooms has no room for a ray to start in: the line is drawn the
            // other way, from the enemy's belly (in its room) to the eye, and the owner must be
            // there to be looked at for that one ray.
            std::uint32_t const hittable = m_owner->m_flags & GameObject::FLASHABLE;
            m_owner->m_flags |= GameObject::FLASHABLE;
            vec3 const belly = e->GetBellyPosition();
            vec3 const offset = eye - belly;
            points = Aware(enemy)->TestLineOfSight(m_owner, &offset, 1, belly, m_results[slot]);
            // Puts the flag back as it was; clearing or keeping it outright would change owners
            // that were in the other state.
            m_owner->m_flags = (m_owner->m_flags & ~GameObject::FLASHABLE) | hittable;
        } else {
            // Belly first, then the head: 2 for a body in the open, 1 when only the head shows.
            vec3 const offsets[2] = {e->GetBellyPosition() - eye, e->GetHeadPosition() - eye};
            // A target that is not human gets the belly line alone, so it scores at most 1.
            points = owner->TestLineOfSight(enemy, offsets, enemy->IsHuman() ? 2 : 1, eye, m_results[slot]);
        }
    }
    if (points > 0) {
        m_lastVisible[slot] = enemy->GetPosition();
        m_wasVisible[slot] = true;
        SeenBack(*enemy);
        AddVisibleCharacter(slot, points);
    } else if (removeIfHidden) {
        // Losing sight works both ways: the enemy's record stops seeing this owner too, but keeps
        // it active. The cast is repeated because e is const; it was found non-null above.
        if (AwarenessInfo* theirs = dynamic_cast<AwarenessCharacter*>(enemy)->GetAwarenessRecord())
            theirs->RemoveVisibleCharacter(m_owner, false);
        RemoveVisibleCharacter(slot, false);
    }
}

void AwarenessInfo::SeenBack(GameObject& enemy)
{
    auto* e = dynamic_cast<AwarenessCharacter*>(&enemy);
    AwarenessInfo* theirs = e ? e->GetAwarenessRecord() : nullptr;
    if (theirs == nullptr || !enemy.IsHuman() || !theirs->IsInActives(m_owner))
        return;
    // In a match every device looks for itself.
    if ((m_world && m_world->GetMatchRole()) || m_owner->IsNetworkPlayerSlaveMP())
        return;
    if ((m_owner->m_flags & GameObject::FLASHABLE) == 0 || (m_owner->m_flags & GameObject::ROOMLESS) != 0)
        return;
    // The enemy looks back only if it already sees the owner, was sent after it, or has it in
    // front and within sight.
    if (!theirs->IsInVisibles(m_owner) && e->GetAssignedEnemy() != m_owner && !theirs->InFrontWithinSight(*m_owner))
        return;
    // One look from the enemy's head at the owner's belly, on its own cached result.
    AwarenessCharacter const* owner = Owner();
    vec3 const eye = e->GetHeadPosition();
    vec3 const offset = owner->GetBellyPosition() - eye;
    // Slot cannot return -1 here, since IsInActives was checked above.
    bool const clear = e->TestLineOfSight(m_owner, &offset, 1, eye, &theirs->m_results[theirs->Slot(m_owner)][0]) > 0;
    // A blocked line still counts as 1 point. If the enemy needs two points, AddVisibleCharacter
    // then ignores a human owner.
    theirs->AddVisibleCharacter(m_owner, clear ? 2 : 1);
}

void AwarenessInfo::UpdateVisibles()
{
    AwarenessCharacter const* owner = Owner();
    if (owner == nullptr)
        return;
    for (int i = 0; i < kSlots; ++i) {
        GameObject* enemy = m_actives[i];
        if (enemy == nullptr || m_visiblePoints[i] <= 0 || m_timers[i] > 0)
            continue;
        AwarenessCharacter const* e = Aware(enemy);
        // The player's record keeps an enemy that has become undetectable as long as it is in
        // front and within sight.
        if ((e != nullptr && !e->IsDetectableBy(m_owner) && !IsPlayerOwner()) || !InFrontWithinSight(*enemy)) {
            RemoveVisibleCharacter(i, false);
            return;
        }
        if (!enemy->WasUpdatedLastFrame())
            RemoveVisibleCharacter(i, false);
        // A cached sight returns without restarting the timer, so this slot is checked again on
        // the next call; a new sighting restarts it.
        TestCharacterVisiblePoints(i, true);
    }
    // A soldier chooses whom it may strike from what it now sees; the player's HUD asks for his.
    if (!IsPlayerOwner())
        Owner()->CheckMelee(true, false);
}
