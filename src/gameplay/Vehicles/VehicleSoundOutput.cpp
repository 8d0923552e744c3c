/*
 * Starts sounds through the SoundManager and controls them afterwards directly in the audio
 * engine. A handle is an index into m_emitters, where Play stores the engine's emitter; the other
 * methods look it up there and do nothing when the handle or the engine is missing.
 */
#include "Vehicles/VehicleSoundOutput.h"

#include "Sound/SoundManager.h"

#include "audex/core/AudexEngine.h"

namespace {

audex::AudexEngine* Engine()
{
    return audex::AudexEngine::GetAudexEngine();
}

} // namespace

int VehicleSoundOutput::Play(int id, bool looped, float gain, int fadeMs, float range, vec3 const& at)
{
    // A manager set on this object takes precedence over the global one. Without either, -1 tells
    // the caller that nothing plays.
    SoundManager* manager = m_manager ? m_manager : SoundManager::s_instance;
    if (!manager)
        return -1;
    audex::EmitterHandle emitter;
    if (manager->PlayEx(id, &at, looped, gain, 1.0f, fadeMs, false, &emitter, -1, -1.0f, range) < 0)
        return -1;
    // A finished emitter's slot is reused before the list grows.
    audex::AudexEngine* engine = Engine();
    // Without an engine no slot counts as alive, so the first one is reused.
    for (std::size_t i = 0; i < m_emitters.size(); ++i)
        if (!engine || !engine->IsAlive(m_emitters[i])) {
            m_emitters[i] = emitter;
            return static_cast<int>(i);
        }
    m_emitters.push_back(emitter);
    return static_cast<int>(m_emitters.size() - 1);
}

audex::EmitterHandle* VehicleSoundOutput::Emitter(int handle)
{
    // A negative or too large handle gives null, which lets callers pass on the -1 of a failed
    // Play.
    return handle >= 0 && static_cast<std::size_t>(handle) < m_emitters.size() ? &m_emitters[std::size_t(handle)] : nullptr;
}

audex::EmitterHandle const* VehicleSoundOutput::Emitter(int handle) const
{
    return handle >= 0 && static_cast<std::size_t>(handle) < m_emitters.size() ? &m_emitters[std::size_t(handle)] : nullptr;
}

void VehicleSoundOutput::Stop(int handle, int fadeMs)
{
    if (audex::EmitterHandle* e = Emitter(handle); e && Engine())
        Engine()->Stop(*e, static_cast<float>(fadeMs) / 1000.0f);
}

bool VehicleSoundOutput::IsPlaying(int handle) const
{
    audex::EmitterHandle const* e = Emitter(handle);
    audex::AudexEngine* engine = Engine();
    // An emitter can be alive and already done, so both are asked.
    return e && engine && engine->IsAlive(*e) && !engine->IsDone(*e);
}

void VehicleSoundOutput::SetPitch(int handle, float pitch)
{
    if (audex::EmitterHandle* e = Emitter(handle); e && Engine())
        Engine()->SetPitch(*e, pitch, 0.0f);
}

void VehicleSoundOutput::SetGain(int handle, float gain, int overMs)
{
    if (audex::EmitterHandle* e = Emitter(handle); e && Engine())
        Engine()->SetGain(*e, gain, static_cast<float>(overMs) / 1000.0f);
}

void VehicleSoundOutput::SetPosition(int handle, vec3 const& at)
{
    if (audex::EmitterHandle* e = Emitter(handle); e && Engine())
        Engine()->Set3DEmitterPosition(*e, at.X * kSoundUnits, at.Y * kSoundUnits, at.Z * kSoundUnits);
}
