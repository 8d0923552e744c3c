// The per-frame update of a character. The order of the steps is the order of work: later steps
// read flags that earlier ones set in the same frame.
#include "Characters/Character.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Core/MathConstants.h"
#include "World/States/GameObjectState.h"
#include "World/States/MoveState.h"
#include "AI/AwarenessInfo.h"
#include "AI/AwarenessManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace {

// Names the update's steps in the world's trace when a test asks for them.
void Trace(World* world, char const* step)
{
    if (world)
        world->TraceStep(step);
}

void CountDown(int& timer, int dt)
{
    if (timer > 0)
        timer = std::max(0, timer - dt);
}

}  // namespace

void Character::MarkPathTile()
{
    int const grid = m_context->PathGridAt(m_position);
    if (grid < 0)
        return;
    // Only a new 100-unit cell touches the path finder.
    if (static_cast<int>(m_position.X) / 100 == static_cast<int>(m_lastPosition.X) / 100 &&
        static_cast<int>(m_position.Z) / 100 == static_cast<int>(m_lastPosition.Z) / 100)
        return;
    m_pathTileIndex = (m_pathTileIndex + 1) % kPathTileSlots;
    PathTileSlot& slot = m_pathTileSlots[m_pathTileIndex];
    if (slot.grid >= 0)
        m_context->UpdateTileCost(slot.grid, slot.x, slot.z, -16);
    slot.grid = grid;
    slot.x = static_cast<int>(m_position.X);
    slot.z = static_cast<int>(m_position.Z);
    m_context->UpdateTileCost(grid, slot.x, slot.z, 16);
}

bool Character::RefreshFloor()
{
    float height = 0.0f;
    std::uint32_t tile = 0;
    if (!m_context->ProbeGridFloor(m_position, height, tile))
        return false;
    m_floorHeight = height;
    return true;
}

void Character::ClearPathTiles()
{
    for (PathTileSlot& slot : m_pathTileSlots) {
        if (slot.grid >= 0)
            m_context->UpdateTileCost(slot.grid, slot.x, slot.z, -16);
        slot.grid = -1;
    }
}

void Character::SA_OnUpdate(StateAutomat::State& state, int dt)
{
    GameObject::SA_OnUpdate(state, dt);
    if (auto* move = dynamic_cast<MoveState*>(&state))
        UpdateMove(*move);
}

void Character::Update(int dt)
{
    // Taken once: the steps below go by the state the frame started in.
    StateAutomat const* machine = GetStateMachine();
    int const stateType = machine ? machine->GetCurrentStateType() : -1;
    UpdateFrameStart(dt, stateType);
    UpdateStance();
    vec3 const rotationBefore = m_rotation;
    UpdateMotionFilter();
    UpdateTimers(dt, stateType);
    if (!UpdateRemoteCopyModel())
        return;
    UpdateCamping(dt);
    UpdateObjectPhase(dt);
    UpdateMovementPhase(dt, machine);
    UpdateHealthPhase(dt);
    UpdateFacingPhase(dt);
    UpdateFrameEnd(dt, rotationBefore);
}

void Character::UpdateFrameStart(int dt, int stateType)
{
    // A fast move that ends owes a stopping transition.
    if (IsHuman() && !IsMain()) {
        if (stateType == GameObjectState::kMove && (ShouldSprint() || ShouldRun()))
            m_transitionStop = true;
        else if (m_transitionStop && stateType != GameObjectState::kIdle)
            m_transitionStop = false;
    }
    Trace(m_world, "character:transition");
    if (!IsMain()) {
        Trace(m_world, "character:path tiles");
        MarkPathTile();
    }

    TakeAwarenessRecord();

    // The first character updated this frame that shoots at another is its shooter.
    m_shotAtBy = nullptr;
    if (m_action == ACTION_SHOOT)
        if (Character* target = Cast(m_shootTarget); target && !target->m_shotAtBy)
            target->m_shotAtBy = this;

    // A fire loop lasts as long as the shoot action.
    if (m_fireSounds.IsLooping() && !IsPerformingAction_Shoot())
        StopFireSound();

    // Every carried weapon's timed reload runs on.
    for (GameObject* w : m_weapons)
        if (auto* weapon = dynamic_cast<CharacterWeaponInfo*>(w))
            weapon->UpdateReloadTimer(dt);
}

void Character::UpdateStance()
{
    Trace(m_world, "character:stance");
    // Stance change of this frame.
    m_stanceChanged = false;
    if (m_crouched != m_previousCrouched) {
        m_stanceChanged = true;
        m_stanceChangeTimer = 5000;
        m_altPose = false;
        m_altPoseTimer = 2500;
    }
    m_previousCrouched = m_crouched;
}

void Character::UpdateMotionFilter()
{
    // A model nobody saw last frame only needs its motion (the filter keeps the motion node, or
    // a remote copy's upper body); one that was shown animates whole.
    Trace(m_world, "character:motion filter");
    if (LevelSceneObject* model = Get3DObject())
        model->SetMotionFilterEnabled(!(m_world && m_world->IsMotionFilterSuppressed()) && !m_modelSynchronized);
}

void Character::UpdateTimers(int dt, int stateType)
{
    Trace(m_world, "character:timers");
    // Slow motion started by this character.
    if (m_slowMotionTimer > 0) {
        m_slowMotionTimer -= dt;
        if (m_slowMotionTimer <= 0)
            SetWorldSpeed(1.0f);
    }

    CountDown(m_grenadeCooldown, dt);
    if (m_rushTime >= 0)
        m_rushTime += dt;
    if (m_threatCooldown >= 0)
        m_threatCooldown -= dt;
    CountDown(m_satelliteTimer, dt);

    if (!m_context->inMatch) {
        m_altPoseTimer -= dt;
        if (m_altPoseTimer < 0) {
            m_altPose = m_context->Rand() % 2 == 0;
            m_altPoseTimer = 5000;
        }
    }
    m_stanceChangeTimer -= dt;
    m_burstTimeLeft -= dt;
    if (m_burstShots != 0) {
        if (stateType != GameObjectState::kMove && stateType != GameObjectState::kIdle)
            m_burstShots = m_burstLength = 0;
        else
            m_burstLength -= dt;
    }
    m_reactRollTimer -= dt;
    m_scriptTimer -= dt;
    m_weaponLastStandTimer -= dt;

    if (IsMain()) {
        Trace(m_world, "character:stamina");
        UpdateStamina(dt);
    }
}

bool Character::UpdateRemoteCopyModel()
{
    // A remote copy nobody sees is neither moved nor turned this frame.
    if (IsRemoteCopy() && m_hasSyncState && !(m_flags & VISIBLE))
        return false;
    if (IsRemoteCopy() && m_hasSyncState) {
        // A copy animates only while it is shown.
        if (LevelSceneObject* model = Get3DObject())
            model->EnableAnimate(m_modelSynchronized);
        if (IsHuman())
            UpdateSlaveLegAnim();
    }
    m_modelSynchronized = false;
    return true;
}

void Character::UpdateCamping(int dt)
{
    // The player who stays within 100 units for 10 s is pinned down.
    if (!IsMain())
        return;
    vec3 const d = m_position - m_campSpot;
    if (d.X * d.X + d.Y * d.Y + d.Z * d.Z >= 10000.0f) {
        m_campSpot = m_position;
        m_campTimer = 0;
    } else if (!m_attachObject) {
        m_campTimer += dt;
        if (m_campTimer > 9999) {
            ++m_pinnedDownReports;
            if (AwarenessManager* awareness = m_world ? m_world->GetAwarenessManager() : nullptr)
                awareness->AddPinDownChar(this);
            m_campTimer = 0;
            m_campSpot = m_position;
        }
    }
}

void Character::UpdateObjectPhase(int dt)
{
    Trace(m_world, "character:object");
    RestoreUpperBodyBeforeSwitchAnim();
    // Before the object's floor and room follow the position.
    BlendTowardSyncState();
    GameObject::Update(dt);

    if (m_lookAtHolder && m_lookAtHolder->GetTarget()) {
        vec3 const& t = m_lookAtHolder->GetTarget()->m_position;
        m_rotation.Y = std::atan2(t.Z - m_position.Z, t.X - m_position.X) - kPi / 2;
    }
    Trace(m_world, "character:upper body");
    UpdateUpperBody(dt);
    if (!InMoveState() && GetStateMachine() && GetStateMachine()->GetCurrentStateType() >= 0)
        m_moveStateTime = 0;
}

void Character::UpdateMovementPhase(int dt, StateAutomat const* machine)
{
    Trace(m_world, "character:movement");
    RefreshFloor();
    m_rotatedThisFrame = false;
    // Out of the way of others (the animation's own motion is the model's); a blocked step
    // tries the other side next time.
    if (!m_inCutscene && HasFlag(CF_PUSHED_BY_ENEMIES) && IsAlive()) {
        vec3 const push = GetEnemiesPosModifier();
        if (push.X != 0.0f || push.Z != 0.0f) {
            if (MoveFromAnimationMotion(push, dt))
                m_rotatedThisFrame = true;
            else
                m_dodgeSide = !m_dodgeSide;
        }
    }
    if (m_jumpingDown && m_landingKind == 0) {
        // The jump-down's fall: gravity of 3924 units/s²; the horizontal part goes through the
        // root-motion move, so that a wall or an unwalkable tile beyond the ledge stops it (moved
        // freely, a jump carried the player into the rail beside the sample's lower floor, where
        // no floor is found and he hung 30 units up).
        float const s = static_cast<float>(dt) * 0.001f;
        m_jumpVelocity.Y += s * -3924.0f;
        m_position.Y += m_jumpVelocity.Y * s;
        MoveFromAnimationMotion(vec3(m_jumpVelocity.X * s, 0.0f, m_jumpVelocity.Z * s), dt);
        if (m_position.Y < m_floorHeight && static_cast<int>(m_floorHeight) != m_jumpStartFloorY)
            m_position.Y = m_floorHeight;
        if (Land(30, false))
            m_snapToFloor = true;
    }

    m_pathHoldTimer -= dt;
    if (m_blindRunSide >= 0 && machine && machine->GetCurrentStateTime() > 3000)
        m_blindRunSide = -2;
}

void Character::UpdateHealthPhase(int dt)
{
    Trace(m_world, "character:health");
    UpdateHealth(dt);
    CountDown(m_flashTimer, dt);
    CountDown(m_stunTime, dt);
    UpdateAim(dt);
    m_awarenessTimer -= dt;

    if (!IsMain()) {
        if (m_coverSearchIndex != 0)
            FindCover();
        m_coverStayTimer -= dt;
        m_coverSearchDelay -= dt;
    }
}

void Character::UpdateFacingPhase(int dt)
{
    Trace(m_world, "character:facing");
    if (m_turnRate > 0.0f) {
        UpdateTimedTurn(dt);
    } else if (IsHuman() && !IsMain() && !m_attachObject && !GoesToOwnCover()) {
        // A shooter faces its target, unless it holds its cover facing the zone.
        if (m_shootTarget && IsPerformingAction_Shoot() && !m_faceCover && m_flinchType != FLINCH_LAST_STAND)
            FaceObject(m_shootTarget, 0);
        else if (HasFlag(CF_FACE_PLAYER) && !m_shootTarget && m_world && m_world->GetPlayer())
            FaceObject(m_world->GetPlayer(), 0);
    }
    if (!IsMain() && !m_coverZone)
        m_faceCover = false;
    // Time spent with an enemy firing at close range.
    if (!IsMain() && m_awarenessInfo && m_awarenessInfo->HasCloseShootEnemy())
        m_closeThreatTime += dt;
    if (!IsMain())
        AimTurret();
    else
        CoolLastTurret(dt);
}

void Character::UpdateFrameEnd(int dt, vec3 const& rotationBefore)
{
    if (m_snapToFloor && !m_inCutscene && RefreshFloor())
        m_position.Y = m_floorHeight;

    if (m_detectedEnemy && m_detectedEnemy->IsUnspawned())
        m_detectedEnemy = nullptr;

    UpdateRooms();

    m_moveStateTime += dt;

    if (IsMain()) {
        if (!ShouldSprint() || m_manualSprint) {
            m_sprintTime = 0;
            m_sprintDecay = m_sprintDecay > 0 && !m_motionBlocked ? m_sprintDecay - dt : 0;
        } else {
            m_sprintTime += dt;
            m_sprintDecay = 0;
        }
        m_difficultyHelpTimer += dt;
        if (m_difficultyHelpActive && m_difficultyHelpTimer > kDifficultyHelpLimit[Difficulty()]) {
            m_difficultyHelpActive = false;
            m_difficultyHelpTimer = 0;
        }
    }
    if (!IsMain() && m_meleeTarget)
        m_meleeCooldown -= dt;
    Trace(m_world, "character:hit cleared");
    m_wasHit = false;

    if (!IsMain()) {
        vec3 const d = m_rotation - rotationBefore;
        m_rotatedThisFrame = d.X * d.X + d.Y * d.Y + d.Z * d.Z > 0.0005f;
    }
    Trace(m_world, "character:kill camera");
    UpdateKillCamTurn();
    // The player's knife is out only for a melee strike.
    if (IsMain() && m_action != ACTION_MELEE) {
        if (m_knife && (m_knife->m_flags & VISIBLE))
            ShowKnife(false);
        if (m_knifeR && (m_knifeR->m_flags & VISIBLE))
            ShowKnifeR(false);
    }
    if (IsMain() && !m_isPressingTrigger)
        m_triggerReleased = true;
    // Told to fire on the move, a soldier standing still fires as well.
    if (!IsMain() && m_forceMoveShoot && !IsMoving())
        UpdateMoveAutoShoot(WorldTimeNow());
    // A scoped weapon is only ever held up to the eye.
    if (IsMain() && IsAlive() && !IsInIronSight())
        if (CharacterWeaponInfo const* weapon = CurrentWeaponInfo(); weapon && weapon->RequiresIronSight())
            EnterIronSight(-1);
    m_fireSounds.Recycle(IsMain());
}
