// How fast a character moves: the speed table by stance and mode, the sprint with its ramp and
// stamina, crouching, standing and sliding, and the walk/run/sprint predicates.
#include "Characters/Character.h"
#include "Characters/CharacterSkillIds.h"
#include "Characters/Equipment/CharacterArms.h"

#include "Characters/Context/CharacterContext.h"
#include "World/States/GameObjectState.h"
#include "World/States/MoveState.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Core/AngleFunctions.h"

#include <algorithm>
#include <cmath>

// Turns input, stance and sprint state into the direction, speed and animation a character moves
// with. Move stores the input and its world direction, GetMovementSpeed works out the distance for
// a time step, and GetRootMotion joins the two for the player, while other characters take theirs
// from the base class or the model. SwitchSprintMode, Crouch and UpdateStamina share the sprint's
// ramp, decay, stamina and cooldown, which the speed and the sprint predicates read. UpdateMove
// refreshes the objective first, because facing, firing and the choice of animation depend on it.
bool Character::InMoveState() const
{
    StateAutomat const* machine = GetStateMachine();
    return machine && machine->GetCurrentStateType() == GameObjectState::kMove;
}

// The changed mark goes up only on a real change, so setting the same type every frame signals
// nothing.
void Character::SetMovementType(int type)
{
    if (type == m_movementType)
        return;
    m_movementType = type;
    m_movementTypeChanged = true;
}

bool Character::Move(vec3 const& input)
{
    m_moveInput = input;
    vec3 in = input;
    // A stunned character's push counts a quarter: 1.0 becomes 0.25. The stored m_moveInput keeps
    // the full value.
    if (m_stunTime > 0)
        in *= 0.25f;
    float e = std::sqrt(in.X * in.X + in.Y * in.Y + in.Z * in.Z);
    // A sprint counts as a full push even with the stick let go. Without this, zero input would
    // return below as standing still.
    if (IsMain() && ShouldSprint())
        e = 1.0f;
    if (IsHuman())
        m_moveSpeed = e;
    if (e == 0.0f) {
        m_moveDir = vec3();
        return false;
    }
    float const s = std::sin(m_rotation.Y), c = std::cos(m_rotation.Y);
    // Turns the input by the yaw and divides out its length. At yaw 0 an input of (0, 0, 1) stays
    // (0, 0, 1), and (1, 0, 0) becomes (-1, 0, 0).
    m_moveDir = vec3((-in.Z * s - in.X * c) / e, -in.Y / e, (in.Z * c - in.X * s) / e);
    // The player's direction takes the strength of the push as its length, so half a push later
    // gives half the motion; for others it stays at length one. The length is zero in a sprint
    // without input, hence the check.
    if (IsMain()) {
        float const len = std::sqrt(m_moveDir.X * m_moveDir.X + m_moveDir.Y * m_moveDir.Y + m_moveDir.Z * m_moveDir.Z);
        if (len > 0.0f)
            m_moveDir *= e / len;
    }
    return true;
}

// Returns the distance covered in dt. It also sets the sprint blend and advances the slide time,
// so a second call for the same step would shorten a slide.
float Character::GetMovementSpeed(int dt)
{
    if (m_sprintTime > m_sprintRampTime) {
        m_sprintBlend = 1.0f;
        m_sprintExhausted = false;
    } else if (m_sprintTime < 1) {
        // With no sprint time running, what is left of the 500 ms decay sets the blend: 250 gives
        // 0.5.
        m_sprintBlend = m_sprintDecay > 0 ? static_cast<float>(m_sprintDecay) / 500.0f : 0.0f;
    } else {
        // Here the sprint time lies between 1 and the ramp time, so the divisor cannot be zero.
        m_sprintBlend = static_cast<float>(m_sprintTime) / static_cast<float>(m_sprintRampTime);
    }
    float f = 1.0f;
    bool const mp = m_context->inMatch;
    if (mp) {
        if (HasSkill(SkillId::SPRINT))
            f = 1.0f + static_cast<float>(SkillValue(SkillId::SPRINT)) / 100.0f;
        if (HasSkill(SkillId::SPAWN_PROTECTION) && m_spawnPerkTimer > 0)
            f += s_spawnSkillBonuses[SkillLevel(SkillId::SPAWN_PROTECTION) > 0 ? 1 : 0].speed;
    }
    // Aiming cuts the speed to 0.4, and the skill wins back part of the other 0.6 in a match: a
    // value of 50 gives 0.7.
    if (IsInIronSight())
        f *= mp && HasSkill(SkillId::IRON_SIGHT_SPEED) ? 0.4f + static_cast<float>(SkillValue(SkillId::IRON_SIGHT_SPEED)) / 100.0f * 0.6f : 0.4f;
    // S, R and W are the sprint, run and walk speeds per millisecond. Outside a match and with f
    // at 1, a run covers 0.5 * 16 = 8 units in 16 ms.
    float const S = (mp ? 0.6388889f : 0.6944444f) * f;
    float const R = (mp ? 0.4722222f : 0.5f) * f;
    float const W = 0.25f * f;
    float speed;
    if (m_sliding) {
        m_slideTime += dt;
        // A slide slows evenly from sprint to walk speed over 1800 ms. Outside a match, with f at
        // 1, it is down to about 0.472 after 900 ms.
        speed = m_slideTime <= 1799 ? S - (S - W) * static_cast<float>(m_slideTime) / 1800.0f : W;
    } else if (m_crouched) {
        speed = W;
    } else if (m_movementType == 5) {
        speed = f / 9.0f;
    } else if (ShouldWalk()) {
        speed = m_sprintBlend > 0.0f ? W + m_sprintBlend * (S - W) : W;
    } else if (ShouldSprint()) {
        speed = m_sprintBlend == 1.0f ? S : R + m_sprintBlend * (S - R);
    } else {
        // The blend left over from a sprint fades into the run instead of dropping at once: at 0.5
        // the speed outside a match is about 0.597.
        speed = m_sprintBlend > 0.0f ? R + m_sprintBlend * (S - R) : R;
    }
    return speed * static_cast<float>(dt);
}

bool Character::GetRootMotion(int dt, vec3& motion)
{
    if (!IsMain() || IsRemoteCopy() || IsUsingTurret()) {
        if (!GameObject::GetRootMotion(dt, motion))
            return false;
        // A soldier walks the way its body faces, which may lag behind its aim.
        if (IsHuman())
            motion = TurnedByYaw(Get3DObject()->GetMotionDeltaPosition() * m_motionScale, m_modelYaw);
        return true;
    }
    // A sprint or slide goes where the player faces, even with the stick let go.
    vec3 dir = m_moveDir;
    if (ShouldSprint() || m_sliding) {
        float const s = std::sin(m_rotation.Y), c = std::cos(m_rotation.Y);
        dir = vec3(-s, 0.0f, c);
    }
    motion = dir * GetMovementSpeed(dt);
    return true;
}

float Character::MoveSpeedFactor(float delta, float stateSpeedPercent)
{
    float s = m_moveSpeed;
    bool ramp = false;
    if (IsMain()) {
        // A diagonal way is slowed by the sum of its two parts: at 45 degrees a full 1.0 becomes
        // about 0.707. The floor of 0.04 keeps the factor above zero.
        s = std::max(0.04f, s / (std::fabs(std::sin(delta)) + std::fabs(std::cos(delta))));
    } else if (IsHuman() && m_movementType != 4 && (std::cos(delta) < 0.0f || std::fabs(delta) > 0.8f)) {
        // A soldier whose body is more than 0.8 radians off its way is slowed: 1.0 becomes 0.75.
        // At 0.5 or less it takes 0.5 and ramps up.
        if (s > 0.5f) {
            s = 0.25f + 0.5f * s;
            m_moveStateTime = 300;  // no ramp this time
        } else {
            s = 0.5f;
            ramp = true;
        }
    } else if (IsHuman()) {
        s = 1.0f;
        ramp = true;
    }
    // The ramp grows over 600 ms but starts no lower than 0.45: with s at 1.0, 300 ms gives 0.5
    // and 100 ms gives 0.45.
    if (ramp && m_movementType != 4 && m_moveStateTime < 600)
        s = std::max(0.45f, static_cast<float>(m_moveStateTime) * s / 600.0f);
    if (m_activeCommand != -1 || s != m_moveSpeed) {
        // Each half of the range has its own scale ending at 1.0: 0.25 gives 0.5 and 0.5 gives
        // 1.0, then just above 0.5 it starts again near 0.39, and 0.75 gives 0.695.
        m_moveAnimSpeed = s <= 0.5f ? 2.0f * s : 0.39f + (s - 0.5f) * 2.0f * 0.61f;
        m_moveAnimSpeed *= stateSpeedPercent / 100.0f;
    }
    return s;
}

bool Character::IsSprinting() const
{
    if (IsMain()) {
        if (m_context->inGameMenu)
            return false;
        // A manual sprint counts whatever the stance, stamina or cooldown say.
        if (m_manualSprint)
            return true;
        return !m_crouched && (m_sprintMode || m_autoSprint) && m_sprintStamina > 0.0f && m_sprintCooldown <= 0;
    }
    return false;  // a remote player's sprint comes from its match state
}

bool Character::IsRunning() const
{
    if (IsMain()) {
        if (m_context->inGameMenu || m_sprintMode || m_autoSprint)
            return false;
        return m_context->moveStick - 0.0001f > 0.5f;
    }
    return InMoveState() && m_moveSpeed > 0.5f;
}

bool Character::IsWalking() const
{
    if (IsSprinting())
        return false;
    if (IsMain())
        return !m_context->inGameMenu && IsMoving();
    return InMoveState() && m_moveSpeed <= 0.5f;
}

bool Character::ShouldWalk() const
{
    if (!IsMain() && m_movementType != 0)
        return false;
    if (IsMain()) {
        if (IsInIronSight())
            return true;
        // A sprint without stamina, or still in its cooldown, moves at a walk.
        if (IsSprinting())
            return m_sprintExhausted || m_sprintStamina <= 0.0f || m_sprintCooldown > 0;
    }
    float const magnitude = IsMain() ? m_context->moveStick : m_moveSpeed;
    // The same threshold as in ShouldRun, turned round, so one push cannot pass both tests.
    // Exactly 0.5 is a walk.
    return magnitude - 0.0001f <= 0.5f;
}

bool Character::ShouldRun() const
{
    if (HasFlag(CF_NO_RUN) || HasFlag(CF_CROUCH_WALK))
        return false;
    if (!IsMain()) {
        if (m_movementType == 4)
            return true;
        if (m_movementType != 0)
            return false;
    }
    float const magnitude = IsMain() ? m_context->moveStick : m_moveSpeed;
    return magnitude - 0.0001f > 0.5f;
}

bool Character::ShouldSprint() const
{
    if (HasFlag(CF_NO_RUN) || HasFlag(CF_CROUCH_WALK))
        return false;
    if (IsMain())
        return !IsInIronSight() && IsSprinting() && !IsPerformingAction();
    // For other characters this ignores the movement type: below awareness 3 they may sprint, from
    // 3 on only with no shoot target and no detected enemy.
    if (m_awarenessLevel < 3)
        return true;
    return !m_shootTarget && !m_detectedEnemy;
}

bool Character::ShouldWalkCrouch() const
{
    if (HasFlag(CF_CROUCH_WALK))
        return true;
    // An ally below awareness 3 walks upright even if its stance or movement type says crouch;
    // only the flag above overrides that.
    if (!IsMain() && IsAlly() && m_awarenessLevel < 3)
        return false;
    return m_crouched || m_movementType == 2;
}

bool Character::CanSprint() const
{
    if (m_context->ironSightToggle || m_context->triggerHeld)
        return false;
    return !m_stanceChanged;
}

// The skill adds twice its percentage: a value of 50 raises the maximum from 100 to 200.
float Character::SprintStaminaMax() const
{
    if (HasSkill(SkillId::SPRINT))
        return (1.0f + 2.0f * static_cast<float>(SkillValue(SkillId::SPRINT)) / 100.0f) * 100.0f;
    return 100.0f;
}

void Character::SwitchSprintMode(bool on)
{
    if (m_sprintMode == on)
        return;
    if (!on) {
        // Turns the ramp reached into the same share of the 500 ms decay, so the speed fades from
        // where it was: half the ramp gives 250. The lower bound of 1 prevents a division by zero.
        m_sprintDecay = m_sprintTime > m_sprintRampTime ? 500 : m_sprintTime * 500 / std::max(1, m_sprintRampTime);
        if (m_context->IsSoundPlaying(756))
            m_context->StopSound(756, 100);
        if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
            arms->StopSprintFOV();
        m_sprintMode = false;
        return;
    }
    if (m_context->cameraInterpolating)
        return;
    if (m_sprintDecay > 0) {
        // A sprint resumed during the decay goes on from the matching point of the ramp. This uses
        // the old ramp time, so it must come before that is set anew below.
        m_sprintTime = m_sprintDecay * m_sprintRampTime / 500;
        m_sprintDecay = 0;
        m_manualSprint = false;
    } else {
        m_sprintTime = 0;
    }
    m_sprintRampTime = kSprintRampMs;
    m_sprintExhausted = false;
    m_crouched = false;
    if (m_inIronSight)
        ExitIronSight(-1);
    if (m_action == ACTION_RELOAD)
        EndAction_Reload();
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->StartSprintFOV();
    m_context->ironSightToggle = false;
    m_sprintMode = true;
}

void Character::ResetSprintManual(bool resetDecay)
{
    SwitchSprintMode(false);
    m_manualSprint = m_autoSprint = false;
    if (resetDecay)
        m_sprintDecay = 0;
}

void Character::Crouch(bool silent)
{
    if (!m_canChangeStance || m_crouched || HasFlag(CF_KEEP_STANDING) || !HasFlag(CF_MAY_CROUCH))
        return;
    // A crouch while sprinting turns into a slide (the floor ahead is the slide's to judge).
    if (m_sprintBlend > 0.0f && !m_motionBlocked && !IsInIronSight() && CanSlideInDirection())
        m_slideRequested = true;
    SwitchSprintMode(false);
    m_manualSprint = m_autoSprint = false;
    // Without a slide, the decay that SwitchSprintMode has just set is dropped, so this has to
    // follow it. A slide keeps the decay.
    if (!m_slideRequested)
        m_sprintDecay = 0;
    m_crouched = true;
    m_stanceChanged = true;
    if (!silent && !IsAlly())
        m_context->PlayCustomEvent(6559);
    if (IsMain() && !m_slideRequested)
        m_context->PlaySound(361, false);
}

void Character::Stand()
{
    if (!m_canChangeStance || !m_crouched || HasFlag(CF_KEEP_CROUCHED))
        return;
    m_crouched = false;
    m_stanceChanged = true;
    if (IsMain())
        m_context->PlaySound(362, false);
}

// Not a plain query: a refusal leaves the character crouched and ends any slide, requested or
// running.
bool Character::CanSlideInDirection()
{
    vec3 d = GetLastMovement();
    float const length = d.getLength();
    if (length > 0.0f)
        d /= length;
    float const tile = static_cast<float>(m_context->gridTileSize);
    float const limit = static_cast<float>(m_context->slideHeightLimit);
    // Off the grids the ground counts as flat.
    float here = 0.0f, ahead = 0.0f;
    std::uint32_t tileWord = 0;
    bool const onGrid = m_context->ProbeGridFloor(m_position, here, tileWord);
    if (!onGrid || !m_context->ProbeGridFloor(m_position + d * tile, ahead, tileWord))
        ahead = here;
    int const frameMs = m_world ? m_world->GetFrameTime() : 0;
    // Besides the height one tile ahead, the last movement's own climb is checked. With a tile of
    // 100, a 20 ms frame and d.Y of 0.1 it comes to 500, too steep for a limit under 100.
    bool const climbs = ahead - here > limit || (frameMs > 0 && d.Y * tile * 1000.0f / static_cast<float>(frameMs) > 5.0f * limit);
    if (!m_motionBlocked && !climbs)
        return true;
    m_crouched = true;
    ResetSlide();
    return false;
}

void Character::ResetSlide()
{
    m_slideRequested = m_sliding = false;
    m_context->StopSound(649, 400);
}

void Character::UpdateStamina(int dt)
{
    bool const mp = m_context->inMatch;
    float const max = SprintStaminaMax();
    if (m_sprintCooldown > 0) {
        m_sprintCooldown -= dt;
        // A cooldown that ends exactly on a frame has run out too.
        if (m_sprintCooldown <= 0) {
            m_sprintCooldown = 0;
            m_sprintStamina = max;
        }
        // Nothing drains or refills during the cooldown; the stamina comes back in full at its
        // end.
        return;
    }
    if (IsSprinting() || m_sliding) {
        // Drains 10 points a second, 15 in a match: 100 points last 10 seconds, or about 6.7.
        m_sprintStamina -= static_cast<float>(dt) * (mp ? 15.0f : 10.0f) / 1000.0f;
        if (m_sprintStamina <= 0.0f) {
            m_context->PlaySound(755, false);
            m_sprintStamina = 0.0f;
            m_sprintCooldown = mp ? 1500 : 3000;
            SwitchSprintMode(false);
            // The two flags are cleared separately because SwitchSprintMode leaves m_autoSprint
            // alone, and either one could start the sprint again.
            m_manualSprint = m_autoSprint = false;
        } else if (m_sprintStamina < 50.0f && (m_sprintMode || m_autoSprint) && !m_context->IsSoundPlaying(756)) {
            m_context->PlaySound(756, true);
        }
    } else if (m_sprintStamina < max) {
        m_sprintStamina = std::min(max, m_sprintStamina + static_cast<float>(dt) * (mp ? 25.0f : 20.0f) / 1000.0f);
    }
}

void Character::UpdateMove(MoveState& state)
{
    // Where to: a last-stand flinch only re-aims at the objective itself.
    if (m_flinchType == FLINCH_LAST_STAND) {
        RefreshObjectivePosition();
        vec3 const d = m_objectivePos - m_position;
        // This yaw fits the forward vector (-sin, cos) used for the player's sprint: a way along
        // +Z gives 0, one along +X gives minus a quarter turn. With no horizontal distance there
        // is no direction, and the old yaw stays.
        if (d.X != 0.0f || d.Z != 0.0f)
            m_objectiveYaw = std::atan2(d.Z, d.X) - 1.5707963f;
    } else {
        RefreshObjectivePositionAndPathfinding(false);
    }
    if (m_activeCommand == 0 && IsObjectiveReached())
        m_activeCommand = -1;
    // Facing while moving: on the run into its cover a soldier looks where it steers, on the
    // way to the alarm along its way; else at its shoot target, else along its way. Command 1
    // leaves the facing alone.
    if (IsHuman() && !IsMain() && !HasFlag(CF_KEEP_STANDING) && !IsInInteractionState() && m_activeCommand != 1) {
        if (GoesToOwnCover()) {
            if (m_turnRate <= 0.0f) {
                vec3 const d = m_steerPoint - m_position;
                m_rotation.Y = std::atan2(d.Z, d.X) - 1.5707963f;
            }
        } else if (m_alarm && m_target == m_alarm)
            m_rotation.Y = m_objectiveYaw;
        else if (m_shootTarget)
            FaceObject(m_shootTarget, 0);
        else if (m_lostEnemy)
            FaceObject(m_lostEnemy, 0);
        else
            m_rotation.Y = m_objectiveYaw;
    }
    // Firing on the move, except on the run into its own cover.
    bool const mayFire = (m_moveShootChance > 0 && m_movementType != 3) || HasFlag(CF_KEEP_STANDING);
    // On the run to its cover a character holds its fire, unless it has CF_KEEP_STANDING and
    // already has a shoot target.
    if (mayFire && (!GoesToOwnCover() || (HasFlag(CF_KEEP_STANDING) && m_shootTarget)))
        UpdateMoveAutoShoot(WorldTimeNow());
    // The way is measured against the body's yaw for a human and turned into a local direction:
    // (0, 0, 1) when the body already faces its way.
    float const delta = GetAngleDeltaRad(IsHuman() ? m_modelYaw : m_rotation.Y, m_objectiveYaw);
    vec3 const local(std::sin(delta), 0.0f, std::cos(delta));
    float const speedPercent = static_cast<float>(state.Data().speed);
    MoveSpeedFactor(delta, speedPercent);
    float animSpeed = 0.0f, forward = 0.0f, side = 0.0f;
    int const anim = state.GetAnimFromDir(local, m_weaponMoveVariant, animSpeed, forward, side);
    // Switching only to a different animation keeps the current one from starting over every
    // frame. The blend time grows with the speed: 200 at 150 percent gives 300.
    if (anim >= 0 && anim != m_currentAnim)
        SwitchAnim(anim, static_cast<int>(static_cast<float>(state.Data().blendTime) * speedPercent / 100.0f));
}

float Character::FollowCrouchDrop() const
{
    CharacterArms const* arms = m_crouched ? CharacterArms::Of(m_fpArms) : nullptr;
    return arms ? arms->CrouchDrop() : 0.0f;
}

void Character::SnapArmsToThis()
{
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->SnapToOwner();
}
