/*
 * Turns absolute device angles into smoothed changes. moved() just stores the angles; clear(),
 * also run by update() and the constructor, records the change since its previous run, makes the
 * current angles the new base and averages the rings.
 */
#include "Hud/Input/GyroscopeBase.h"

#include "Core/AngleFunctions.h"

GyroscopeBase::GyroscopeBase()
{
    clear();
}

void GyroscopeBase::moved(float pitch, float roll, float yaw)
{
    m_pitch = pitch;
    m_roll = roll;
    m_yaw = yaw;
}

void GyroscopeBase::update(int)
{
    clear();
}

void GyroscopeBase::clear()
{
    m_rollChanges[m_ringIndex] = GetAngleDeltaRad(m_previousRoll, m_roll);
    m_pitchChanges[m_ringIndex] = GetAngleDeltaRad(m_previousPitch, m_pitch);
    m_yawChanges[m_ringIndex] = GetAngleDeltaRad(m_previousYaw, m_yaw);
    m_previousRoll = m_roll;
    m_previousPitch = m_pitch;
    m_previousYaw = m_yaw;
    m_ringIndex = (m_ringIndex + 1) % kRing;
    m_smoothedRoll = getSmoothValue(m_rollChanges);
    m_smoothedPitch = getSmoothValue(m_pitchChanges);
    m_smoothedYaw = getSmoothValue(m_yawChanges);
}

float GyroscopeBase::getDRoll() const
{
    return GetAngleDeltaRad(m_previousRoll, m_roll);
}

float GyroscopeBase::getDPitch() const
{
    return GetAngleDeltaRad(m_previousPitch, m_pitch);
}

float GyroscopeBase::getSmoothValue(float const* ring)
{
    // The weights add up to 16, so four equal changes of 0.2 give 0.2, while a lone 0.16 in slot 3
    // gives 0.07.
    return (1.0f * ring[0] + 3.0f * ring[1] + 5.0f * ring[2] + 7.0f * ring[3]) / 16.0f;
}
