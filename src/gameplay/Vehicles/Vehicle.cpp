/*
 * Turns an objective into throttle, steering, speed and yaw, and derives body tilt, ground slope,
 * sound and explosions from them. While a MoveState runs, SA_OnUpdate calls UpdateDrivingAI and
 * then UpdatePhysics, so the base state update that follows works with the new speed and yaw.
 * Update runs the character's update first and then the remaining steps, which read the speed,
 * position and model yaw. The braking flag ties the two paths together: IsObjectiveReached sets
 * and clears it, the throttle and springs read it, and Update drops it when the objective moves.
 */
#include "Vehicles/Vehicle.h"

#include "Characters/Context/CharacterContext.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "Sound/SoundManager.h"
#include "Characters/Combat/CharacterShot.h"
#include "Vehicles/VehicleOpcodes.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/MoveState.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <algorithm>
#include <cmath>

namespace {

float Sign(float v)
{
    return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f;
}

float Percent(std::int32_t v)
{
    return static_cast<float>(v) / 100.0f;
}

float Degrees(std::int32_t v)
{
    return static_cast<float>(v) * kDegToRad;
}

// The local offset (x, y, z) in the frame turned by yaw.
GameObject::vec3 TurnByYaw(GameObject::vec3 const& v, float yaw)
{
    float const c = std::cos(yaw), s = std::sin(yaw);
    // At yaw 90 degrees (0, 0, 1) becomes (-1, 0, 0), the same heading that IsObjectiveReached
    // measures along.
    return {v.X * c - v.Z * s, v.Y, v.X * s + v.Z * c};
}

// from moved by step toward to, never past it.
float MoveToward(float from, float to, float step)
{
    return std::fabs(to - from) <= step ? to : from + std::copysign(step, to - from);
}

float Horizontal(GameObject::vec3 const& d)
{
    return std::sqrt(d.X * d.X + d.Z * d.Z);
}

} // namespace

void Vehicle::Spring::Update(int ms, bool stopped)
{
    float const s = static_cast<float>(ms) / 1000.0f;
    float const e = target - position;
    // The pull grows with the square of the error, and fabs keeps its sign. With target 1,
    // position 0, stiffness 4, damping 2 and 100 ms, velocity becomes 0.4, damping takes 0.08, and
    // position moves by 0.032.
    velocity += e * stiffness * std::fabs(e) * s;
    float damp = (stopped ? dampingStopped : damping) * s * velocity;
    // Damping can stop the spring but never push it back.
    if (std::fabs(damp) > std::fabs(velocity))
        damp = velocity;
    velocity -= damp;
    position += s * velocity;
    // Hitting a limit also clears the velocity, or the spring would keep pressing against the
    // limit before it could swing back.
    if (position > 1.0f || position < -1.0f) {
        position = std::clamp(position, -1.0f, 1.0f);
        velocity = 0.0f;
    }
}

Vehicle::Vehicle(int type, GameObject* owner, World* world, CharacterContext* context)
    : Character(type, owner, world, context)
{
    // The emitters keep a plain pointer to this vehicle's own m_soundOutput, so it has to live as
    // long as they do.
    if (SoundManager::s_instance)
        for (VehicleSoundEmitter* e : {&m_engineEmitter, &m_speedEmitter, &m_skidEmitter, &m_gunEmitter})
            e->SetOutput(&m_soundOutput);
}

Vehicle::~Vehicle() = default;

void Vehicle::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeVehicle, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new Vehicle(type, parent, world);
    });
}

void Vehicle::Load(Structs::Character const& record)
{
    Character::Load(record);
    if (auto const* vehicle = dynamic_cast<Structs::Vehicle const*>(&record)) {
        LoadVehicle(*vehicle);
        // The model came with the common record, before the vehicle knew its body tilts.
        FindModelNodes();
    }
}

void Vehicle::LoadVehicle(Structs::Vehicle const& r)
{
    std::int32_t const* v = r.values;
    m_accel = Percent(v[0]);
    // Stored negative, as a throttle against the driving direction: 50 becomes -0.5. The second
    // copy lets Respawn undo a change made by SET_BRAKE_PERCENT.
    m_brakeThrottle = m_initialBrakeThrottle = -Percent(v[1]);
    m_hitPitchImpulse = static_cast<float>(v[2]);
    m_hitRollImpulse = static_cast<float>(v[3]);
    m_decel = Percent(v[4]);
    m_engineSound = v[5];
    m_soundRange = v[6];
    m_enginePitchLocked = v[7] != 0;
    m_maxSteer = Degrees(v[8]);
    m_turnSpeedFactor = Percent(v[9]);
    m_engine2Sound = v[10];
    m_reachDistance = static_cast<float>(v[11]);
    m_passDistance = static_cast<float>(v[12]);
    m_drift.damping = m_drift.dampingStopped = Percent(v[13]);
    m_drift.stiffness = static_cast<float>(v[14]);
    m_drift.maxAngle = Degrees(v[15]);
    m_pitchSpring.damping = Percent(v[16]);
    m_pitchSpring.dampingStopped = Percent(v[17]);
    m_pitchSpring.stiffness = static_cast<float>(v[18]);
    m_pitchSpring.maxAngle = Degrees(v[19]);
    m_rollSpring.damping = Percent(v[20]);
    m_rollSpring.dampingStopped = Percent(v[21]);
    m_rollSpring.stiffness = static_cast<float>(v[22]);
    m_rollSpring.maxAngle = Degrees(v[23]);
    m_maxSpeedFactor = Percent(v[24]);
    m_steerReturnRate = Degrees(v[25]);
    m_steerOutRate = Degrees(v[26]);
    // Only the pitch and roll angles count here. Without either, UpdateBody leaves all three
    // springs alone, drift included. Load looks up the model nodes after this because
    // FindModelNodes depends on the flag.
    m_hasBody = v[19] != 0 || v[23] != 0;
}

void Vehicle::UpdateDrivingAI(int ms)
{
    if (m_exploding) {
        m_throttle = m_speed > 0.0f ? -5.0f : 0.0f;
    } else if (m_braking) {
        m_throttle = m_brakeThrottle;
        // Returning here holds the steering angle for as long as the vehicle brakes.
        return;
    } else {
        m_throttle = m_target ? 1.0f : 0.0f;
    }

    float const wanted = GetAngleDeltaRad(m_rotation.Y, m_objectiveYaw);
    float const diff = wanted - m_steer;
    // Steering back toward the centre and steering further out have separate rates. At steer 0.3 a
    // wanted 0.1 gives a negative difference and uses the return rate; a wanted 0.5 uses the out
    // rate.
    bool const towardCentre = m_steer != 0.0f && (diff > 0.0f) != (m_steer > 0.0f);
    float const rate = towardCentre ? m_steerReturnRate : m_steerOutRate;
    m_steer = MoveToward(m_steer, wanted, static_cast<float>(ms) / 1000.0f * rate);

    // With a maximum of 30 degrees the hard turn begins above 6. The test for a positive maximum
    // also protects the division by m_maxSteer in UpdatePhysics.
    m_hardTurn = !m_braking && m_turnSpeedFactor > 0.0f && BaseSpeed() > 0.0f && m_maxSteer > 0.0f &&
                 std::fabs(m_steer) > 0.2f * m_maxSteer;
    // A negative maximum is treated as 0, because std::clamp needs its lower bound not to exceed
    // the upper one.
    m_steer = std::clamp(m_steer, -std::max(m_maxSteer, 0.0f), std::max(m_maxSteer, 0.0f));
}

void Vehicle::UpdatePhysics(int ms)
{
    float const s = static_cast<float>(ms) / 1000.0f;
    float const base = BaseSpeed();
    float const top = TopSpeed();
    float acceleration = 0.0f, floor = 0.0f, cap = top;
    // SET_SPEED_PERCENT can put the speed above the top. With a positive throttle it then falls at
    // the deceleration rate, and the floor stops it exactly at the top speed.
    if (top > 0.0f && m_speed > top) {
        acceleration = -m_decel * m_throttle;
        floor = top;
        cap = m_speed;
    } else if (m_hardTurn) {
        // The deceleration scales with how far the wheels are turned: half of the maximum steering
        // gives half the rate. A factor of 0.5 and a base speed of 0.4 let the speed drop no lower
        // than 0.2.
        floor = m_turnSpeedFactor * base;
        acceleration = -m_decel * std::fabs(m_steer) / m_maxSteer * m_throttle;
    } else {
        // The brake throttle is not scaled by m_accel, so a brake throttle of -0.5 takes 0.5 off
        // the speed per second.
        acceleration = m_braking ? m_throttle : m_throttle * m_accel;
    }
    // The sign makes a positive throttle push in the driving direction, whichever way that is. A
    // base speed of 0 gives no acceleration at all.
    float speed = m_speed + Sign(base) * acceleration * s;
    if (base >= 0.0f) {
        if (speed > cap)
            speed = cap;
        else if (speed < floor)
            speed = floor;
    } else {
        // A backward vehicle has a negative top speed, so its range runs from cap up to 0.
        if (speed > 0.0f)
            speed = 0.0f;
        else if (speed < cap)
            speed = cap;
    }
    m_speed = speed;
    // The turn scales with speed, so a standing vehicle keeps its heading. Steer 0.2 at speed 0.5
    // over 100 ms turns it by 0.04 radians.
    m_rotation.Y += m_steer * 4.0f * m_speed * s;
}

bool Vehicle::AtLastObjective() const
{
    // With three targets index 2 is the last. A list that wraps has no last point unless it is
    // empty.
    return m_targetCount == 0 || (!m_targetListWraps && m_targetIndex >= m_targetCount - 1);
}

bool Vehicle::IsObjectiveReached() const
{
    // Although const, this method drives the stop across several calls through mutable members:
    // one call starts the braking, and later ones answer false until the speed is exactly 0, which
    // the clamp in UpdatePhysics makes reachable.
    if (m_braking) {
        if (m_speed != 0.0f)
            return false;
        m_braking = false;
        return true;
    }
    vec3 const d = m_objectivePos - m_position;
    float const distance = Horizontal(d);
    // A reach distance of 0 turns this test off and leaves only the pass test. Both ignore height.
    bool reached = m_reachDistance > 0.0f && distance <= m_reachDistance;
    if (!reached && distance <= m_passDistance) {
        // Behind: more than 90 degrees off the heading (turned round for a backward vehicle).
        float const yaw = m_rotation.Y;
        float const ahead = -std::sin(yaw) * d.X + std::cos(yaw) * d.Z;
        reached = (BaseSpeed() < 0.0f ? -ahead : ahead) < 0.0f;
    }
    // With no brake throttle the last objective counts as reached at once, without a stop.
    if (reached && m_brakeThrottle < 0.0f && AtLastObjective()) {
        m_braking = true;
        m_brakeObjective = m_objectivePos;
        return false;
    }
    return reached;
}

void Vehicle::SA_OnUpdate(StateAutomat::State& state, int dt)
{
    // Taken before the base update moves the vehicle; the height step and the actual speed both
    // measure from it.
    vec3 const previous = m_position;
    auto* move = dynamic_cast<MoveState*>(&state);
    if (move) {
        m_driving = true;
        RefreshObjectivePosition();
        RefreshPathFinding();
        UpdateDrivingAI(dt);
        UpdatePhysics(dt);
        // The animation direction follows the drawn body, steering less drift. A backward vehicle
        // uses straight ahead.
        float const b = BaseSpeed() < 0.0f ? 0.0f : m_steer - m_drift.Angle();
        float animSpeed = 0.0f, forward = 0.0f, side = 0.0f;
        int const anim = move->GetAnimFromDir(vec3(std::sin(b), 0.0f, std::cos(b)), false, animSpeed, forward, side);
        float const speedPercent = static_cast<float>(move->Data().speed);
        // A negative result keeps the current animation. The blend time scales with the state's
        // speed percentage: 200 at 50 percent gives 100.
        if (anim >= 0 && anim != m_currentAnim)
            SwitchAnim(anim, static_cast<int>(static_cast<float>(move->Data().blendTime) * speedPercent / 100.0f));
        m_animSpeed = HasFlag(kAnimAtFullSpeed) ? 1.0f : m_speed;
    } else {
        m_driving = false;
        // A state that brings its own animation halts the vehicle; other states leave its speed as
        // it was.
        if (auto const* own = dynamic_cast<GameObjectState const*>(&state); own && own->HasAnim())
            m_throttle = m_speed = 0.0f;
    }
    GameObject::SA_OnUpdate(state, dt);
    // Without floor following the height moves toward the objective's as the distance shrinks.
    if (move && !(m_flags & SNAP_TO_FLOOR)) {
        // Height changes by the share of the horizontal way covered this frame. With the objective
        // 10 away and 4 higher, a move of 2.5 raises the vehicle by 1. The threshold avoids
        // dividing by almost nothing.
        float const toObjective = Horizontal(m_objectivePos - previous);
        if (toObjective > 0.01f)
            m_position.Y += (m_objectivePos.Y - previous.Y) * (Horizontal(m_position - previous) / toObjective);
    }
    // Measured from the distance really moved, so it can differ from m_speed. UpdateSound works
    // with this value.
    m_actualSpeed = dt > 0 ? (m_position - previous).getLength() / static_cast<float>(dt) : 0.0f;
}

void Vehicle::Update(int ms)
{
    Character::Update(ms);
    UpdateAutoFire(ms);
    // A changed objective cancels the stop so that the vehicle drives on. This comes before
    // UpdateBody, which picks the spring damping by this flag.
    if (m_braking && !(m_objectivePos == m_brakeObjective))
        m_braking = false;
    UpdateBody(ms);
    UpdateTerrain();
    UpdateExplosion(ms);
    if (GetHealthPoints() <= 0.0f && m_soundEnabled)
        StopSound();
    UpdateSound(ms);
}

void Vehicle::UpdateAutoFire(int ms)
{
    if (m_autoFireInterval <= 0)
        return;
    m_autoFireTimer += ms;
    // The timer must exceed the interval and restarts from 0 without carrying a remainder. At 100
    // ms and frames of 50 ms, every third frame gets past this line.
    if (m_autoFireTimer <= m_autoFireInterval)
        return;
    m_autoFireTimer = 0;
    SelectEnemy();
    if (GetShootingTarget() && IsInVisibles(GetShootingTarget())) {
        StartAction_Shoot();
        CharacterShot(*this).PerformAction_Shoot();
    } else {
        StopShootSound();
        EndAction_Shoot();
    }
}

void Vehicle::UpdateBody(int ms)
{
    float const s = static_cast<float>(ms) / 1000.0f;
    // The positive frame time protects the divisions by s below.
    if (m_hasBody && m_hasBodyNode && s > 0.0f) {
        if (ShouldFlinch() && GetLastAttacker()) {
            // The push runs from the attacker to the vehicle and is turned into the model's frame:
            // u sideways, v along its heading. Only its direction counts. An attacker straight
            // ahead gives v = -1 and a positive pitch impulse; one at the same horizontal spot
            // gives none.
            vec3 const d = m_position - GetLastAttacker()->GetPosition();
            float const c = std::cos(m_modelYaw), sn = std::sin(m_modelYaw);
            float u = d.X * c + d.Z * sn, v = -d.X * sn + d.Z * c;
            float const length = std::sqrt(u * u + v * v);
            if (length > 0.0f)
                u /= length, v /= length;
            m_pitchSpring.Impulse(-v * m_hitPitchImpulse);
            m_rollSpring.Impulse(u * m_hitRollImpulse);
            // Ends the flinch so that one hit does not kick the springs again in the next frame.
            StopFlinch();
        }
        float const turnRate = GetAngleDeltaRad(m_previousYaw, m_modelYaw) / s;
        // Acceleration per second, projected on the model's heading. Going from speed 0.10 to 0.15
        // in 50 ms already gives the full target of 1.
        m_pitchSpring.target =
            std::clamp((m_speed - m_previousSpeed) / s * std::cos(m_rotation.Y - m_modelYaw), -1.0f, 1.0f);
        m_rollSpring.target = std::clamp(turnRate, -1.0f, 1.0f);
        m_drift.target = std::clamp(turnRate * turnRate * m_speed, -1.0f, 1.0f);
        bool const stopped = m_braking || m_speed == 0.0f;
        m_pitchSpring.Update(ms, stopped);
        m_rollSpring.Update(ms, stopped);
        m_drift.Update(ms, stopped);
        m_bodyRotation = vec3(-m_pitchSpring.Angle(), 0.0f, -m_rollSpring.Angle());
    }
    // Stored even when the springs did not run, or their first update would see a large jump from
    // old values.
    m_previousSpeed = m_speed;
    m_previousYaw = m_modelYaw;
}

void Vehicle::UpdateTerrain()
{
    if (!(m_flags & SNAP_TO_FLOOR) || !m_hasWheels || !IsStandingOnFloor())
        return;
    // Samples the floor at the middle between the wheel dummies, starting 200 above the floor
    // under the vehicle. Without a hit at a positive distance the last tilt stays.
    vec3 probe = m_position + TurnByYaw((m_wheelA + m_wheelB) * 0.5f, m_rotation.Y);
    probe.Y = m_floor.m_position.Y + 200.0f;
    CollisionResult const hit = CollideSafeFloor(probe, nullptr, -1, false);
    if (hit.m_distance <= 0.0f)
        return;
    float const g = std::atan2(hit.m_position.Y - m_floor.m_position.Y, Horizontal(hit.m_position - m_floor.m_position));
    // The slope is shared between the axes by heading: at yaw 0 all of it goes into X, at 90
    // degrees all into Z.
    m_rotation.X = g * std::cos(m_rotation.Y);
    m_rotation.Z = g * std::sin(m_rotation.Y);
}

void Vehicle::UpdateExplosion(int ms)
{
    if (!m_exploding)
        return;
    // The timer starts at 0, so the first blast comes at once and others follow about every 400 ms
    // until Respawn clears m_exploding. When no blast object is available, that turn is skipped,
    // not retried in the next frame.
    if (m_explosionTimer < 1) {
        if (GameObject* blast = m_world ? m_world->GetAvailableObject(kExplosionMetatype) : nullptr) {
            float const a = static_cast<float>(m_context->Rand() % 25);
            float const b = static_cast<float>(m_context->Rand() % 150);
            float const c = static_cast<float>(m_context->Rand() % 500);
            blast->SetPosition(m_position + TurnByYaw(vec3(a, b, c), m_rotation.Y));
            blast->SetRotation(m_rotation);
            blast->Respawn();
        }
        m_explosionTimer = kExplosionIntervalMs;
    }
    m_explosionTimer -= ms;
}

bool Vehicle::IsShooting() const
{
    if (CurrentAction() == ACTION_SHOOT)
        return true;
    // A remote copy shoots when its match state says so.
    std::uint8_t const* state = GetSyncStateMP();
    // The shift binds before the mask, so this reads bits 2 to 4 of the byte: 0x10 gives 4.
    return IsRemoteCopy() && state && (state[6] >> 2 & 7) == 4;
}

void Vehicle::UpdateSound(int ms)
{
    float const top = TopSpeed();
    float const ratio = top != 0.0f ? m_actualSpeed / top : 0.0f;
    float const b = m_steer * m_actualSpeed;

    if (m_engineSound != -1) {
        if (m_soundEnabled) {
            // Looks only every 100 ms whether the engine loop still runs, and starts it again if
            // not.
            m_engineRestartTimer -= ms;
            if (m_engineRestartTimer <= 0) {
                m_engineRestartTimer = 100;
                if (!m_engineEmitter.IsPlaying()) {
                    m_enginePitch = 1.0f;
                    m_engineEmitter.SetPitch(1.0f);
                    m_engineEmitter.Play(m_engineSound, true, 1.0f, 2000, static_cast<float>(m_soundRange));
                }
            }
            // At a speed ratio of 0.8 and b = 0.1 the wanted pitch is 1.6: speed raises it and
            // turning lowers it. The pitch moves there by at most 1 per second.
            float const wanted = std::clamp(ratio + 1.0f - std::fabs(2.0f * b), 1.0f, 2.0f);
            m_enginePitch = MoveToward(m_enginePitch, wanted, 0.001f * static_cast<float>(ms));
            // A locked pitch is still tracked, so unlocking continues from the current value.
            if (!m_enginePitchLocked)
                m_engineEmitter.SetPitch(m_enginePitch);
            m_engineEmitter.SetPosition(m_position);
        } else {
            StopSound();
        }
    }

    if (m_engine2Sound != -1 && m_soundEnabled) {
        // Each call takes one fifteenth of the new level, so the smoothing follows the number of
        // frames, not the time passed.
        float const level = (std::clamp(2.0f * ratio, 0.0f, 1.0f) + 14.0f * m_engine2Smooth) / 15.0f;
        m_engine2Smooth = level;
        // Small changes are not sent on. Above 0.9 the gain snaps to 1, as it could otherwise rest
        // just short of full.
        if (std::fabs(level - m_engine2Gain) > 0.1f) {
            m_engine2Gain = level > 0.9f ? 1.0f : level;
            m_speedEmitter.SetGain(m_engine2Gain, 100);
        }
        if (!m_speedEmitter.IsPlaying())
            m_speedEmitter.Play(m_engine2Sound, true, m_engine2Gain, 0, static_cast<float>(m_soundRange));
        m_speedEmitter.SetPosition(m_position);
    }

    if (HasFlag(kSkids) && m_soundEnabled) {
        // The skid is not looped, so a new one can start only after the last has ended. Steer 0.5
        // at speed 0.4 gives 0.2, enough to start it.
        if (m_skidEmitter.IsPlaying())
            m_skidEmitter.SetPosition(m_position);
        else if (std::fabs(b) > 0.15f)
            m_skidEmitter.Play(kSkidSound, false, 1.0f, 0, static_cast<float>(m_soundRange));
    }

    if (m_metatype == kArmedMetatype && IsShooting() && m_soundEnabled) {
        if (!m_gunEmitter.IsPlaying())
            m_gunEmitter.Play(kGunSound, true, 0.5f, 0, 250.0f);
        m_gunEmitter.SetPosition(m_position * 0.01f);
    }
}

void Vehicle::StopSound()
{
    // Sound stays off until ENABLE_SOUND or Respawn. The engine fades over two seconds and the
    // speed sound ends without a fade, while a skid runs out by itself.
    m_soundEnabled = false;
    if (m_engineEmitter.IsPlaying())
        m_engineEmitter.Stop(2000);
    if (m_speedEmitter.IsPlaying())
        m_speedEmitter.Stop(0);
    if (m_metatype == kArmedMetatype)
        StopShootSound();
}

void Vehicle::StopShootSound()
{
    if (m_gunEmitter.IsPlaying())
        m_gunEmitter.Stop(0);
}

void Vehicle::StopAndExplode()
{
    // Only sets state: UpdateDrivingAI reverses the throttle while the speed is positive,
    // UpdateExplosion places the blasts, and UpdateSound silences a vehicle that has an engine
    // sound.
    m_exploding = true;
    m_explosionTimer = 0;
    m_soundEnabled = false;
}

void Vehicle::Respawn()
{
    m_exploding = false;
    m_braking = false;
    m_explosionTimer = 0;
    m_engineRestartTimer = 0;
    m_driving = false;
    m_speed = m_throttle = m_steer = 0.0f;
    m_soundEnabled = true;
    // Scripts may have changed the brake and started automatic fire in the last life; both go back
    // to their starting values.
    m_brakeThrottle = m_initialBrakeThrottle;
    m_autoFireInterval = -1;
    m_autoFireTimer = 0;
    if (m_hasBody) {
        m_pitchSpring.Reset();
        m_rollSpring.Reset();
        m_drift.Reset();
    }
    Character::Respawn();
}

void Vehicle::Unspawn(bool alsoOwned)
{
    StopSound();
    Character::Unspawn(alsoOwned);
}

void Vehicle::On3dObjectChanged()
{
    Character::On3dObjectChanged();
    // Node indexes belong to one model, so a new model needs a new search before
    // Synchronize3dObject turns the body node.
    FindModelNodes();
}

void Vehicle::FindModelNodes()
{
    LevelSceneObject const* model = Get3DObject();
    m_bodyNode = m_hasBody && model ? model->FindNode("DummyBody") : -1;
    // An index at or below the root counts as not found, so the whole model is never tilted in
    // place of the body.
    m_hasBodyNode = m_bodyNode > LevelSceneObject::kRootNode;
    int const wheelA = model ? model->FindNode("Dummy_Wheel_FP") : -1;
    int const wheelB = model ? model->FindNode("Dummy_Wheel_FD") : -1;
    m_hasWheels = wheelA > LevelSceneObject::kRootNode && wheelB > LevelSceneObject::kRootNode;
    if (m_hasWheels) {
        m_wheelA = model->GetNodeRelative(wheelA).getTranslation();
        m_wheelB = model->GetNodeRelative(wheelB).getTranslation();
    }
}

void Vehicle::Synchronize3dObject()
{
    // The drawn body swings by the drift angle about the middle of its front wheels.
    vec3 const position = m_position, rotation = m_rotation;
    float const d = m_drift.Angle();
    if (m_hasWheels) {
        vec3 const c = (m_wheelA + m_wheelB) * 0.5f;
        m_position += c - TurnByYaw(c, d);
    }
    m_rotation.Y += d;
    Character::Synchronize3dObject();
    // The drift exists only in the drawn model. Left in m_position and m_rotation, it would add up
    // frame after frame and disturb the driving.
    m_position = position;
    m_rotation = rotation;
    if (LevelSceneObject* model = m_hasBodyNode ? Get3DObject() : nullptr)
        model->SetNodeTurn(m_bodyNode, lumora::core::quaternion(m_bodyRotation.X, 0.0f, m_bodyRotation.Z));
}

int Vehicle::ProcessScriptInstruction(int opcode, int arg)
{
    switch (opcode) {
    case VehicleOp::ENABLE_SOUND: m_soundEnabled = true; return 0;
    case VehicleOp::STOP_SOUND: StopSound(); return 0;
    case VehicleOp::STOP_SHOOT_SOUND: StopShootSound(); return 0;
    case VehicleOp::START_AUTO_FIRE:
        m_autoFireInterval = 100;
        m_autoFireTimer = 0;
        return 0;
    case VehicleOp::LOCK_ENGINE_PITCH: m_enginePitchLocked = arg != 0; return 0;
    // Takes effect at once and may exceed 100: 150 gives one and a half times the top speed, which
    // UpdatePhysics then works down.
    case VehicleOp::SET_SPEED_PERCENT: m_speed = Percent(arg) * TopSpeed(); return 0;
    case VehicleOp::SET_BRAKE_PERCENT: m_brakeThrottle = -Percent(arg); return 0;
    default: return Character::ProcessScriptInstruction(opcode, arg);
    }
}
