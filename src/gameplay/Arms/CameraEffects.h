#pragma once
// The short-lived effects the first-person rig lays over its camera: shakes from hits and
// explosions, the drift of a burst (shooting damping), the bounce after a jump down, the wider
// view while sprinting, the spine's crouch, sway and reticle offsets, the recoil angle the HUD
// reads and the turn measured since a script asked. Each effect is a rotation (or a field of
// view) the rig composes onto its camera's base rotation every frame; this class keeps their
// clocks and computes them, the rig owns the nodes they turn.
//
// Times are milliseconds of game time; angles are radians unless a name says degrees. Random
// kicks come from the context so a test can script them.
#include <lumora/core/quaternion.h>
#include <lumora/core/vector2d.h>
#include <lumora/core/vector3d.h>

class CharacterContext;

class CameraEffects {
public:
    using quat = lumora::core::quaternion;
    using vec3 = lumora::core::vector3df;

    static constexpr int kCrouchDepth = -50;
    static constexpr float kSprintFov = 0.79999995f;
    static constexpr int kSprintFovDelay = 500;
    static constexpr int kSprintFovTime = 1000;
    static constexpr int kSprintFovReturn = 100;
    static constexpr int kBounceTime = 1000;

    // How the holder looks this frame when a shake starts: in iron sight the shake is longer and
    // weaker, scaled again by the weapon's own iron-sight factor.
    struct Sight {
        bool ironSight = false;
        bool hasWeapon = false;
        float weaponShakeScale = 1.0f;
    };
    // What the spine offsets read each frame.
    struct SpineInput {
        float yawChange = 0.0f, pitchChange = 0.0f;  // since the last frame
        float sway = 1.0f;                           // the weapon's iron-sight sway in iron sight
        bool ironSight = false;
        bool sniperInIronSight = false;
        lumora::core::vector2df reticle;             // HUD reticle off the screen centre, pixels
        // While the HUD toggles iron sight: the arms animation's progress t/length (negative
        // without a length) and the HUD's second toggle flag.
        bool toggling = false;
        float toggleProgress = -1.0f;
        bool toggleSecondFlag = false;
    };
    struct SpineOffset {
        vec3 move;              // added to the spine's loaded position
        float pitchTurn = 0.0f; // the spine turns by -pitchTurn about X
        float yawTurn = 0.0f;   // and by -yawTurn about Y
    };

    explicit CameraEffects(CharacterContext& random) : m_random(&random) {}

    // ---- shakes ----
    // (100 - reduce percent) / 100 of the rig's record scales hit shakes (type 0).
    void SetHitShakeScale(float scale) { m_hitShakeScale = scale; }
    // False (nothing changes) while a shake runs; unknown types shake for 0 ms.
    bool Shake(int type, float intensity, Sight const& sight, int worldTime);
    // The same, turning toward a hit direction (degrees relative to the view).
    bool Shake(int type, float intensity, float directionDeg, Sight const& sight, int worldTime);
    quat UpdateShake(int ms);
    bool IsShaking() const { return m_shakeType != -1 && m_shakeRemaining > 0; }
    int ShakeDuration() const { return m_shakeDuration; }
    float ShakeAmplitude() const { return m_shakeAmplitude; }
    int ShakeStart() const { return m_shakeStart; }

    // ---- shooting damping ----
    // Yaw and tilt kick speed bounds in 1/10000 degree per ms, kick time twice the deceleration.
    void StartShootingDamping(float yawMin, float yawMax, float tiltMin, float tiltMax, int time);
    void StopShootingDamping();
    quat UpdateShootingDamping(int ms);
    bool IsShootingDampingActive() const { return m_dampActive; }
    float DampYawDeg() const { return m_dampYaw; }
    float DampTiltDeg() const { return m_dampTilt; }
    float DampYawSpeed() const { return m_dampYawSpeed; }

    // ---- landing bounce ----
    void StartJumpDownBounce();
    void StopJumpDownBounce();
    // The tilt about X of the view and the spine this frame; inAir while the holder falls from
    // a jump down.
    float UpdateJumpDownBounce(int ms, bool inAir);
    int BounceTimer() const { return m_bounceTimer; }

    // ---- sprint field of view ----
    // Ignored in a match, while the HUD toggles iron sight and while already active.
    void StartSprintFOV(float presentFov, bool inMatch, bool ironSightToggling);
    void StopSprintFOV();
    // Advances the transition; true with the field of view to give the camera.
    bool UpdateSprintFOV(int ms, float& fov);
    void ResetSprintFOV();
    bool IsSprintFovActive() const { return m_sprintFovActive; }

    // ---- crouch and spine ----
    void UpdateCrouchOffset(int ms, bool sliding, bool crouched, bool sprinting);
    int CrouchOffset() const { return m_crouchOffset; }
    void SetCrouchOffset(int offset) { m_crouchOffset = offset; }
    SpineOffset UpdateSpine(int ms, SpineInput const& in);
    void ResetSway() { m_swayYaw = m_swayPitch = 0.0f; }
    float SwayYaw() const { return m_swayYaw; }
    float SwayPitch() const { return m_swayPitch; }

    // ---- recoil angle ----
    // The angle of the node rotation's forward axis (0, 0, 1) below the horizontal.
    static float ComputeElevationAngle(quat const& rotation);
    void StartCameraRecoil(float elevation) { m_cameraRecoilBase = elevation; }
    float GetCameraRecoil(float elevation) const;

    // ---- rotation check ----
    void RotationCheck(bool on, float pitch, float yaw);
    void UpdateRotationCheck(float pitch, float yaw);
    // Whole degrees turned since the check started (truncated).
    int GetTotalXRotation() const;
    int GetTotalYRotation() const;

    void StopAllCameraShake();

private:
    CharacterContext* m_random;

    int m_crouchOffset = 0;
    float m_swayYaw = 0.0f, m_swayPitch = 0.0f;

    int m_shakeType = -1;
    int m_shakeDuration = 0, m_shakeRemaining = 0;
    int m_shakeStart = 0;
    float m_shakeAmplitude = 0.0f;  // tenths of a degree
    bool m_shakeDirectional = false;
    float m_shakeDirection = 0.0f;  // degrees
    float m_hitShakeScale = 1.0f;

    bool m_dampActive = false;
    float m_dampYawMin = 0.0f, m_dampYawMax = 0.0f, m_dampTiltMin = 0.0f, m_dampTiltMax = 0.0f;
    float m_dampTime = 0.0f;
    float m_dampTiltDirection = 0.0f;
    float m_dampYaw = 0.0f, m_dampYawSpeed = 0.0f, m_dampYawAccel = 0.0f;
    float m_dampTilt = 0.0f, m_dampTiltSpeed = 0.0f, m_dampTiltAccel = 0.0f;

    float m_bounceAmount = 0.0f, m_bounceStart = 0.0f;
    int m_bounceTimer = -1;

    bool m_sprintFovActive = false;
    int m_sprintFovTimer = -1;
    float m_sprintFovBase = -1.0f;

    float m_cameraRecoilBase = 0.0f;

    bool m_rotationCheckOn = false;
    float m_rotationCheckStartPitch = 0.0f, m_rotationCheckStartYaw = 0.0f;
    float m_totalXRotation = 0.0f, m_totalYRotation = 0.0f;
};
