/*
 * Computes the small rotations, spine offsets and field-of-view changes laid over the first-person
 * camera, from clocks and amounts kept between frames. Start and Stop calls set an effect's clock,
 * speed or starting amount; the matching Update call advances it by the frame's milliseconds and
 * hands back that frame's result. No scene node is touched here, so the caller has to compose and
 * apply what it gets. The effects keep separate fields, and StopAllCameraShake is where shake,
 * bounce and damping meet. Call an Update once per frame, since a second call moves its clock
 * twice.
 */
#include "Arms/CameraEffects.h"

#include "Characters/Context/CharacterContext.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kRadToDeg = 180.0f / kPi;

// Duration (ms) and amplitude (tenths of a degree per unit of intensity) by shake type; type 0
// is also scaled by the rig's hit-shake scale.
struct ShakeKind {
    int duration;
    float amplitude;
};
constexpr ShakeKind kShakes[] = {{300, 100.0f}, {30, 150.0f},  {500, 300.0f}, {400, 185.0f}, {100, 150.0f},
                                 {300, 85.0f},  {75, 16.0f},   {3000, 12.0f}, {3000, 3.0f},  {1500, 18.0f}};

float Wrap(float angle)
{
    return GetAngleDeltaRad(0.0f, angle);
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Kick speed within the bounds for r in [-1, 1): the sign of r picks the direction.
float KickSpeed(float min, float max, float r)
{
    // With bounds 2 and 5, r = 0.5 gives 2 + 1.5 = 3.5 and r = -0.5 gives -2 - 1.5 = -3.5, so the
    // speed never falls between -min and min.
    return (r < 0.0f ? -min : min) + (max - min) * r;
}

} // namespace

// ---- shakes ----

bool CameraEffects::Shake(int type, float intensity, Sight const& sight, int worldTime)
{
    if (IsShaking())
        return false;
    int duration = 0;
    float amplitude = 0.0f;
    if (type >= 0 && type < static_cast<int>(std::size(kShakes))) {
        duration = kShakes[type].duration;
        amplitude = intensity * kShakes[type].amplitude * (type == 0 ? m_hitShakeScale : 1.0f);
    }
    // In iron sight a type 0 shake of intensity 1 at scale 1 goes from 300 ms and 100 to 450 ms
    // and 35, before the weapon's own factor.
    if (sight.ironSight) {
        duration = static_cast<int>(static_cast<float>(duration) * 1.5f);
        amplitude *= 0.35f;
        if (sight.hasWeapon)
            amplitude *= sight.weaponShakeScale;
    }
    m_shakeType = type;
    m_shakeDuration = duration;
    m_shakeRemaining = duration;
    m_shakeAmplitude = amplitude;
    m_shakeStart = worldTime;
    m_shakeDirectional = false;
    m_shakeDirection = 0.0f;
    return true;
}

bool CameraEffects::Shake(int type, float intensity, float directionDeg, Sight const& sight, int worldTime)
{
    // The plain shake runs first because it clears the direction; setting the direction before it
    // would lose it.
    if (!Shake(type, intensity, sight, worldTime))
        return false;
    m_shakeDirectional = true;
    m_shakeDirection = directionDeg;
    return true;
}

CameraEffects::quat CameraEffects::UpdateShake(int ms)
{
    if (m_shakeRemaining <= 0) {
        m_shakeType = -1;
        return {};
    }
    m_shakeRemaining -= ms;
    if (m_shakeRemaining <= 0 || m_shakeDuration <= 0)
        return {};
    float const r = static_cast<float>(m_shakeRemaining) / static_cast<float>(m_shakeDuration);
    float const a = r * m_shakeAmplitude * 0.1f * kDegToRad;
    if (m_shakeDirectional) {
        // Rises over the first quarter, then dies away.
        float const envelope = r > 0.75f ? 2.0f * r - 1.0f : r / 0.75f * 0.5f;
        // The envelope falls from 1 at the start to 0.5 at r = 0.75 and to 0 at the end, so the
        // sine is zero at both ends and full a quarter of the way in. The view neither jumps at
        // the start nor at the stop.
        float const k = a * std::sin(kPi * envelope);
        // The quarter turn makes direction 0 a pure pitch of -k. Direction 90 gives a yaw of -k,
        // and the side test below then adds a roll of k.
        float const theta = (m_shakeDirection + 90.0f) * kDegToRad;
        float roll = 0.0f;
        float const d = m_shakeDirection;
        if ((d > 45.0f && d < 135.0f) || (d > 225.0f && d < 315.0f))
            roll = k * std::sin(d * kDegToRad);
        return quat(-k * std::sin(theta), k * std::cos(theta), roll);
    }
    // Seconds since the start, negated. Both sines begin near zero, so the shake starts from rest,
    // and the roll swings three times as fast as the yaw while r fades both.
    float const e = static_cast<float>(m_shakeRemaining - m_shakeDuration) / 1000.0f;
    return quat(0.0f, a * std::sin(16.0f * e), a * std::sin(48.0f * e));
}

// ---- shooting damping ----

void CameraEffects::StartShootingDamping(float yawMin, float yawMax, float tiltMin, float tiltMax, int time)
{
    m_dampYawMin = std::fabs(yawMin) / 10000.0f;
    m_dampYawMax = std::fabs(yawMax) / 10000.0f;
    m_dampTiltMin = std::fabs(tiltMin) / 10000.0f;
    m_dampTiltMax = std::fabs(tiltMax) / 10000.0f;
    m_dampTime = static_cast<float>(time) * 0.5f;
    m_dampActive = true;
}

void CameraEffects::StopShootingDamping()
{
    if (!m_dampActive)
        return;
    // UpdateShootingDamping reads a zero yaw minimum as the order to bring the view back, so
    // clearing the bounds starts the return while the speeds are kept to drive it.
    m_dampYawMin = m_dampYawMax = m_dampTiltMin = m_dampTiltMax = 0.0f;
    // Drifting away from the rest: turn round so the view comes back.
    if (Sign(m_dampYaw) == Sign(m_dampYawSpeed)) {
        m_dampYawSpeed = -m_dampYawSpeed;
        m_dampTiltSpeed = -m_dampTiltSpeed;
    }
    m_dampActive = false;
}

CameraEffects::quat CameraEffects::UpdateShootingDamping(int ms)
{
    float const t = static_cast<float>(ms);
    if (m_dampYawMin == 0.0f) {
        if (m_dampYaw == 0.0f)
            return {};
        // A step longer than the way left would swing past the rest, so it snaps to zero instead.
        // Clearing the accelerations makes the next burst draw a fresh kick.
        if (std::fabs(t * m_dampYawSpeed) > std::fabs(m_dampYaw)) {
            m_dampYaw = m_dampTilt = 0.0f;
            m_dampTiltAccel = m_dampYawAccel = 0.0f;
            return {};
        }
        m_dampYaw += t * m_dampYawSpeed;
        m_dampTilt += t * m_dampTiltSpeed;
    } else if (m_dampActive) {
        // Zero yaw acceleration means no kick is running. Yaw and tilt share one r, so they take
        // the same sign and the same place between their bounds.
        if (m_dampYawAccel == 0.0f) {
            m_dampYawSpeed = m_dampTiltSpeed = 0.0f;
            float const r = static_cast<float>(m_random->Rand() % 100 - 50) / 50.0f;
            // A zero kick time would make the deceleration infinite: such a kick never slows.
            float const time = m_dampTime > 0.0f ? m_dampTime : 1.0f;
            if (m_dampYawMin != 0.0f && m_dampYawMax != 0.0f) {
                m_dampYawSpeed = KickSpeed(m_dampYawMin, m_dampYawMax, r);
                // The speed reaches zero after half the kick time and then reverses. A kick of
                // 0.01 degrees per ms with a kick time of 100 turns at 50 ms, about 0.25 degrees
                // out, and is back near 100 ms.
                m_dampYawAccel = -m_dampYawSpeed / time;
            }
            if (m_dampTiltMin != 0.0f && m_dampTiltMax != 0.0f) {
                m_dampTiltSpeed = KickSpeed(m_dampTiltMin, m_dampTiltMax, r);
                m_dampTiltAccel = -m_dampTiltSpeed / time;
            }
            m_dampTiltDirection = static_cast<float>(m_random->Rand() % 360) * kDegToRad;
        }
        m_dampYaw += t * m_dampYawSpeed;
        m_dampYawSpeed += t * m_dampYawAccel;
        m_dampTilt += t * m_dampTiltSpeed;
        m_dampTiltSpeed += t * m_dampTiltAccel;
        // Back past the rest on the other side: the next frame draws a new kick.
        if (Sign(m_dampYawSpeed) == Sign(m_dampYawAccel) && Sign(m_dampYawAccel) == Sign(m_dampYaw))
            m_dampYawAccel = m_dampTiltAccel = 0.0f;
    }
    float const tilt = m_dampTilt * kDegToRad;
    return quat(tilt * std::sin(m_dampTiltDirection), m_dampYaw * kDegToRad, tilt * std::cos(m_dampTiltDirection));
}

// ---- landing bounce ----

void CameraEffects::StartJumpDownBounce()
{
    m_bounceAmount = 0.0f;
    m_bounceTimer = 0;
}

void CameraEffects::StopJumpDownBounce()
{
    m_bounceStart = m_bounceAmount;
    m_bounceTimer = kBounceTime;
}

float CameraEffects::UpdateJumpDownBounce(int ms, bool inAir)
{
    if (inAir) {
        // The first 0.03 of the build-up is not shown, so a very short fall does not tilt the
        // view. The amount grows by a fixed step per call, not per millisecond, and stops growing
        // once it reaches 0.1.
        float const angle = m_bounceAmount > 0.03f ? m_bounceAmount - 0.03f : 0.0f;
        if (m_bounceAmount < 0.1f)
            m_bounceAmount += 0.0035f;
        return angle;
    }
    if (m_bounceTimer <= 0) {
        m_bounceAmount = 0.0f;
        return 0.0f;
    }
    float const timer = static_cast<float>(m_bounceTimer);
    float angle = 0.0f;
    // The first 250 ms swing from -start to +start. The remaining 750 ms swing back from +start
    // while the amount shrinks with the clock, so the two parts meet at 750 without a jump.
    if (m_bounceTimer >= 750) {
        angle = -m_bounceStart * std::cos(kPi * (1000.0f - timer) / 250.0f);
    } else {
        angle = -m_bounceAmount * std::cos(kPi * timer / 750.0f);
        m_bounceAmount = m_bounceStart * timer / 750.0f;
    }
    m_bounceTimer -= ms;
    return angle;
}

// ---- sprint field of view ----

void CameraEffects::StartSprintFOV(float presentFov, bool inMatch, bool ironSightToggling)
{
    if (inMatch || ironSightToggling || m_sprintFovActive)
        return;
    m_sprintFovActive = true;
    if (m_sprintFovTimer >= 1 && m_sprintFovTimer <= kSprintFovReturn && m_sprintFovBase > 0.0f) {
        // Still returning: widen again at once from the share already reached (the view is
        // already partly wide, a delay would hold it and then drop it to the base).
        int const share = m_sprintFovTimer;  // of 100
        // With 40 of 100 still wide this gives 600, which UpdateSprintFOV turns into 1 - 0.6 =
        // 0.4, the same share. The old base is kept because the present view is already partly
        // widened.
        m_sprintFovTimer = (kSprintFovReturn - share) * kSprintFovTime / kSprintFovReturn;
        return;
    }
    m_sprintFovBase = presentFov;
    m_sprintFovTimer = kSprintFovTime + kSprintFovDelay;
}

void CameraEffects::StopSprintFOV()
{
    if (!m_sprintFovActive || m_sprintFovBase <= 0.0f)
        return;
    m_sprintFovActive = false;
    if (m_sprintFovTimer >= kSprintFovTime) {
        // Stopped within the delay: the view never widened.
        m_sprintFovTimer = 0;
        return;
    }
    // Return from the share reached over at most 100 ms.
    int const clock = std::max(m_sprintFovTimer, 0);
    m_sprintFovTimer = (kSprintFovTime - clock) * kSprintFovReturn / kSprintFovTime;
}

bool CameraEffects::UpdateSprintFOV(int ms, float& fov)
{
    if (m_sprintFovTimer <= 0 || m_sprintFovBase <= 0.0f)
        return false;
    // Clamping at zero lets the last step land exactly on the sprint view or on the base; later
    // calls return false and leave the camera's view alone.
    m_sprintFovTimer = std::max(m_sprintFovTimer - ms, 0);
    float const clock = static_cast<float>(m_sprintFovTimer);
    if (m_sprintFovActive) {
        if (m_sprintFovTimer >= kSprintFovTime)
            return false;
        fov = m_sprintFovBase + (1.0f - clock / 1000.0f) * (kSprintFov - m_sprintFovBase);
    } else {
        fov = m_sprintFovBase + clock * (kSprintFov - m_sprintFovBase) / 100.0f;
    }
    return true;
}

void CameraEffects::ResetSprintFOV()
{
    m_sprintFovActive = false;
    m_sprintFovTimer = -1;
    m_sprintFovBase = -1.0f;
}

// ---- crouch and spine ----

void CameraEffects::UpdateCrouchOffset(int ms, bool sliding, bool crouched, bool sprinting)
{
    if (sliding) {
        m_crouchOffset = 0;
        return;
    }
    // Integer arithmetic: 16 ms gives 4 units, so the full 50 take about 200 ms, and a frame under
    // 4 ms gives none.
    int const step = ms * 50 / 200;
    if (crouched && !sprinting)
        m_crouchOffset = std::max(m_crouchOffset - step, kCrouchDepth);
    else
        m_crouchOffset = std::min(m_crouchOffset + step, 0);
}

CameraEffects::SpineOffset CameraEffects::UpdateSpine(int ms, SpineInput const& in)
{
    float const p = in.sway;
    // At sway 1 a frame of 33.3 ms closes half the gap to the target. The cap at 1 keeps a long
    // frame from overshooting it.
    float const f = std::min(1.0f, static_cast<float>(ms) / 33.333332f * 0.5f * p);
    m_swayYaw += (-0.3f * Wrap(in.yawChange) - m_swayYaw) * f;
    m_swayPitch += (-0.3f * in.pitchChange - m_swayPitch) * f;

    SpineOffset out;
    lumora::core::vector2df const reticle = in.ironSight ? lumora::core::vector2df(0, 0) : in.reticle;
    out.yawTurn = reticle.X * 3e-4f * p;
    out.pitchTurn = reticle.Y * -3e-4f * p;
    if (!in.sniperInIronSight) {
        out.yawTurn += m_swayYaw;
        out.pitchTurn += m_swayPitch;
    }

    float share = in.ironSight ? 0.0f : 1.0f;
    if (in.toggling) {
        // While toggling, progress 0.25 gives a share of 0.25 with ironSight set and 0.75 without
        // it, so the crouch offset fades instead of jumping. Without a usable progress the second
        // flag picks one end.
        if (in.toggleProgress >= 0.0f)
            share = in.ironSight ? in.toggleProgress : 1.0f - in.toggleProgress;
        else if (in.toggleSecondFlag)
            share = in.ironSight ? 0.0f : 1.0f;
        else
            share = in.ironSight ? 1.0f : 0.0f;
    }
    float const c = static_cast<float>(m_crouchOffset) / static_cast<float>(kCrouchDepth) * share;
    out.move = vec3(c, 3.0f * c, 0.0f);
    return out;
}

// ---- recoil angle ----

float CameraEffects::ComputeElevationAngle(quat const& q)
{
    // The forward axis (0, 0, 1) turned by q.
    float const fx = 2.0f * (q.X * q.Z + q.W * q.Y);
    float const fy = 2.0f * (q.Y * q.Z - q.W * q.X);
    float const fz = 1.0f - 2.0f * (q.X * q.X + q.Y * q.Y);
    return -std::atan2(fy, std::sqrt(fx * fx + fz * fz));
}

float CameraEffects::GetCameraRecoil(float elevation) const
{
    return GetAngleDeltaRad(m_cameraRecoilBase, elevation);
}

// ---- rotation check ----

void CameraEffects::RotationCheck(bool on, float pitch, float yaw)
{
    m_rotationCheckOn = on;
    m_totalXRotation = m_totalYRotation = 0.0f;
    m_rotationCheckStartPitch = pitch;
    m_rotationCheckStartYaw = yaw;
}

void CameraEffects::UpdateRotationCheck(float pitch, float yaw)
{
    if (!m_rotationCheckOn)
        return;
    // Each total is the turn from the start, unwrapped across -pi..pi.
    m_totalYRotation = Wrap(m_rotationCheckStartYaw - yaw - m_totalYRotation) + m_totalYRotation;
    // The new angle is compared with the running total, so turns beyond a half circle keep adding
    // up. This holds while the view turns less than half a circle between two calls.
    m_totalXRotation = Wrap(m_rotationCheckStartPitch - pitch - m_totalXRotation) + m_totalXRotation;
}

int CameraEffects::GetTotalXRotation() const
{
    return static_cast<int>(m_totalXRotation * kRadToDeg);
}

int CameraEffects::GetTotalYRotation() const
{
    return static_cast<int>(m_totalYRotation * kRadToDeg);
}

void CameraEffects::StopAllCameraShake()
{
    m_shakeRemaining = 0;
    m_shakeType = -1;
    m_bounceTimer = 0;
    StopShootingDamping();
    // UpdateShootingDamping returns no rotation once the yaw is zero and the minimum is cleared.
    // This also ends a return already under way, for which StopShootingDamping does nothing.
    m_dampYaw = 0.0f;
}
