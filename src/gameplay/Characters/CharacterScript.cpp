// The script instructions a character's states run on entry. Instructions a character does not
// answer go to the game object's set unchanged.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/CharacterOpcodes.h"
#include "Characters/Combat/CharacterShot.h"
#include "World/States/GameObjectState.h"
#include "World/States/GameObjectStateAnimId.h"
#include "World/States/InteractionState.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponRack.h"
#include "Core/AngleFunctions.h"
#include "World/Objects/GameObjectManager.h"
#include "AI/AwarenessManager.h"
#include "World/Zones/InteractionZone.h"
#include "World/Zones/SpawnPoint.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

void Character::SA_OnFocusGain(StateAutomat::State& state)
{
    // Per-state switches are cleared before the new state's instruction runs.
    m_noFlinchThisState = false;
    m_forceMoveShoot = false;
    bool const interaction = static_cast<GameObjectState const&>(state).Data().type == GameObjectState::kInteraction;
    if (auto* zone = interaction ? dynamic_cast<InteractionZone*>(m_interactionZone) : nullptr)
        BeginInteraction(*zone, state);
    GameObject::SA_OnFocusGain(state);
}

Character::vec3 Character::PointOnFloorAt(vec3 const& local) const
{
    // The local offset turned by the yaw as the character's own moves are (z ahead, x aside).
    float const s = std::sin(m_rotation.Y), c = std::cos(m_rotation.Y);
    vec3 point = m_position + vec3(-local.Z * s - local.X * c, local.Y, local.Z * c - local.X * s);
    point.Y = GetTorsoPosition().Y;
    CollisionResult const floor = CollideSafeFloor(point, nullptr, -1, true);
    if (floor.m_type == CollisionResult::k_floor)
        point.Y = floor.m_position.Y;
    return point;
}

int Character::ProcessScriptInstruction(int opcode, int arg)
{
    Character* const target = Cast(m_target);
    bool const on = arg != 0;
    switch (opcode) {
    // ---- health and damage ----
    case CharacterOp::DAMAGE_TARGET:
        if (target && arg > 0) {
            target->DamageHealth(this, static_cast<float>(arg), DAMAGE_BULLET);
            if (target->IsDead() && m_shootTarget == target)
                ClearShootTarget();
        }
        return 0;
    case CharacterOp::SET_HEALTH:
        if (IsMain() && m_context->IsGodMode())
            return 0;
        if (m_health > static_cast<float>(arg))
            DamageHealth(nullptr, m_health - static_cast<float>(arg), DAMAGE_SCRIPT);
        else
            m_health = static_cast<float>(arg);
        return 0;
    case CharacterOp::HEAL:
        m_health = std::min(m_health + static_cast<float>(arg), static_cast<float>(GetMaxHealthPoints()));
        return 0;
    case CharacterOp::HEAL_FULL:
        m_health = static_cast<float>(GetMaxHealthPoints());
        return 0;
    case CharacterOp::NO_FLINCH_THIS_STATE:
        m_noFlinchThisState = true;
        return 0;
    case CharacterOp::KILL_SHOOT_TARGET:
        if (Character* shoot = Cast(m_shootTarget))
            shoot->DamageAllHealth(this);
        return 0;
    case CharacterOp::STOP_FLINCH:
        StopFlinch();
        return 0;
    case CharacterOp::DISMEMBER:
        if (IsDismembermentActive())
            ExecuteDismemberment(arg, 100, GetDirection());
        return 0;
    case CharacterOp::STEALTH_KILL_BY_PLAYER:
        // A stealth kill by the player.
        if (Character* player = Cast(m_world ? m_world->GetPlayer() : nullptr)) {
            m_context->StealthKill();
            OnDeath(player, 1.0f, DAMAGE_HEADSHOT, false);
        }
        return 0;
    case CharacterOp::DIE_WITHOUT_REWARD:
        OnDeath(m_world ? m_world->GetPlayer() : nullptr, 1.0f, DAMAGE_BULLET, true);
        return 0;
    case CharacterOp::RESTORE_ALLY_HEALTH:
        if (m_world)
            m_health = static_cast<float>(m_world->GetAllyState().hp);
        return 0;

    // ---- facing ----
    case CharacterOp::FACE_TARGET:
        FaceObject(m_target, arg);
        return 0;
    case CharacterOp::FACE_DETECTED_ENEMY:
        if (arg != 0 || m_detectedEnemy) {
            FaceObject(m_detectedEnemy, arg);
        } else if (m_soundHeard) {
            vec3 const d = m_soundPos - m_position;
            m_rotation.Y = std::atan2(d.Z, d.X) - 1.5707963f;
        }
        return 0;
    case CharacterOp::FACE_OBJECTIVE:
        // A timed turn toward where the target's path goes next.
        if (m_target) {
            RefreshObjectivePositionAndPathfinding(true);
            m_turnRate = static_cast<float>(arg) / 1000.0f * 3.14159265f / 180.0f;
            m_turnTime = 0;
            m_turnObject = nullptr;
            m_faceObjective = true;
        }
        return 0;
    case CharacterOp::FACE_ALARM_ROTATION:
        if (m_alarm)
            m_rotation.Y = m_alarm->GetRotation().Y;
        return 0;
    case CharacterOp::LOOK_AT_TARGET:
        m_displayFaceObject = m_target;
        return 0;
    case CharacterOp::FACE_COVER:
        if (m_coverZone) {
            m_faceCover = true;
            FaceObject(m_coverZone, 0);
        }
        return 0;
    case CharacterOp::ADVANCE_FIRING:
        m_faceCover = false;
        m_advanceFiring = true;
        m_blindRunSide = -1;
        return 0;
    case CharacterOp::FACE_SHOOT_TARGET:
        FaceObject(m_shootTarget, arg);
        return 0;
    case CharacterOp::LOOK_AT_HOLDER:
        m_lookAtHolder = m_target;
        return 0;

    // ---- perception and targets ----
    case CharacterOp::CLEAR_SHOOT_TARGET:
        ClearShootTarget();
        m_lostEnemy = nullptr;
        return 0;
    case CharacterOp::CLEAR_PINNED_TARGET:
        SetReaction(nullptr, false, false);
        return 0;
    case CharacterOp::CLEAR_PINNED_AND_HEARD:
        m_pinnedTarget = nullptr;
        m_pinnedRush = false;
        m_soundHeard = false;
        return 0;
    case CharacterOp::CLEAR_INCOMING_GRENADE:
        m_incomingGrenade = nullptr;
        return 0;
    case CharacterOp::FORGET_HEARD_SOUND:
        m_soundHeard = false;
        return 0;
    case CharacterOp::CLEAR_ALARM_OBJECT:
        m_alarm = nullptr;
        return 0;
    case CharacterOp::BECOME_TARGETS_USER:
        if (m_target)
            m_target->SetUser(this);
        return 0;
    case CharacterOp::SELECT_ENEMY:
        SelectEnemy();
        return 0;
    case CharacterOp::SET_REVEALS_ON_ATTACK:
        m_revealsOnAttack = arg;
        return 0;
    case CharacterOp::SHOOT_NAMED_TARGET:
        SetShootTarget(m_namedTarget);
        return 0;
    case CharacterOp::TARGET_DETECTED_ENEMY:
        SetMovementType(0);
        SetTarget(m_detectedEnemy);
        return 0;
    case CharacterOp::TARGET_ALARM_OBJECT:
        SetTarget(m_alarm);
        ClearShootTarget();
        if (m_target)
            FaceObject(m_target, 0);
        return 0;
    case CharacterOp::SET_AWARENESS:
        SetAwarenessLevel(arg);
        return 0;
    case CharacterOp::TAKE_PERCEPTION:
        if (!m_awarenessInfo && m_world && m_world->GetAwarenessManager())
            m_world->GetAwarenessManager()->GetAwarenessInfo(this);
        return 0;
    case CharacterOp::SPREAD_AWARENESS:
        if (m_world && m_world->GetAwarenessManager())
            m_world->GetAwarenessManager()->UpdateGroupAwareness(this, m_awarenessLevel);
        return 0;
    case CharacterOp::NAME_TARGET:
        // Only a character or vehicle can be singled out; anything else changes nothing.
        if (target && (target->m_type == kTypeCharacter || target->m_type == kTypeVehicle))
            m_namedTarget = target;
        return 0;
    case CharacterOp::TARGET_PLAYER:
        if (m_world && m_world->GetPlayer()) {
            m_detectedEnemy = m_world->GetPlayer();
            SetTarget(m_world->GetPlayer());
        }
        return 0;
    case CharacterOp::AIM_ENEMY:
        if (m_shootTarget)
            AimEnemy();
        return 0;
    case CharacterOp::UNAIM_ENEMY:
        UnaimEnemy();
        return 0;

    // ---- movement, going places and cover ----
    case CharacterOp::GO_TO_ENEMY: {
        GameObject const* enemy = m_shootTarget ? m_shootTarget : m_lostEnemy ? m_lostEnemy : m_detectedEnemy;
        if (!enemy && !m_soundHeard)
            return 0;
        vec3 point = enemy ? enemy->GetPosition() : m_soundPos;
        CollisionResult const floor = CollideSafeFloor(point, nullptr, -1, true);
        if (floor.m_type == CollisionResult::k_floor)
            point.Y = floor.m_position.Y;
        SelectGoToPosition(point);
        SetMovementType(0);
        return 0;
    }
    case CharacterOp::TARGET_RANDOM_SPAWN_POINT:
        if (GameObject* point = m_context->RandomSpawnPointMP(*this))
            SetTarget(point);
        return 0;
    case CharacterOp::DODGE:
    case CharacterOp::STEP_BACK: {
        if (m_movementType == 3)
            SetMovementType(0);
        int const r = m_context->Rand();
        vec3 offset;
        if (opcode == CharacterOp::STEP_BACK)
            offset = vec3(static_cast<float>(r % 200 - 100), 0.0f, -100.0f);
        else if (m_incomingGrenade)
            offset = vec3(static_cast<float>(r % 50 - 50), 0.0f, -static_cast<float>(m_context->Rand() % 20));
        else
            offset = vec3(r % 2 == 0 ? 200.0f : -200.0f, 0.0f, 0.0f);
        SelectGoToPosition(PointOnFloorAt(offset));
        if (opcode == CharacterOp::DODGE) {
            SetMovementType(4);
            return 0;
        }
        bool const reachable = TestReachability(nullptr);
        if (reachable)
            SetMovementType(0);
        m_closeThreatLimit = reachable ? 1000 : 5000;
        m_closeThreatTime = 0;
        return 0;
    }
    case CharacterOp::FIND_COVER:
        m_wantFrontCover = m_context->Percent() < m_frontCoverChance;
        FindCover();
        return 0;
    case CharacterOp::TARGET_COVER:
        if (m_coverZone)
            SetTarget(m_coverZone);
        return 0;
    case CharacterOp::WARP_TO_COVER:
        if (m_coverZone) {
            WarpToObject(m_coverZone, 200, true);
            m_warpedToCover = true;
        }
        return 0;
    case CharacterOp::CLEAR_WARPED_TO_COVER:
        m_warpedToCover = false;
        return 0;
    case CharacterOp::WARP_TO_TARGET_SMOOTH:
        if (m_target)
            WarpToObject(m_target, arg, true);
        return 0;
    case CharacterOp::WARP_TARGET_HERE:
        if (m_target)
            m_target->WarpToObject(this, arg, true);
        return 0;
    case CharacterOp::END_COMMAND:
    case CharacterOp::END_COMMAND_RESTORE_HEIGHT:  // the height is kept as it is
    case CharacterOp::END_COMMAND_AGAIN:
        m_activeCommand = -1;
        return 0;
    case CharacterOp::SET_MOVEMENT_TYPE:
        SetMovementType(arg);
        return 0;
    case CharacterOp::SET_AVOIDANCE_PUSH:
        if (on)
            m_characterFlags |= CF_PUSHED_BY_ENEMIES;
        else
            m_characterFlags &= ~static_cast<std::uint32_t>(CF_PUSHED_BY_ENEMIES);
        return 0;
    case CharacterOp::STOP_RUSH_TIMER:
        if (arg == 1 || m_rushTime > m_rushDuration)
            m_rushTime = -1;
        return 0;
    case CharacterOp::START_RUSH_TIMER:
        if (arg == 1 || m_rushTime < 0)
            m_rushTime = 0;
        return 0;
    case CharacterOp::SET_MOVE_SPEED:
        m_moveSpeed = static_cast<float>(arg) / 100.0f;
        return 0;
    case CharacterOp::END_SLIDE_CROUCHED:
        m_crouched = true;
        ResetSlide();
        m_sprintMode = m_manualSprint = m_autoSprint = false;
        m_sprintDecay = 0;
        return 0;
    case CharacterOp::TEST_REACHABILITY:
        TestReachability(m_target);
        return 0;
    case CharacterOp::START_JUMP_DOWN:
        m_jumpStartFloorY = static_cast<int>(m_floorHeight);
        m_jumpStartY = static_cast<int>(m_position.Y);
        m_jumpingDown = true;
        return 0;
    case CharacterOp::SET_LANDING_KIND:
        m_landingKind = arg;
        return 0;
    case CharacterOp::LAND:
        Land(0, true);
        return 0;
    case CharacterOp::DROP_GIFT:
        DropGift();
        if (GameObject* weapon = GetCurrentWeapon(); weapon && !IsMain())
            weapon->SetVisible(false);
        return 0;
    case CharacterOp::UNCROUCH:
        Crouch(false);
        return 0;
    case CharacterOp::STAND:
        Stand();
        return 0;
    case CharacterOp::SET_NO_SLIDE:
        m_noSlide = arg > 0;
        return 0;
    case CharacterOp::TAKE_COVER:
        TakeCover();
        return 0;
    case CharacterOp::LEAVE_COVER:
        if (IsMain()) {
            ExitCover();
        } else if (m_coverZone) {
            m_leftCover = m_coverZone;
            if (m_target == m_coverZone)
                SetTarget(nullptr);
            ReleaseCover();
            m_warpedToCover = false;
        }
        return 0;
    case CharacterOp::END_EXIT_COVER:
        EndExitCover();
        return 0;
    case CharacterOp::SET_PREFERRED_COVER:
        m_preferredCover = m_target && m_target->m_type == kTypeCoverZone ? m_target : nullptr;
        return 0;
    case CharacterOp::FORGET_FORCED_COVER:
        if (m_forcedCover && m_coverZone == m_forcedCover)
            m_forcedCover = nullptr;
        return 0;

    // ---- shooting on the move and timers ----
    case CharacterOp::BURST_PAUSE_STARTED:
        m_burstShots = 1;
        return 0;
    case CharacterOp::BURST_TIME_RANDOM:
        m_burstTimeLeft = RollBetween(m_burstTimeMin, m_burstTimeMax);
        return 0;
    case CharacterOp::BURST_RESET:
        m_burstShots = m_burstLength = 0;
        return 0;
    case CharacterOp::FORCE_MOVE_SHOOT:
        m_forceMoveShoot = on;
        return 0;
    case CharacterOp::RESET_SCRIPT_TIMER:
        m_scriptTimer = m_scriptTimerRecord;
        return 0;
    case CharacterOp::WAIT_TRIGGER_RELEASE:
        m_triggerReleased = false;
        return 0;

    // ---- actions ----
    case CharacterOp::PRESS_TRIGGER:
        PressTrigger();
        return 0;
    case CharacterOp::START_RELOAD:
        StartAction_Reload();
        return 0;
    case CharacterOp::START_SHOOT:
        StartAction_Shoot();
        return 0;
    case CharacterOp::PERFORM_SHOOT:
        // One shot straight from the script, with no fire sound; a human needs a weapon for it.
        if (!IsHuman() || GetCurrentWeapon())
            CharacterShot(*this).PerformAction_Shoot();
        return 0;
    case CharacterOp::START_MELEE:
        StartAction_Melee();
        return 0;
    case CharacterOp::START_KICK:
        StartAction_Kick();
        return 0;
    case CharacterOp::START_SWITCH_WEAPON:
        StartAction_SwitchWeapon(true);
        return 0;
    case CharacterOp::END_MELEE:
        EndAction_Melee();
        return 0;
    case CharacterOp::END_KICK:
        EndAction_Kick();
        return 0;
    // ---- melee and grenades ----
    case CharacterOp::SHOW_PLAYER_KNIFE:
        ShowKnife(arg != 0);
        return 0;
    case CharacterOp::SHOW_PLAYER_KNIFE_RIGHT:
        ShowKnifeR(arg != 0);
        return 0;
    case CharacterOp::THROW_GRENADE:
        m_currentGrenade = arg;
        if (arg == 1 && m_world)
            m_world->SetGrenadeTimer(World::kGrenadeTimerMs);
        StartAction_ThrowGrenade(nullptr, -1);
        return 0;
    case CharacterOp::PERFORM_MELEE:
        PerformAction_Melee();
        return 0;
    case CharacterOp::PERFORM_KICK:
        PerformAction_Kick();
        return 0;
    case CharacterOp::PERFORM_RELEASE_GRENADE:
        PerformAction_ReleaseGrenade();
        return 0;
    case CharacterOp::PERFORM_SLIDE:
        PerformAction_Slide();
        return 0;
    case CharacterOp::END_SWAP_GRENADE:
        EndAction_SwapGrenade();
        return 0;
    case CharacterOp::END_THROW_GRENADE:
        EndAction_ThrowGrenade();
        return 0;
    case CharacterOp::END_SHOOT:
        EndAction_Shoot();
        return 0;
    case CharacterOp::END_RELOAD:
        EndAction_Reload();
        return 0;
    case CharacterOp::PERFORM_RELOAD:
        CharacterInventory(*this).PerformAction_Reload(arg);
        return 0;
    case CharacterOp::DROP_WEAPON:
        if (!IsMain() && GetCurrentWeapon())
            CharacterInventory(*this).PerformAction_DropCurrentWeapon();
        return 0;
    case CharacterOp::TAKE_WEAPON:
        if (!IsMain() && !GetCurrentWeapon())
            CharacterInventory(*this).PerformAction_GrabCurrentWeapon(arg);
        return 0;
    case CharacterOp::END_SWITCH_WEAPON:
        EndAction_SwitchWeapon();
        return 0;
    case CharacterOp::PERFORM_SWITCH_WEAPON:
        CharacterInventory(*this).PerformAction_SwitchWeapon(m_action == ACTION_SWITCH_TO ? m_switchToWeapon : -1);
        return 0;
    case CharacterOp::PERFORM_SWAP_WEAPON:
        PerformAction_SwapWeapon();
        return 0;
    case CharacterOp::PERFORM_SWAP_GRENADE:
        PerformAction_SwapGrenade();
        return 0;
    case CharacterOp::PERFORM_RECEIVE_WEAPON:
        CharacterInventory(*this).PerformAction_ReceiveWeapon();
        return 0;
    case CharacterOp::END_SWAP_WEAPON:
        EndAction_SwapWeapon();
        return 0;
    case CharacterOp::END_RECEIVE_WEAPON:
        EndAction_ReceiveWeapon();
        return 0;
    case CharacterOp::SHOW_PLAYER_WEAPON:
        if (GameObject* weapon = GetCurrentWeapon())
            weapon->SetVisible(on);
        return 0;
    case CharacterOp::END_ACTION:
        EndAction();
        return 0;
    case CharacterOp::SWITCH_HAND:
        PerformAction_SwitchHand(arg == 1);
        return 0;
    case CharacterOp::SET_NO_MELEE:
        m_canMelee = arg == 0;
        return 0;

    // ---- turrets and gadgets ----
    case CharacterOp::TARGET_TURRET:
        TargetTurret();
        return 0;
    case CharacterOp::GRAB_NEAR_TURRET:
        // Only levels with a turret in reach run it; without one it does nothing.
        if (m_nearTurret && StartAction_GrabTurret(m_nearTurret)) {
            m_nearTurret->Trigger(this, 0, this);
            PerformAction_GrabTurret(0);
        }
        return 0;
    case CharacterOp::RELEASE_NEAR_TURRET:
        StartAction_ReleaseTurret(m_turret, true, false);
        PerformAction_ReleaseTurret(0);
        EndAction_ReleaseTurret();
        if (arg == 1)
            m_nearTurret = nullptr;
        return 0;
    case CharacterOp::START_RELEASE_TURRET:
        StartAction_ReleaseTurret(m_target, true, false);
        return 0;
    case CharacterOp::PERFORM_GRAB_TURRET:
        PerformAction_GrabTurret(arg);
        return 0;
    case CharacterOp::PERFORM_RELEASE_TURRET:
        PerformAction_ReleaseTurret(arg);
        return 0;
    case CharacterOp::END_THROW_JAMMER:
        EndAction_ThrowJammer();
        return 0;
    case CharacterOp::END_THROW_CLAYMORE:
        EndAction_ThrowClaymore();
        return 0;
    case CharacterOp::END_THROW_SENSOR:
        EndAction_ThrowSensor();
        return 0;
    case CharacterOp::END_THROW_EXPLOSIVE:
        EndAction_ThrowExplosive();
        return 0;
    case CharacterOp::END_RELEASE_TURRET:
        EndAction_ReleaseTurret();
        return 0;
    case CharacterOp::END_GRAB_TURRET:
        EndAction_GrabTurret();
        return 0;

    // ---- presentation, sounds and spawning ----
    case CharacterOp::PLACE_AT_BELLY:
        PlaceObjectAtBelly(arg);
        return 0;
    case CharacterOp::TAKEDOWN:
        StartTakedown(arg);
        return 0;
    case CharacterOp::TRIGGER_TAKEDOWN_RIG:
        if (GameObject* rig = m_world ? m_world->GetTakedownRig() : nullptr)
            rig->Trigger(this, 0, this);
        return 0;
    case CharacterOp::DEATH_WARP:
        DeathWarp();
        return 0;
    case CharacterOp::PLAY_SOUND_A:
        if (m_scriptSoundA >= 0)
            m_context->PlaySound(m_scriptSoundA, false);
        return 0;
    case CharacterOp::PLAY_SOUND_B:
        if (m_scriptSoundB >= 0)
            m_context->PlaySound(m_scriptSoundB, false);
        return 0;
    case CharacterOp::LOAD_BARKS:
        m_context->LoadMultiplayerBarks(arg);
        return 0;
    case CharacterOp::RELEASE_SPAWN_SLOT:
        // The spawn point that made this character may make another.
        if (auto* spawner = dynamic_cast<SpawnPoint*>(m_owner))
            spawner->DecSpawnedObjects(this);
        m_spawnReleaseTime = m_world ? m_world->GetTime() : 0;
        return 0;
    case CharacterOp::FORCE_ANIMATE:
        ForceAnimate();
        return 0;
    case CharacterOp::SET_CUTSCENE:
        SetInCutscene(on);
        return 0;
    case CharacterOp::NOTHING:
        return 0;
    case CharacterOp::RESPAWN:
        Respawn();
        return 0;
    case CharacterOp::SET_CHARACTER_FLAGS:
        m_characterFlags |= static_cast<std::uint32_t>(arg);
        return 0;
    case CharacterOp::CLEAR_CHARACTER_FLAGS:
        m_characterFlags &= ~static_cast<std::uint32_t>(arg);
        return 0;
    default:
        return GameObject::ProcessScriptInstruction(opcode, arg);
    }
}

void Character::PlaceObjectAtBelly(int metatype)
{
    if (!m_world)
        return;
    GameObject* object = m_world->GetAvailableObject(metatype);
    bool const fresh = !object;
    if (fresh) {
        GameObjectManager* manager = m_world->GetGameObjectManager();
        object = manager ? manager->SpawnGameObject(metatype, nullptr) : nullptr;
        if (!object)
            return;
    }
    object->SetPosition(GetBellyPosition());
    if (fresh)
        object->Initialize();
    else
        object->Respawn();
}

void Character::TargetTurret()
{
    SetTarget(m_nearTurret);
}

void Character::ForceAnimate()
{
    LevelSceneObject* model = Get3DObject();
    if (!model || !IsRemoteCopy() || !m_context->inMatch)
        return;
    model->EnableAnimate(true);
    model->Update(0);
    model->EnableAnimate(m_modelSynchronized);
    Synchronize3dObject();
}

void Character::BeginInteraction(InteractionZone& zone, StateAutomat::State& state)
{
    constexpr std::uint32_t kInteractionFlag = 1u << 23;
    if (!zone.ZoneFlag())
        m_flags &= ~kInteractionFlag;
    // The zone puts its user the way the interaction was made.
    if (zone.AnimFlag())
        m_rotation.Y = zone.GetRotation().Y;
    if (auto* interactionState = dynamic_cast<InteractionState*>(&state); interactionState && !zone.AnimName().empty()) {
        GameObjectStateAnimId anims;
        if (anims.ResolveAnims(zone.AnimName().c_str(), *this) > 0)
            interactionState->SetInteractionAnim(anims);
    }
    zone.ExecuteInteraction();
    if (m_target == &zone)
        SetTarget(nullptr);
    // Interacting with the zone the character holds cover in gives the spot back.
    if (m_coverZone == &zone)
        ReleaseCover();
    if (zone.m_type == kTypeJumpDownZone) {
        m_shouldJumpDown = true;
        m_jumpStartFloorY = static_cast<int>(m_floorHeight);
        m_jumpStartY = static_cast<int>(m_position.Y);
    }
    m_interactionDone = true;
}

void Character::StartTakedown(int ms)
{
    // Level data runs the takedown only where all three exist; elsewhere it does nothing.
    GameObject* rig = m_world ? m_world->GetTakedownRig() : nullptr;
    Character* victim = Cast(m_meleeTarget);
    if (!rig || !victim || !m_fpArms)
        return;
    m_inTakedown = true;
    m_fpArms->SetTarget(rig);
    victim->SetTarget(rig);
    vec3 at = victim->GetPosition();
    CollisionResult const floor = victim->CollideSafeFloor(at, nullptr, -1, true);
    if (floor.m_type == CollisionResult::k_floor)
        at.Y = floor.m_position.Y;
    rig->SetPosition(at);
    rig->SetRotation(victim->GetRotation());
    rig->Respawn();
    rig->UpdateRoom(false);
    victim->m_inTakedown = true;
    victim->m_health = 0.0f;
    // Onto the rig's root bone (the rig's own place without one), turned toward it from here.
    vec3 bone = rig->GetPosition();
    LevelSceneObject const* model = rig->Get3DObject();
    if (int const node = rig->FindDummy(kTakedownBone); model && node >= 0)
        bone = model->GetNodeAbsolute(node).getTranslation();
    WarpToPos(bone, FacingFromHere(bone), ms, true, false);
}

Character::vec3 Character::FacingFromHere(vec3 const& point) const
{
    vec3 const look = point - m_position;
    vec3 rotation = m_rotation;
    // The shortest turn, so the yaw stays next to the one it had.
    if (look.X != 0.0f || look.Z != 0.0f)
        rotation.Y += GetAngleDeltaRad(rotation.Y, DirectionToRotation(look).Y);
    return rotation;
}

void Character::DeathWarp()
{
    WarpToPos(m_deathPosition, FacingFromHere(m_deathLookPoint), kDeathWarpMs, true, true);
    // The warp turns the yaw only; the body keeps its pitch and roll.
    m_warpToRotation.X = m_rotation.X;
    m_warpToRotation.Z = m_rotation.Z;
}

void Character::PerformAction_SwapWeapon()
{
    // The rack the swap began at (the script that started it made it the triggerer).
    auto* rack = dynamic_cast<WeaponRack*>(m_triggerer);
    if (m_isUsingTurret || !rack)
        return;
    CharacterInventory inventory(*this);
    Weapon const* given = inventory.GetCurrentWeapon();
    Weapon const* taken = inventory.WeaponAt(m_swapWeaponIndex);
    inventory.PerformAction_SwapWeapon([&](int kept, bool added) {
        return rack->SwitchButtonFromWeapons(given, taken, kept, added);
    });
}

void Character::PerformAction_SwapGrenade()
{
    if (auto* rack = dynamic_cast<GrenadeRack*>(m_triggerer))
        rack->SwapGrenades(*this);
}

void Character::EndAction_SwapWeapon()
{
    EndActionIf(ACTION_SWAP_WEAPON);
    m_swapWeaponIndex = -1;
}

void Character::EndAction_ReceiveWeapon()
{
    EndActionIf(ACTION_RECEIVE_WEAPON);
    m_swapWeaponIndex = -1;
}
