#pragma once
// The device's orientation angles (radians) and their smoothed per-update changes, which steer
// the camera with gyroscopic aiming. Each update records the change since the last one in a
// four-slot ring and weighs the slots 1, 3, 5 and 7 (by slot, not by age).
class GyroscopeBase {
public:
    static constexpr int kRing = 4;

    GyroscopeBase();
    virtual ~GyroscopeBase() = default;
    virtual void moved(float pitch, float roll, float yaw);
    void update(int ms);
    void clear();

    float getDRoll() const;
    float getDPitch() const;
    float getDRollSmoothed() const { return m_smoothedRoll; }
    float getDPitchSmoothed() const { return m_smoothedPitch; }
    float getDYawSmoothed() const { return m_smoothedYaw; }
    static float getSmoothValue(float const* ring);

    float m_previousRoll = 0, m_roll = 0;
    float m_previousPitch = 0, m_pitch = 0;
    float m_previousYaw = 0, m_yaw = 0;
    float m_smoothedRoll = 0, m_smoothedPitch = 0, m_smoothedYaw = 0;
    float m_referenceRoll = 0, m_referencePitch = 0, m_referenceYaw = 0;
    float m_rollChanges[kRing] = {};
    float m_pitchChanges[kRing] = {};
    float m_yawChanges[kRing] = {};
    int m_ringIndex = 0;
};

class GyroscopeWin32 : public GyroscopeBase {};
