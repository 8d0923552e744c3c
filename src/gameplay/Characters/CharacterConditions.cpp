// The conditions level data asks of a character's state machine. Ids 20..341 are the
// character's; the object's own ids among them, and every id outside, go to the game object.
#include "Characters/Character.h"
#include "Characters/CharacterContext.h"
#include "Characters/CharacterWeaponInfo.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Weapons/Grenade.h"
#include "World/Zones/AwarenessInfo.h"
#include "World/States/GameObjectState.h"
#include "World/World.h"

#include <cmath>

namespace {

// Ids inside the character's range that the game object answers.
bool IsObjectCondition(int id)
{
    static constexpr int kRanges[][2] = {
        {21, 24},   {26, 68},   {105, 107}, {117, 117}, {136, 138}, {205, 207}, {209, 213}, {224, 224},
        {232, 233}, {238, 240}, {243, 243}, {257, 257}, {260, 266}, {281, 289}, {304, 304}, {307, 309},
        {314, 314}, {316, 316}, {321, 321}, {323, 328}, {331, 331}, {333, 333},
    };
    if (id < 20 || id > 341)
        return true;
    for (auto const& r : kRanges)
        if (id >= r[0] && id <= r[1])
            return true;
    return false;
}

// The yaw that faces a point from another.
} // namespace

namespace {

// A walkable grid tile nobody stands on.
bool IsTileFree(CharacterContext const& context, GameObject::vec3 const& probe)
{
    float height = 0.0f;
    std::uint32_t tile = 0;
    return context.ProbeGridFloor(probe, height, tile) && (tile & 0x1C1u) == 1u;
}

} // namespace

bool Character::IsTileFreeAside(float side) const
{
    // (side, 0, 0) turned by the yaw: the tile beside the character.
    return IsTileFree(*m_context, GetAbsolutePosition(vec3(side, 0.0f, 0.0f)));
}

bool Character::CanTakedownFromBehind() const
{
    constexpr float kFront = 0.523599f;  // 30 degrees
    constexpr float kBehind = 0.785398f; // 45 degrees
    if (m_context->inMatch || (m_world && m_world->m_isMultiplayer) || m_crouched)
        return false;
    Character const* victim = Character::Cast(m_meleeTarget);
    if (!victim || victim->m_flinchType == FLINCH_LAST_STAND)
        return false;
    if (!IsObjInFront(*victim, kFront) || !victim->IsObjBehind(*this, kBehind))
        return false;
    if (victim->m_floor.m_type != CollisionResult::k_floor)
        return false;
    // The rig needs walkable, free floor where the taker will stand, just behind the victim.
    return IsTileFree(*m_context, victim->GetAbsolutePosition(vec3(0.0f, 0.0f, -125.0f)));
}

int Character::HitSide() const
{
    if (!m_lastAttacker)
        return 0;
    // The attacker-to-victim vector in the character's frame.
    vec3 const d = GetPosition() - m_lastAttacker->GetPosition();
    vec3 const local = GetLocalPosition(GetPosition() + d);
    float const x = local.X, z = local.Z;
    if (std::fabs(z) >= std::fabs(x))
        return z > 0.0f ? 1 : 0;
    return x > 0.0f ? 2 : 3;
}

bool Character::RushEnemyInRange(bool targetToo) const
{
    GameObject* enemy = m_shootTarget ? m_shootTarget : m_lostEnemy ? m_lostEnemy : m_detectedEnemy;
    if (!enemy && targetToo && m_target && IsEnemyWith(m_target))
        enemy = m_target;
    return enemy && GetPosition().getDistanceFromSQ(enemy->GetPosition()) <= static_cast<float>(m_rushRangeSq);
}

bool Character::ShouldChangeCover()
{
    if (m_preferredCover)
        return m_preferredCover != m_coverZone;
    if (m_changeCover || m_coverStayMin < 0 || m_coverStayMax < 0 || m_coverStayTimer >= 0)
        return false;
    if (m_context->Percent() > m_stayInCoverChance) {
        m_changeCover = true;
        return true;
    }
    m_coverStayTimer = RollBetween(m_coverStayMin, m_coverStayMax);
    return false;
}

bool Character::ReactsToPlayerFire()
{
    bool const throwing = m_action >= ACTION_GRAB_GRENADE && m_action <= ACTION_THROW_GRENADE;
    if (m_threatCooldown >= 1 || throwing)
        return false;
    m_threatCooldown = 3000;
    Character const* player = m_world ? Cast(m_world->m_player) : nullptr;
    if (!player)
        return false;
    bool const shotAt = player->m_shootTarget == this && player->IsPerformingAction_Shoot();
    bool const reacts = (shotAt && m_context->Percent() < m_shotAtReactChance) ||
                        (IsAimedByMC() && m_context->Percent() < m_aimedAtReactChance);
    // In its cover a soldier sits the fire out.
    CoverZone const* cover = GetCover();
    return reacts && (!cover || !cover->TestInZone(this));
}

bool Character::ShouldReleaseTurret()
{
    if (!m_wasHit || !m_lastAttacker || IsObjInFront(*m_lastAttacker, kQuarterTurn))
        return false;
    m_nearTurret = nullptr;
    return true;
}

bool Character::IsStealthOpening() const
{
    constexpr float kReachSq = 500.0f * 500.0f;
    Character const* player = m_world ? Cast(m_world->m_player) : nullptr;
    if (!player || (m_flags & (1u << 23)) == 0 || IsAlly())
        return false;
    int const seen = GetNumVisibleEnemies();
    if (seen > 1 || (seen == 1 && !IsInVisibles(player)))
        return false;
    return !IsObjInFront(*player, kQuarterTurn) && GetPosition().getDistanceFromSQ(player->GetPosition()) < kReachSq;
}

bool Character::IsEscortWaiting() const
{
    Character const* player = m_world ? Cast(m_world->m_player) : nullptr;
    if (!player)
        return false;
    vec3 const me = GetPosition();
    vec3 const him = player->GetPosition();
    if (him.getDistanceFromSQ(me) < static_cast<float>(m_nearPlayerDistSq))
        return false;
    for (int i = m_targetIndex; m_targetList && i >= 0 && i < m_targetCount; ++i) {
        GameObject const* waypoint = m_targetList[i];
        if (!waypoint)
            continue;
        float const his = him.getDistanceFromSQ(waypoint->GetPosition());
        // He is ahead: nearer to the waypoint than to this character, or than this character is.
        if (his < him.getDistanceFromSQ(me) || his < me.getDistanceFromSQ(waypoint->GetPosition()))
            return false;
    }
    return true;
}

bool Character::IsLostEnemyBlockedByFriend() const
{
    Character const* lost = Cast(m_lostEnemy);
    if (!lost || !m_awarenessInfo || !IsInVisibles(lost))
        return false;
    CollisionResult const r = m_awarenessInfo->GetLasCollisionResult(lost, 0);
    if (r.m_type != CollisionResult::k_object || !(r.m_distance > 0.0f))
        return false;
    Character const* blocker = Cast(static_cast<GameObject*>(r.m_owner));
    return blocker && blocker != lost && !IsEnemyWith(*blocker);
}

bool Character::ConsumeHitBy(int objectType, bool sameFactionOwner)
{
    GameObject const* source = m_lastAttackerWeapon;
    if (!m_wasHit || !source || source->m_type != objectType)
        return false;
    if (sameFactionOwner) {
        Character const* owner = Cast(source->GetOwner());
        if (!owner || owner->m_faction != m_faction)
            return false;
    }
    m_wasHit = false;
    return true;
}

int Character::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    if (IsObjectCondition(id))
        return GameObject::SA_CheckCondition(state, id);

    auto const& gameState = static_cast<GameObjectState const&>(state);
    Character* const shoot = Cast(m_shootTarget);
    Character* const target = Cast(m_target);
    Character* const detected = Cast(m_detectedEnemy);
    Character* const player = m_world ? Cast(m_world->m_player) : nullptr;
    CharacterWeaponInfo const* const weapon = CurrentWeaponInfo();
    CoverZone* const cover = GetCover();
    auto const enemyInRange = [this](Character const* c) {
        return c && IsEnemyWith(*c) &&
               GetPosition().getDistanceFrom(c->GetPosition()) <= GetAttackRange();
    };
    auto const landingRule = [this](bool moving) { return moving && (!m_jumpingDown || m_landingKind != 0); };
    auto const consume = [this](int command) {
        if (m_activeCommand != command)
            return 0;
        m_activeCommand = -1;
        return 1;
    };

    switch (id) {
    // ---- animation and motion ----
    case 20: return GameObject::SA_CheckCondition(state, 20) && SA_CheckCondition(state, 25);
    case 25: return 1;  // weapon animations end with their own model; without one it has ended
    case 98: return 1;
    case 99: return landingRule(IsWalking());
    case 100: return landingRule(IsRunning());
    case 101: return landingRule(IsSprinting());
    case 102: return IsMoving();
    case 103: return m_sprintDecay > 0 ? 1 : m_manualSprint;
    case 104: return ShouldDoTransitionStop();
    case 109: return m_stanceChanged;
    case 110: return HasFlag(CF_MAY_CROUCH) && m_stanceChangeTimer <= 0;
    case 111: return m_movementTypeChanged;
    case 112: return m_targetListWraps;
    case 201: return 100;
    case 234: return m_rotatedThisFrame && !m_transitionStop;
    case 237: return gameState.Data().type == GameObjectState::kIdle;
    case 241: return m_turnRate <= 0.0f;
    case 334: case 335: case 336: case 337: case 338: case 339: case 340:
        // The activity the match state carries: 1 switching weapons ... 7 sliding.
        return (m_syncState[6] >> 2 & 7) == id - 333;

    // ---- objective and going places ----
    case 71: return std::fabs(GetAngleDeltaRad(m_rotation.Y, YawTo(GetPosition(), m_steerPoint))) > kQuarterTurn;
    case 72: return 1;
    case 73: return m_target && IsObjInFront(*m_target, kQuarterTurn);
    case 75: return m_target && !IsObjInFront(*m_target, 0.174533f);
    case 76:
        if (!m_target || !m_faceObjective)
            return 1;
        return std::fabs(GetAngleDeltaRad(m_rotation.Y, YawTo(GetPosition(), m_steerPoint))) < 0.0349066f;
    case 77:
        return m_target && m_faceObjective && GetAngleDeltaRad(m_rotation.Y, YawTo(GetPosition(), m_steerPoint)) > 0.0f;
    case 69: return m_activeCommand == 1 ? !IsObjectiveReachable() : IsObjectiveReached();
    case 70: return IsObjectiveReachable();
    case 74: {
        if (!m_target || ShouldDoTransitionStop() || !IsHuman() || m_movementType == 3 || ShouldWalkCrouch())
            return 0;
        if (!ShouldRunBlindCover() && !ShouldRunCover() && !ShouldSprint() && !ShouldRun())
            return 0;
        return !m_advanceFiring || m_target->m_type != kTypeCoverZone;
    }
    case 139: return m_activeCommand == 0;
    case 140: return m_activeCommand == 1;
    case 141: return consume(3);
    case 142: return consume(4);
    case 143: return m_activeCommand == 5;
    case 144:
        if (m_activeCommand != 7)
            return 0;
        ExitIronSight(-1);
        return 1;
    case 145: return m_activeCommand == 6;
    case 231: {
        SceneRoom const* theirs = player ? player->m_room : nullptr;
        return theirs && m_room && theirs != m_room && !m_room->IsAdjacent(theirs, 0) &&
               !player->IsObjInFront(*this, kQuarterTurn);
    }
    case 292: return IsEscortWaiting();
    case 290:
        return player && static_cast<float>(m_nearPlayerDistSq) >= GetPosition().getDistanceFromSQ(player->GetPosition());

    // ---- movement and stance ----
    case 83: return ShouldRun();
    case 84: return player && player->IsCrouched();
    case 85: return ShouldSprint();
    case 88: return m_blindRunSide;
    case 91: return ShouldWalk();
    case 92: return m_movementType == 5;
    case 93: return ShouldWalkCrouch();
    case 94: return !IsMain() && m_movementType == 3;
    case 95: return m_behaviourVariant;
    case 96: return m_shouldJumpDown;
    case 97: return ShouldUseAltPose();
    case 151:
        if (m_jumpingDown && m_landingKind == 0)
            return Land(30, false);
        if (m_jumpingDown && m_landingKind >= 1 && m_landingKind <= 4)
            return Land(125, false);
        return 1;
    case 165: return m_antiJumpRailingZones > 0;
    case 204: return IsCrouched();
    case 222: return m_slideRequested;
    case 223: return m_motionBlocked || !m_sliding || m_slideTime >= 1301 || m_health < 0.0f;

    // ---- awareness and targets ----
    case 114: return detected && detected->IsHuman();
    case 115: return !m_detectedEnemy || IsObjInFront(*m_detectedEnemy, 0.0872665f);
    case 118: return m_shootTarget != nullptr;
    case 120: return IsMain();
    case 121: return IsAlly();
    case 122: return IsEnemy();
    case 123: return IsHuman();
    case 124: return enemyInRange(target);
    case 125: return enemyInRange(shoot);
    case 126: return m_awarenessInfo && m_awarenessInfo->HasCloseShootEnemy();
    case 127: return GetRandomVisibleEnemy(GetAttackRange()) != nullptr;
    case 128: return m_meleeTarget != nullptr;
    case 129: return target && IsEnemyWith(*target);
    case 130: return shoot && IsEnemyWith(*shoot);
    case 131: return HasEnemyInAim();
    case 133: return m_awarenessLevel;
    case 134: return m_alarmed;
    case 146: return m_world ? m_world->m_cutsceneId : 0;
    case 147:
        for (Character const* enemy : GetCharacters(true))
            if (enemy->m_target == this)
                return 1;
        return 0;
    case 148: return GetNumVisibleEnemies();
    case 149: return m_soundHeard;
    case 150: return GetClosestVisibleEnemy(GetAttackRange(), false) != nullptr;
    case 175:
        if (ShouldRingAlarm())
            return 1;
        if (m_alarm && m_target == m_alarm)
            SetTarget(nullptr);
        return 0;
    case 228:
        if (!m_detectedEnemy)
            return 0;
        if (m_reactRollTimer < 0) {
            m_reactRoll = m_context->Percent();
            m_reactRollTimer = m_reactRollPeriod;
        }
        return m_reactRoll < m_reactChance;
    case 229: return IsAimedByMC();
    case 276: return shoot && shoot->IsPerformingAction_Reload();
    case 277: return shoot && shoot->IsMain();
    case 216: return IsStealthOpening();
    case 322: return IsLostEnemyBlockedByFriend();

    // ---- cover ----
    case 119: return m_forcedCover != nullptr;
    case 152: return m_coverZone != nullptr;
    case 153: return cover && CoverPositionValid(cover, false);
    case 154: return cover && WallCoverValid(cover);
    case 155: return cover && cover->TestInZone(this);
    case 156: return m_coverZone && m_coverZone == m_forcedCover;
    case 157: return cover && cover->TestInZone(this) && cover->IsLowCover();
    case 158: case 159: case 160: case 161: return cover && cover->GetCoverKind() == id - 158;
    case 162: return m_coverSearchIndex == 0;
    case 78: return SlideIntoCoverNow();
    case 79:
    case 80: {
        // Rifles and submachine guns fire from a low cover (79) or anywhere (80) half the time.
        if (id == 79 && !(cover && cover->GetCoverKind() == 0))
            return 0;
        int const weaponClass = weapon ? weapon->GetWeaponClass() : 0;
        if (weaponClass != CharacterWeaponInfo::kClassAssault && weaponClass != CharacterWeaponInfo::kClassSubMachine)
            return 0;
        if (!m_shootTarget)
            SelectEnemy();
        return m_shootTarget && m_context->Percent() < 50;
    }
    case 86: return ShouldRunCover();
    case 87: return ShouldRunBlindCover();
    case 163: return m_enteredCoverZone;
    case 164: return m_warpedToCover;
    case 166:
        if (m_preferredCover)
            return 1;
        return m_coverSearchDelay <= 0 && m_context->Percent() < m_seekCoverChance;
    case 167: return m_context->Percent() < m_seekCoverChance;
    case 168: return m_wantFrontCover;
    case 169: return ShouldChangeCover();
    case 170:
        if (m_changeCover || (m_forcedCover && m_coverZone == m_forcedCover) || !GetClosestVisibleEnemy(400.0f, false) ||
            m_coverStayMin < 0 || m_coverStayMax < 0 || m_coverStayTimer >= 0 || m_context->Percent() <= m_stayInCoverChance)
            return 0;
        if (m_context->Percent() < m_seekCoverChance)
            m_changeCover = true;
        return 1;
    case 171: return m_changeCover;
    case 172: return ReactsToPlayerFire();
    case 173: return IsTileFreeAside(150.0f);
    case 174: return IsTileFreeAside(-150.0f);
    case 116: return m_advanceFiring;

    // ---- rush, pinned-down player and grenades ----
    case 81: {
        bool const was = m_respawnFlag;
        m_respawnFlag = false;
        return was;
    }
    case 89: return m_pinnedRush;
    case 90:
        if (m_pinnedGrenade && m_action == ACTION_SHOOT)
            m_action = ACTION_NONE;
        return m_pinnedGrenade;
    case 176:
        if (m_rushTime < m_rushDuration && RushEnemyInRange(false))
            return 0;
        return m_context->Percent() < m_rushChance;
    case 177:
        if (m_rushTime > m_rushDuration || GetNumVisibleEnemies() == 0)
            return 0;
        return RushEnemyInRange(true);
    case 178: return m_rushTime < m_rushDuration;
    case 179: return m_grenades[0];
    case 180: return MayThrowGrenade(0) && m_world->CountAvailableObjects(216) > 0;
    case 181: {
        if (m_grenadeCooldown >= 1 || !(MayThrowGrenade(0) && m_world->CountAvailableObjects(216) > 0))
            return 0;
        GameObject const* enemy = m_shootTarget ? m_shootTarget : IsInVisibles(m_detectedEnemy) ? m_detectedEnemy : nullptr;
        if (!enemy)
            return 0;
        float const d = GetPosition().getDistanceFromSQ(enemy->GetPosition());
        if (d < 250000.0f || d > 900000000.0f)
            return 0;
        m_grenadeCooldown = kGrenadeCooldownMs;
        return m_context->Percent() < m_grenadeChance;
    }
    // The world's grenade timer keeps two soldiers from throwing together.
    case 182:
        return m_grenadeCooldown < 1 && MayThrowGrenade(1) && m_world->m_aiTimer2 <= 0 &&
               m_context->Percent() < m_grenade2Chance && IsInVisibles(m_detectedEnemy) &&
               m_world->CountAvailableObjects(213) >= 2;
    case 82:
        // One soldier at a time, every ten seconds, unless it always takes part.
        if (!m_world || (m_world->m_aiTimer1 > 0 && m_sharedEventChance < 100))
            return 0;
        if (m_context->Percent() >= m_sharedEventChance)
            return 0;
        m_respawnFlag = false;
        m_world->m_aiTimer1 = 10000;
        return 1;
    case 227: return !HasFlag(CF_KEEP_CROUCHED) && !HasFlag(CF_KEEP_STANDING) && m_roomChaseDepth >= 1;
    case 230: return m_incomingGrenade != nullptr;
    case 183:
    case 341: return 0;
    case 235: return m_burstTimeLeft;
    case 236: return m_burstLength;
    case 244: return m_scriptTimer;
    case 245: return m_weaponLastStandTimer;
    case 246: return CanTakedownFromBehind();
    case 247: return m_inTakedown;

    // ---- damage, flinch and death ----
    case 113: return m_maxHealth > 0 ? static_cast<int>(m_health * 100.0f / static_cast<float>(m_maxHealth)) : 0;
    case 132: return m_wasHit;
    case 135: return static_cast<int>(m_health);
    case 184: return ShouldFlinch();
    case 226:
        return m_shootTarget && !HasFlag(CF_KEEP_CROUCHED | CF_KEEP_STANDING) && m_closeThreatLimit < m_closeThreatTime;
    case 185: return m_lastAttacker && m_lastAttacker->IsMainCharacter() && m_lastHitZone == 2;
    case 186: return ShouldFlinchSmall();
    case 187: return ShouldFlinchMedium();
    case 188: return ShouldFlinchBig();
    case 189: return ShouldFlinchMelee();
    case 190: return ShouldFlinchLong();
    case 191: return ShouldFlinchLastStand();
    case 192: return HitSide();
    case 193: case 194: case 195: case 196: case 197: case 198: case 199: case 200: {
        static constexpr int kDeathTypes[8] = {1, 2, 3, 5, 6, 7, 8, 4};
        return m_deathType == kDeathTypes[id - 193];
    }
    case 202: return m_flashTimer >= 1;
    case 203: return m_inCutscene;
    case 317: {
        // A character's hit counts as its weapon's.
        GameObject const* source = m_lastAttackerWeapon;
        if (!m_wasHit || !source || source->m_type != kTypeWeapon)
            return -1;
        m_wasHit = false;
        auto const* info = dynamic_cast<CharacterWeaponInfo const*>(source);
        return info ? info->GetWeaponId() : -1;
    }
    case 318: return ConsumeHitBy(kTypeRocket, false);
    case 319: return ConsumeHitBy(kTypeRocket, true);
    case 320: return ConsumeHitBy(kTypeGrenade, false);

    // ---- weapons and actions ----
    case 267: return m_isPressingTrigger;
    case 248: return weapon && weapon->FireMode() == 2;
    case 249: return weapon && weapon->FireMode() == 0;
    case 250: return weapon && weapon->FireMode() == 1;
    case 251: return weapon && weapon->RequiresIronSight();
    case 252: case 253: case 254: return weapon && weapon->ReloadKind() == id - 252;
    case 255: return weapon && weapon->IsReloadComplete();
    case 256: return weapon && weapon->HasMoveAnimVariant();
    case 291: return weapon && weapon->WaitsForTriggerRelease() && m_triggerReleased;
    case 300: {
        auto* held = dynamic_cast<Grenade*>(m_heldGrenade);
        if (held && held->ShouldExplode())
            ReleaseGrenade();
        held = dynamic_cast<Grenade*>(m_heldGrenade);
        return m_action == ACTION_RELEASE_GRENADE || !held || held->ShouldExplode();
    }
    case 302: return m_currentGrenade == 4;
    case 311: return weapon && weapon->IsInIronSightTransition();
    case 313: return weapon ? weapon->GetWeaponId() : -1;
    case 315: return weapon ? weapon->GetWeaponClass() : -1;
    case 268: return m_action == ACTION_SHOOT;
    case 269: return m_action == ACTION_MELEE;
    case 270: return m_action == ACTION_KICK;
    case 271: return m_action == ACTION_THROW_JAMMER;
    case 272: return m_action == ACTION_THROW_CLAYMORE;
    case 273: return m_action == ACTION_THROW_EXPLOSIVE;
    case 274: return m_action == ACTION_THROW_SENSOR;
    case 275: return m_action == ACTION_RELOAD;
    case 278:
    case 279:
    case 280: {
        bool const runs = id == 278 ? IsPerformingAction_Generic() : m_action == ACTION_GENERIC + (id - 279);
        if (runs)
            EndAction();
        return runs;
    }
    case 293: return m_action == ACTION_SWAP_CURRENT_WEAPON;
    case 294: return IsPerformingAction_SwitchWeapon();
    case 295: return m_action == ACTION_SWAP_WEAPON;
    case 296: return m_action == ACTION_SWAP_GRENADE;
    case 297: return m_action == ACTION_RECEIVE_WEAPON;
    case 298: return m_action == ACTION_SWITCH_HAND;
    case 299: return m_action == ACTION_GRAB_GRENADE;
    case 301: return m_action == ACTION_THROW_GRENADE;
    case 303: return m_action == ACTION_DROP_CURRENT_WEAPON;
    case 305: return m_action == ACTION_GRAB_TURRET;
    case 306: return m_action == ACTION_RELEASE_TURRET;
    case 310: return m_inIronSight;
    case 312: return m_context->ironSightToggle;
    case 329:
        if (IsMain() && (IsSprinting() || m_sliding))
            return 0;
        return !weapon || weapon->MagazineAmmo() < 1;
    case 330: return weapon ? weapon->MagazineAmmo() : 0;
    case 332: {
        int const type = weapon ? weapon->AmmoType() : -1;
        return type >= 0 && type < kAmmoTypes ? m_ammo[type] : 0;
    }

    // ---- interaction zones and turrets ----
    case 108: return m_fpArms != nullptr;
    case 219: return !HasFlag(CF_KEEP_CROUCHED) && !HasFlag(CF_KEEP_STANDING);
    case 220:
        return !IsPerformingAction_Reload() && !HasFlag(CF_KEEP_CROUCHED) && !HasFlag(CF_KEEP_STANDING) &&
               m_meleeCooldown <= 0;
    case 221: return HasFlag(CF_KEEP_CROUCHED);
    case 225: return HasFlag(CF_KEEP_STANDING);
    case 242: return UnlockedWeaponCount();
    case 258: return IsInInteractionZone();
    case 259: return ShouldInteractWithZone();
    case 208: return m_isUsingTurret;
    case 218: return m_isUsingTurret && m_shootTarget && m_turretAligned;
    case 214: return m_nearTurret && m_turretWeapon && (m_nearTurret->m_flags & (1u << 24));
    case 217: return CanGrabTurret();
    case 215: return ShouldReleaseTurret();

    default:
        // Conditions over systems a character does not carry yet answer "no".
        return 0;
    }
}
