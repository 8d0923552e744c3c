// Close combat: the enemy a knife or a kick can reach, the hit at the animation's event, and the
// start of the player's slide.
#include "Characters/Character.h"

#include "Characters/Context/CharacterContext.h"
#include "Core/MathConstants.h"
#include "World/World.h"
#include "AI/PathFinding.h"

#include <cstdint>

namespace {

constexpr float kMatchMeleeAngle = kQuarterTurn;
constexpr float kStoryMeleeAngle = 0.3926991f;  // pi / 8
constexpr int kSlideTrophy = 13;
constexpr std::uint32_t kMeleeStrikable = 0x40000;  // object flag bit 18

// The feedback and damage of one melee or kick hit; true when it killed.
bool Strike(Character& attacker, Character& target, bool leaveSightOnTurret)
{
    CharacterContext& context = attacker.Context();
    if (target.IsMain()) {
        context.ShakeArms(1, 1.0f);
        context.ShowDamageOverlay();
        // Only the melee spares a player on a turret his iron sight; the kick does not ask.
        if (target.IsInIronSight() && (leaveSightOnTurret || !target.m_attachObject))
            target.ExitIronSight(-1);
    } else if (target.IsHuman()) {
        target.StartBlood(true);
    }
    return target.DamageHealth(&attacker, static_cast<float>(attacker.m_damage), Character::DAMAGE_MELEE) == 1;
}

} // namespace

GameObject* Character::CheckMelee(bool inFront, bool behind)
{
    m_meleeTarget = nullptr;
    if (m_attachObject || !m_canMelee || !m_awarenessInfo)
        return nullptr;
    float const limit = m_context->inMatch ? kMatchMeleeAngle : kStoryMeleeAngle;
    float const range = static_cast<float>(m_unarmedAttackRange);
    GameObject* candidate = nullptr;
    for (int i = 0; i < kMeleeCandidates; ++i) {
        GameObject* enemy = GetVisibleEnemy(i);
        if (!enemy || !(enemy->m_flags & FLASHABLE) || enemy->m_attachObject)
            continue;
        if (inFront && !IsObjInFront(*enemy, limit))
            continue;
        if (!inFront && behind && IsObjInFront(*enemy, limit))
            continue;
        if (m_position.getDistanceFromSQ(enemy->GetPosition()) >= range * range)
            continue;
        if (!(enemy->m_flags & kMeleeStrikable))
            continue;
        candidate = enemy;
    }
    if (!candidate)
        return nullptr;

    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    int const here = CurrentFloor();
    ApplyLocalObstructors();
    bool const clear = finder && here >= 0 &&
                       finder->IsPathClear(m_position.X, m_position.Z, here, candidate->GetPosition().X,
                                           candidate->GetPosition().Z, FloorOf(*candidate));
    UnApplyLocalObstructors();
    if (!clear)
        return nullptr;
    m_meleeTarget = m_lastMeleeTarget = candidate;
    return candidate;
}

void Character::PerformAction_Melee()
{
    if (!m_meleeTarget)
        return;
    m_meleeCooldown = kMeleeCooldownMs;
    Character* target = Cast(m_meleeTarget);
    // The target may have turned away since it was chosen: a knife needs it in front.
    if (!target || !IsObjInFront(*target, kQuarterTurn))
        return;
    int const awareness = target->GetAwarenessLevel();
    if (!Strike(*this, *target, false) || !IsMain())
        return;
    if (m_world)
        m_world->GetLevelStats().ClearKillsWithOneMagazine();
    if (!m_context->inMatch && awareness <= 2)
        m_context->IncStealthMeleeKills();
    if (m_world)
        m_world->GetLevelStats().IncMeleeKills();
}

void Character::PerformAction_Kick()
{
    if (!m_meleeTarget)
        return;
    m_meleeCooldown = kMeleeCooldownMs;
    Character* target = Cast(m_meleeTarget);
    if (!target)
        return;
    if (Strike(*this, *target, true) && IsMain() && m_world)
        m_world->GetLevelStats().IncMeleeKills();
}

void Character::PerformAction_Slide()
{
    m_sliding = true;
    m_crouched = true;
    m_slideRequested = false;
    m_slideTime = m_sprintTime = m_sprintDecay = 0;
    if (!m_context->inMatch && IsMain())
        m_context->UnlockTrophy(kSlideTrophy);
}
