#pragma once
// The vehicles' sounds heard through the game's sound manager: a sound starts with its 3D place
// and range, and its emitter then changes pitch, gain and place while it plays. Handles index
// the emitters this output started; a stopped or finished emitter is forgotten by the engine.
#include "Vehicles/VehicleSoundEmitter.h"

#include "audex/core/Handle.h"

#include <vector>

class SoundManager;

class VehicleSoundOutput : public VehicleSoundEmitter::Output {
public:
    using vec3 = VehicleSoundEmitter::vec3;

    // The manager that plays the sounds (the game's, SoundManager::s_instance, when null).
    explicit VehicleSoundOutput(SoundManager* manager = nullptr) : m_manager(manager) {}

    int Play(int id, bool looped, float gain, int fadeMs, float range, vec3 const& at) override;
    void Stop(int handle, int fadeMs) override;
    bool IsPlaying(int handle) const override;
    void SetPitch(int handle, float pitch) override;
    void SetGain(int handle, float gain, int overMs) override;
    void SetPosition(int handle, vec3 const& at) override;

private:
    audex::EmitterHandle* Emitter(int handle);
    audex::EmitterHandle const* Emitter(int handle) const;

    SoundManager* m_manager;
    std::vector<audex::EmitterHandle> m_emitters;
};
