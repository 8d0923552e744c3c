// Choosing the enemy to fire at (a score per candidate from the weights of the character's
// record), the aim countdown, and the push that keeps characters out of each other's way.
#include "Characters/Character.h"
#include "World/LevelData/RecordFields.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "Level/WorldQueries.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// A non-human target worth shooting only while humans of the other side stand near it.
constexpr std::uint32_t kEscortedTarget = 1u << 20;

bool Living(Character const& c)
{
    return !c.IsUnspawned() && c.IsAlive();
}

} // namespace

// The record's fields are copied as they stand, apart from the rush range, which is stored
// squared; the cover fields are left to LoadCoverRecord.
void Character::LoadAiRecord(Structs::Character const& r)
{
    m_interestAimingAtMe = r.Param(CharacterField::interestAimingAtMe);
    m_interestPerAlly = r.Param(CharacterField::interestPerAlly);
    m_unarmedAttackRange = r.Param(CharacterField::unarmedAttackRange);
    m_autoLockDistanceMax = r.AutoLockDistanceMax();
    m_autoLockDistanceMin = r.AutoLockDistanceMin();
    m_autoLockZoneScale = r.AutoLockZoneScale();
    m_unarmedHitFar = r.Param(CharacterField::unarmedHitFar);
    m_unarmedHitNear = r.Param(CharacterField::unarmedHitNear);
    m_unarmedHitChanceNear = r.Param(CharacterField::unarmedHitChanceNear);
    m_unarmedHitChanceFar = r.Param(CharacterField::unarmedHitChanceFar);
    m_accuracyVsPlayerFlag = r.Param(CharacterField::accuracyVsPlayerPercent);
    m_accuracyBusyTarget = r.Param(CharacterField::accuracyBusyTargetPercent);
    m_interestPerHumanNear = r.Param(CharacterField::interestPerHumanNear);
    m_stayInCoverChance = r.Param(CharacterField::stayInCoverChance);
    m_interestCurrentTarget = r.Param(CharacterField::interestCurrentTarget);
    m_interestDistance = r.Param(CharacterField::interestDistance);
    m_seekCoverChance = r.Param(CharacterField::seekCoverChance);
    m_followDistance = r.Param(CharacterField::followDistance);
    m_rushChance = r.Param(CharacterField::rushChance);
    m_sharedEventChance = r.Param(CharacterField::sharedEventChance);
    m_grenadeChance = r.Param(CharacterField::grenadeChance);
    m_grenade2Chance = r.Param(CharacterField::grenade2Chance);
    m_scriptTimerRecord = r.Param(CharacterField::scriptTimer);
    m_scriptSoundA = r.Param(CharacterField::scriptSoundA);
    m_scriptSoundB = r.Param(CharacterField::scriptSoundB);
    m_interestPlayerAimingAtMe = r.Param(CharacterField::interestPlayerAimingAtMe);
    m_interestPlayer = r.Param(CharacterField::interestPlayer);
    m_moveShootChance = r.Param(CharacterField::moveShootChance);
    m_interestRunning = r.Param(CharacterField::interestRunning);
    // A range whose square is past an int's (a damaged record) reaches any distance.
    std::int64_t const rushRange = r.Param(CharacterField::rushRange);
    // The range is widened to 64 bits before it is multiplied, so the product can't wrap before
    // the cap is applied. 46340 squared is 2147395600 and fits an int; 46341 squared is past the
    // limit and is stored as 2147483647.
    m_rushRangeSq = static_cast<int>(std::min<std::int64_t>(rushRange * rushRange, std::numeric_limits<int>::max()));
    m_rushDuration = r.Param(CharacterField::rushDuration);
    m_interestStanding = r.Param(CharacterField::interestStanding);
    m_interestVisible = r.Param(CharacterField::interestVisible);
    m_interestNamedTarget = r.Param(CharacterField::interestNamedTarget);
    m_roomChaseDepth = r.Param(CharacterField::roomChaseDepth);
    m_aimedAtReactChance = r.Param(CharacterField::aimedAtReactChance);
    m_shotAtReactChance = r.Param(CharacterField::shotAtReactChance);
    LoadCoverRecord(r);
}

float Character::GetAttackRange() const
{
    return static_cast<float>(GetCurrentWeapon() ? m_attackRange : m_unarmedAttackRange);
}

// Adds up the weights that apply to the candidate, then scales the sum by the candidate's own
// m_revealsOnAttack as a percentage. A null candidate or a zero percentage gives 0. SelectEnemy
// drops non-humans that score 0 or less, so for them those results mean "not a target".
int Character::GetInterestPoints(Character* candidate) const
{
    if (!candidate || candidate->m_revealsOnAttack == 0)
        return 0;
    vec3 const here = GetPosition();
    vec3 const there = candidate->GetPosition();
    float const dSq = here.getDistanceFromSQ(there);
    // Outside a match a non-human this close is refused before any weight counts, however high it
    // would have scored.
    if (!m_context->inMatch && !candidate->IsHuman() && dSq < kNonHumanNearSQ)
        return -1;

    int m = 0;
    float const d = std::sqrt(dSq);
    float const range = static_cast<float>(m_attackRange);
    // The distance weight falls off linearly, from full at no distance to nothing at the attack
    // range: weight 40, range 2000 and distance 500 give 40 * 1500 / 2000 = 30. Since d is never
    // negative, the test also keeps a zero range from reaching the division.
    if (d < range)
        m = static_cast<int>(static_cast<float>(m_interestDistance) * (range - d) / range);
    if (IsInVisibles(candidate))
        m += m_interestVisible;
    // Favours staying on the present target, so small changes in the other scores don't make the
    // character switch back and forth. The weight counts once even when both pointers name the
    // candidate.
    if (candidate == m_target || candidate == m_shootTarget)
        m += m_interestCurrentTarget;
    if (candidate->IsMain())
        m += m_interestPlayer;
    if (candidate->IsRunning())
        m += m_interestRunning;
    if (candidate->IsStanding())
        m += m_interestStanding;
    // The weight depends on who is aiming at this character: the main character has one of its
    // own.
    if (candidate->m_shootTarget == this)
        m += candidate->IsMain() ? m_interestPlayerAimingAtMe : m_interestAimingAtMe;
    if (candidate == m_namedTarget)
        m += m_interestNamedTarget;

    // Counted per character, so three of them already firing at the candidate add the weight three
    // times.
    for (Character const* ally : GetCharacters(false))
        if (Living(*ally) && ally->m_shootTarget == candidate)
            m += m_interestPerAlly;

    // The humans are counted around the candidate, not around this character. With none near it
    // the whole sum is thrown away and SelectEnemy passes it over; three humans at weight 20 add
    // 60.
    if (!candidate->IsHuman() && candidate->HasFlag(kEscortedTarget)) {
        int humans = 0;
        for (Character const* enemy : GetCharacters(true))
            if (enemy->IsHuman() && Living(*enemy) && enemy->GetPosition().getDistanceFromSQ(there) < kNonHumanNearSQ)
                ++humans;
        if (humans == 0)
            return 0;
        m += humans * m_interestPerHumanNear;
    }
    // Integer percentage, rounded toward zero: a sum of 250 at 50 percent gives 125.
    return candidate->m_revealsOnAttack * m / 100;
}

// Runs two passes over the candidates, both feeding one running best, so a neutral has to outscore
// what the first pass found. Equal scores keep the earlier candidate. When nobody qualifies it
// returns early, and the old shoot target, facing and burst stay as they were.
void Character::SelectEnemy()
{
    // Taken before SetShootTarget overwrites it, because the burst reset at the end compares
    // against it.
    GameObject* const previous = m_shootTarget;
    bool const match = m_context->inMatch;
    Character* best = nullptr;
    int bestScore = -1;

    auto consider = [&](Character* c, bool humanFirst) {
        int const b = GetInterestPoints(c);
        // Only non-humans need a positive score. A human with 0 or less can still be chosen when
        // nothing better turns up.
        if (!c->IsHuman() && b <= 0)
            return;
        if (match && !IsInVisibles(c))
            return;
        bool take = !best || b > bestScore;
        // In a match, a human met in the first pass displaces a non-human whatever the scores: a
        // human at 10 replaces a non-human at 80, and 10 becomes the score to beat.
        if (humanFirst && match && best && !best->IsHuman() && c->IsHuman())
            take = true;
        if (take) {
            best = c;
            bestScore = b;
        }
    };

    // Outside a match only enemies, neutral characters apart; in a match everybody, sides decide.
    for (Character* c : GetCharacters(true)) {
        if (!match && c->m_faction == kNeutralFaction)
            continue;
        if (!Living(*c) || c->m_revealsOnAttack <= 0 || (c->m_flags & kRayVisible) == 0)
            continue;
        consider(c, true);
    }
    int neutralCount = 0;
    GameObject* const* neutral = nullptr;
    // Declared outside the block so that the object still exists while the loop below reads the
    // array obtained from it. Without a world it stays empty and the count of 0 skips the loop.
    std::optional<WorldQueries> queries;
    if (m_world) {
        queries.emplace(*m_world);
        queries->CacheAllCharacters();
        neutral = queries->GetNeutralCharacters(neutralCount);
    }
    for (int i = 0; i < neutralCount; ++i) {
        Character* c = Character::Cast(neutral[i]);
        if (!c || c == this || !Living(*c))
            continue;
        // Outside a match a neutral is considered only if it carries the escort flag;
        // GetInterestPoints then still asks for humans near it if it is not human itself.
        if (!match && !c->HasFlag(kEscortedTarget))
            continue;
        consider(c, false);
    }
    if (!best)
        return;

    // A character of movement type 3 takes over its target's type, unless that type is 1.
    if (m_movementType == 3 && best->m_movementType != 1)
        SetMovementType(best->m_movementType);
    SetShootTarget(best);
    if (!m_isUsingTurret && !IsInInteractionState() && IsHuman() && m_flinchType != FLINCH_LAST_STAND)
        FaceObject(best, 0);
    // A burst belongs to one target: choosing the same enemy again lets it run on, a new one
    // starts it from zero.
    if (previous != best)
        m_burstLength = m_burstShots = 0;
}

// Only a real change marks the aim dirty. SelectEnemy may pick the same enemy over and over, and
// the countdown would never run out if each call restarted it.
void Character::SetShootTarget(GameObject* target)
{
    if (target != m_shootTarget)
        m_aimDirty = true;
    m_shootTarget = target;
}

// Marks the aim dirty even if there was no target, so the next AimEnemy with a weapon in hand
// loads a full countdown.
void Character::ClearShootTarget()
{
    m_shootTarget = nullptr;
    m_aimDirty = true;
}

// Loads the countdown once per dirty mark. Without a weapon the mark is kept, so aiming starts
// when one is in hand. An aim time of 600 ms with a factor of 1.5 gives 900; a weapon without info
// gives 0.
void Character::AimEnemy()
{
    if (!m_aimDirty || !GetCurrentWeapon())
        return;
    CharacterWeaponInfo const* weapon = CurrentWeaponInfo();
    int const aimTime = weapon ? weapon->AimTimeMs() : 0;
    m_aimCountdown = static_cast<int>(static_cast<float>(aimTime) * m_aimTimeFactor);
    m_aimDirty = false;
}

void Character::UpdateAim(int dt)
{
    // Stops at zero instead of going negative: 30 left with steps of 16 gives 14, then 0.
    m_aimCountdown = m_aimCountdown > dt ? m_aimCountdown - dt : 0;
}

// Compares squared distances, which order the same way without a root. Returns null when no living
// character qualifies; on a tie the first one found stays.
GameObject* Character::GetClosestEnemy(bool includeNeutral) const
{
    Character* best = nullptr;
    float bestSq = 0.0f;
    for (Character* c : GetCharacters(true)) {
        if (!Living(*c) || (!includeNeutral && c->m_faction == kNeutralFaction))
            continue;
        float const d = GetPosition().getDistanceFromSQ(c->GetPosition());
        if (!best || d < bestSq) {
            best = c;
            bestSq = d;
        }
    }
    return best;
}

bool Character::IsAimedByMC() const
{
    return !IsMain() && m_isAimedByHud;
}

// The push away from one other character, zero at the radius and beyond. It is strongest when this
// character faces the other and fades to nothing when its back is turned.
Character::vec3 Character::GetEnemyPosModifier(Character const& other) const
{
    if (&other == this)
        return {};
    float const radius = other.m_type == kTypeVehicle ? 500.0f : m_context->inMatch ? 150.0f : 100.0f;
    vec3 const away = GetPosition() - other.GetPosition();
    float const dSq = away.getLengthSQ();
    if (dSq >= radius * radius)
        return {};
    float const d = std::sqrt(dSq);
    // The yaw that would face the other character. A yaw of 0 looks along +Z while atan2 measures
    // from +X, hence the quarter turn taken off.
    float const dirYaw = std::atan2(-away.Z, -away.X) - kPi * 0.5f;
    float const a = std::fabs(GetAngleDeltaRad(m_rotation.Y, dirYaw));
    float const f = (kPi - a) / kPi;
    float const g = (radius - d) / radius;
    // The vector is not normalised, so the push length is d * f² * g². Facing the other at 50
    // units with a radius of 100, f is 1 and g is 0.5, which gives 50 * 0.25 = 12.5.
    return away * (f * f * g * g);
}

// Sums the pushes from neighbours, and the kind of character decides which neighbours count. Not
// const: the last branch can raise awareness and record a detected enemy.
Character::vec3 Character::GetEnemiesPosModifier()
{
    vec3 sum;
    // The loops may hand over this character itself, since GetEnemyPosModifier returns zero for
    // it.
    auto const pushFrom = [&](GameObject* o) {
        if (Character const* c = Cast(o))
            sum += GetEnemyPosModifier(*c);
    };
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    auto const active = [](GameObject const* o) { return (o->m_flags & ACTIVE) != 0 && !o->IsUnspawned(); };
    constexpr std::uint32_t kPushes = 1u << 2;
    if (m_context->inMatch) {
        // In a match only remote copies are pushed; a character run by this machine gets a zero
        // sum.
        if (IsRemoteCopy())
            for (GameObject* o = manager ? manager->Head() : nullptr; o; o = o->m_next)
                if (Character const* c = Cast(o); c && c->IsHuman() && active(o) && c->IsAlive())
                    pushFrom(o);
    } else if (m_type == kTypeVehicle) {
        for (GameObject* o = manager ? manager->Head() : nullptr; o; o = o->m_next)
            if (o->m_type == kTypeVehicle && active(o))
                pushFrom(o);
    } else if (IsMain()) {
        // Without awareness info the player is pushed by nobody, allies included.
        if (m_awarenessInfo) {
            for (int i = 0; i < AwarenessInfo::kSlots; ++i)
                if (Character const* c = Cast(GetVisibleEnemy(i)); c && c->IsHuman() && (c->m_flags & kPushes) != 0)
                    pushFrom(GetVisibleEnemy(i));
            for (GameObject* o = manager ? manager->Head() : nullptr; o; o = o->m_next)
                if (Character const* c = Cast(o); c && c != this && c->IsAlly() && active(o) && (o->m_flags & kPushes) != 0)
                    pushFrom(o);
        }
    } else if (Character* player = m_world ? Cast(m_world->GetPlayer()) : nullptr; player && player != this) {
        // The player walking into this character: step aside, and a calm enemy notices him.
        vec3 const moved = player->GetLastMovement();
        vec3 const before = player->GetPosition() - moved;
        // Compares the distance before and after the player's last step, so a player standing
        // still or walking away moves nobody.
        bool const nearing = GetPosition().getDistanceFromSQ(before) > GetPosition().getDistanceFromSQ(player->GetPosition());
        if (moved.getLengthSQ() > 0.0f && GetPosition().getDistanceFromSQ(player->GetPosition()) < 150.0f * 150.0f && nearing) {
            vec3 aside(moved.X, 0.0f, moved.Z);
            // The sidestep is the player's own horizontal step turned by 60 degrees, so it is as
            // long as that step; m_dodgeSide picks the side.
            aside.rotateXZBy(m_dodgeSide ? -60.0 : 60.0);
            sum += aside;
            // Only levels up to 2 are raised, so a more alert character is not calmed down to 3,
            // and an enemy already detected is kept.
            if (IsEnemy() && m_awarenessLevel <= 2 && player->m_revealsOnAttack > 0) {
                SetAwarenessLevel(3);
                if (!m_detectedEnemy)
                    m_detectedEnemy = player;
            }
        }
    }
    // The pushes are differences of full positions and carry height, which must not lift or sink
    // the character.
    sum.Y = 0.0f;
    return sum;
}
