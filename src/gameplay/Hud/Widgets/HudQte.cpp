/*
 * Recognises motion gestures by adding up frame-to-frame angle changes in degrees, starting from
 * the pose given to Reset.
 */
#include "Hud/Widgets/HudQte.h"

#include <cmath>

void HudQte::Reset(int type, bool gyroAim, float pitch, float roll)
{
    // Without gyro aiming, types from kShake up fall back to tapping.
    m_state = type >= kShake && !gyroAim ? kTap : type;
    m_shake = 0.0f;
    m_tilt = 0.0f;
    if (m_state > 0) {
        m_lastPitch = pitch * kRadToDeg;
        m_lastRoll = roll * kRadToDeg;
    }
}

bool HudQte::UpdateGyro(float pitch, float roll)
{
    float const p = pitch * kRadToDeg, r = roll * kRadToDeg;
    float const dp = p - m_lastPitch, dr = r - m_lastRoll;
    m_lastPitch = p;
    m_lastRoll = r;
    switch (m_state) {
    case kShake:
        // Absolute changes add up in either direction, while tilts cancel: +2 then -2 adds 4 to a
        // shake but 0 to a tilt.
        m_shake += std::fabs(dp) + std::fabs(dr);
        return m_shake > 30.0f;
    case kTiltDown:
        m_tilt += dp;
        return m_tilt < -3.5f;
    case kTiltUp:
        m_tilt += dp;
        return m_tilt > 3.5f;
    default:
        return false;
    }
}
