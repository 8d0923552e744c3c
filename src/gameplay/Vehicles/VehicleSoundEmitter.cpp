/*
 * Remembers what a vehicle asked of one sound and passes it to the output through the handle that
 * Play received.
 */
#include "Vehicles/VehicleSoundEmitter.h"

void VehicleSoundEmitter::Play(int id, bool looped, float gain, int fadeMs, float range)
{
    m_id = id;
    m_looped = looped;
    m_gain = gain;
    m_range = range;
    m_lastFadeMs = fadeMs;
    ++m_starts;
    // The previous handle is overwritten without stopping its sound, so callers check IsPlaying
    // first.
    m_handle = m_output ? m_output->Play(id, looped, gain, fadeMs, range, m_position) : -1;
    // Output::Play takes no pitch, so one set earlier is applied here.
    if (m_handle >= 0 && m_pitch != 1.0f)
        m_output->SetPitch(m_handle, m_pitch);
    m_playing = m_output ? m_handle >= 0 : looped;
}

void VehicleSoundEmitter::Stop(int fadeMs)
{
    if (m_output && m_handle >= 0)
        m_output->Stop(m_handle, fadeMs);
    m_lastFadeMs = fadeMs;
    // The handle is dropped at once, so IsPlaying answers false even while the fade is still
    // running.
    m_handle = -1;
    m_playing = false;
}

bool VehicleSoundEmitter::IsPlaying() const
{
    if (m_output)
        return m_handle >= 0 && m_output->IsPlaying(m_handle);
    return m_playing;
}

void VehicleSoundEmitter::SetPitch(float pitch)
{
    m_pitch = pitch;
    if (m_output && m_handle >= 0)
        m_output->SetPitch(m_handle, pitch);
}

void VehicleSoundEmitter::SetGain(float gain, int overMs)
{
    m_gain = gain;
    if (m_output && m_handle >= 0)
        m_output->SetGain(m_handle, gain, overMs);
}

void VehicleSoundEmitter::SetPosition(vec3 const& at)
{
    m_position = at;
    if (m_output && m_handle >= 0)
        m_output->SetPosition(m_handle, at);
}
