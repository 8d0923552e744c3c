// The character side of perception: who is an enemy, how a character learns of one (a hit, a
// sound, an ally's hit it witnessed) and the queries over its perception record.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "AI/AwarenessManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <algorithm>

namespace {

// In a match a vehicle or turret body answers for its owner character.
Character const* TeamSide(Character const* c)
{
    // A non-human body with no character as owner falls through and stands for itself.
    if (c && !c->IsHuman())
        if (Character const* owner = Character::Cast(c->GetOwner()))
            return owner;
    return c;
}

} // namespace

// In a match the teams of both sides decide, after each side is resolved through TeamSide; outside
// one only the two factions are compared and owners play no part.
bool Character::IsEnemyWith(Character const& other) const
{
    if (&other == this)
        return false;
    if (m_context->inMatch) {
        Character const* mine = TeamSide(this);
        Character const* theirs = TeamSide(&other);
        // A turret answers for its owner, who is never his own enemy.
        if (mine == theirs)
            return false;
        // This must come before the comparison below: two characters that both have kTeamNone hold
        // equal values, yet count as enemies.
        if (mine->GetTeam() == kTeamNone || theirs->GetTeam() == kTeamNone)
            return true;
        return mine->GetTeam() != theirs->GetTeam();
    }
    return m_faction != other.m_faction;
}

// Null and objects that are not characters are never enemies.
bool Character::IsEnemyWith(GameObject const* other) const
{
    Character const* c = other && other->IsCharacter() ? dynamic_cast<Character const*>(other) : nullptr;
    return c != nullptr && IsEnemyWith(*c);
}

bool Character::HoldsRocketLauncher() const
{
    GameObject const* weapon = GetCurrentWeapon();
    return weapon && weapon->IsRPG();
}

bool Character::IsDetectableBy(GameObject const* asker) const
{
    constexpr std::uint32_t kSeenByPlayerOnly = 1u << 19;
    // A positive value exposes the character to every asker, even a null one; the flag below works
    // only for the main character.
    if (m_revealsOnAttack > 0)
        return true;
    return HasFlag(kSeenByPlayerOnly) && asker && asker->IsMainCharacter();
}

float Character::GetVisibilityAngle() const
{
    return m_awarenessLevel > 2 ? m_visibilityHalfAngle * 2.0f : m_visibilityHalfAngle;
}

float Character::GetVisibilityDistSQ() const
{
    // A negative alert distance means none is set, so the normal one applies. The result can
    // itself be negative, which AlertWitnesses takes as unlimited sight.
    if (!IsMain() && m_awarenessLevel > 2 && m_alertVisibilityDistSq >= 0.0f)
        return m_alertVisibilityDistSq;
    return m_visibilityDistSq;
}

float Character::GetSpeedFactor() const
{
    // A zero or negative speed gives the neutral factor 1, so the result is always above zero.
    return m_moveSpeed > 0.0f ? m_moveSpeed : 1.0f;
}

bool Character::IsInBlockingState() const
{
    return IsDead() || IsInInteractionState() || m_jumpingDown;
}

bool Character::CanStartAssault() const
{
    return IsHuman() && !IsMain() && !IsPerformingAction();
}

int Character::GetNumGrenades() const
{
    int n = 0;
    // A negative count adds nothing and cannot cancel another kind: 2, -1 and 3 give 5.
    for (int g : m_grenades)
        n += std::max(g, 0);
    return n;
}

void Character::SetReaction(GameObject* pinned, bool rush, bool grenade)
{
    m_pinnedTarget = pinned;
    m_pinnedRush = rush;
    m_pinnedGrenade = grenade;
}

bool Character::AddAttacker(GameObject* attacker)
{
    if (!attacker)
        return false;
    // Checked before the limit, so an attacker already listed still gets true when the list is
    // full.
    if (std::find(m_attackers.begin(), m_attackers.end(), attacker) != m_attackers.end())
        return true;
    if (GetNumAttackers() >= kMaxAttackers)
        return false;
    m_attackers.push_back(attacker);
    return true;
}

void Character::AddDetectedEnemy(Character* enemy)
{
    // The level rises even when no enemy is given: the character is alerted without knowing by
    // whom.
    m_awarenessLevel = 3;
    if (!enemy)
        return;
    if (!m_detectedEnemy) {
        m_detectedEnemy = enemy;
        return;
    }
    if (m_detectedEnemy == enemy)
        return;
    vec3 const here = GetPosition();
    // The nearer enemy wins, and on a tie the current one stays. Squared distances order the same
    // way as real ones.
    if (here.getDistanceFromSQ(enemy->GetPosition()) < here.getDistanceFromSQ(m_detectedEnemy->GetPosition()))
        m_detectedEnemy = enemy;
}

void Character::AddDetectedSound(vec3 const& pos, float distSq, int kind)
{
    // The first sound is kept until m_soundHeard is cleared, and a visible enemy outranks any
    // sound.
    if (m_soundHeard || GetNumVisibleEnemies() > 0)
        return;
    // The scale applies to a squared range, so its root is the change in distance. With a hearing
    // range of 20 (400 squared), footsteps carry 1, quiet noises 4, explosions 60 and other kinds
    // the full 20.
    float scale = 1.0f;
    switch (kind) {
    case kNoiseFootsteps: scale = 0.0025f; break;
    case kNoiseQuiet: scale = 0.04f; break;
    case kNoiseExplosion: scale = 9.0f; break;
    default: break;
    }
    if (distSq > m_hearingRangeSq * scale)
        return;
    m_awarenessLevel = 3;
    m_soundHeard = true;
    m_soundPos = pos;
}

void Character::TestDetectEnemy(Character* attacker)
{
    if (!attacker || attacker->m_revealsOnAttack == 0 || !attacker->IsEnemyWith(*this) ||
        (attacker->m_flags & kRayVisible) == 0)
        return;
    CharacterWeaponInfo const* weapon = attacker->CurrentWeaponInfo();
    // A weapon without weapon info counts as loud; empty hands do not.
    bool const loud = attacker->GetCurrentWeapon() != nullptr && (!weapon || !weapon->HasSilencer());
    // A victim killed by a silenced hit learns nothing, but witnesses are still tested below.
    if (IsAlive() || loud)
        AddDetectedEnemy(attacker);

    if (AwarenessManager* awareness = m_world ? m_world->GetAwarenessManager() : nullptr)
        AlertWitnesses(*awareness, attacker);
}

// Alerts the attacker's enemies that hear or see the victim being hit. Those already above level 2
// are skipped, so they keep the enemy they have, and a victim alerted just before the call is
// passed over too.
void Character::AlertWitnesses(AwarenessManager const& awareness, Character* attacker)
{
    vec3 const victim = GetPosition();
    for (int i = 0; i < AwarenessManager::kRecords; ++i) {
        AwarenessInfo const* record = awareness.GetAwarenessInfo(i);
        Character* c = record ? Character::Cast(record->GetOwner()) : nullptr;
        if (!c || c->IsUnspawned() || c->IsDead() || !c->IsEnemyWith(*attacker) || c->m_awarenessLevel > 2)
            continue;
        float const d = c->GetPosition().getDistanceFromSQ(victim);
        float const range = c->GetVisibilityDistSQ();
        // On squared distances 0.04 is a fifth of the range: a hearing range of 50 gives 2500 *
        // 0.04 = 100, so a hit is heard within 10.
        bool const heard = d < 0.04f * c->m_hearingRangeSq;
        // Distance and angle are taken to the victim, not the attacker, so a witness can learn of
        // an attacker outside its own view.
        bool const seen = (range < 0.0f || range > d) && c->IsObjInFront(*this, c->GetVisibilityAngle());
        if (heard || seen)
            c->AddDetectedEnemy(attacker);
    }
}

bool Character::ShouldRingAlarm() const
{
    if (!m_alarm || m_alarm->m_user != nullptr)
        return false;
    vec3 const alarm = m_alarm->GetPosition();
    // The first ally found heading for the alarm settles it: this character goes only if strictly
    // nearer, so a tie leaves the alarm to the ally.
    for (Character* ally : GetCharacters(false))
        if (ally->GetTarget() == m_alarm)
            return GetPosition().getDistanceFromSQ(alarm) < ally->GetPosition().getDistanceFromSQ(alarm);
    return true;
}

// Walks the whole object list on each call. With enemies false it returns everyone who is not an
// enemy, without this character; the dead and unspawned are not filtered out.
std::vector<Character*> Character::GetCharacters(bool enemies) const
{
    std::vector<Character*> out;
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    if (!manager)
        return out;
    for (GameObject* o = manager->Head(); o != nullptr; o = o->m_next) {
        Character* c = Character::Cast(o);
        if (c && c != this && IsEnemyWith(*c) == enemies)
            out.push_back(c);
    }
    return out;
}

GameObject* Character::GetVisibleEnemy(int slot) const
{
    if (!m_awarenessInfo || slot < 0 || slot >= AwarenessInfo::kSlots)
        return nullptr;
    GameObject* c = m_awarenessInfo->GetActive(slot);
    // An active slot is not enough: the enemy must have at least one visible point, or the slot
    // reads as empty.
    return c && m_awarenessInfo->GetNumVisiblePoints(c) > 0 ? c : nullptr;
}

int Character::GetNumVisibleEnemies() const
{
    // Without a perception record the count is zero, so AddDetectedSound can still take in sounds.
    return m_awarenessInfo ? m_awarenessInfo->GetVisibleCount() : 0;
}

bool Character::IsInVisibles(GameObject const* c) const
{
    return m_awarenessInfo && c && m_awarenessInfo->IsInVisibles(c);
}

int Character::GetNumVisiblePoints(GameObject const* c) const
{
    return m_awarenessInfo && c ? m_awarenessInfo->GetNumVisiblePoints(c) : 0;
}

GameObject* Character::GetClosestVisibleEnemy(float range, bool anyTeam) const
{
    return m_awarenessInfo ? m_awarenessInfo->GetClosestVisibleEnemy(range, anyTeam) : nullptr;
}

GameObject* Character::GetRandomVisibleEnemy(float range) const
{
    return m_awarenessInfo ? m_awarenessInfo->GetRandomVisibleEnemy(range) : nullptr;
}
