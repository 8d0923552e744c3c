#pragma once
// A level object (type 20) that places an ambient sound: a machine, a radio, birds. It plays
// nothing itself: while the listener is inside its ring (between the inner and outer radius) it
// is registered with the game's sound manager, which plays, repeats and prioritises the
// registered sounds. It ignores script instructions and draws its rings for debugging.
#include "Sound/IAmbientSound.h"
#include "World/Objects/GameObject.h"

#include "lumora/video/image/SColor.h"

#include <functional>

class AmbientSound final : public GameObject, public IAmbientSound {
public:
    static constexpr int kType = 20;
    // Frames of a new level during which ambient sounds stay silent.
    static constexpr int kWarmUpFrames = 10;

    AmbientSound(int type, GameObject* owner, World* world);
    ~AmbientSound() override;

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Update(int dt) override;
    int ProcessScriptInstruction(int, int) override { return 0; }
    void RenderCircle(float radius, lumora::video::SColor const& colour);

    int GetAmbientSoundId() const override { return m_soundId; }
    lumora::core::vector3d<float> GetAmbientPosition() const override { return GetPosition(); }
    float GetFullVolumeRadiusSq() const override { return m_fullVolumeRadiusSq; }
    float GetListenRadiusMaxSq() const override { return m_listenRadiusMaxSq; }
    int GetReplayDelayMin() const override { return m_replayDelayMin; }
    int GetReplayDelayMax() const override { return m_replayDelayMax; }
    int GetAmbientPriority() const override { return m_priority; }
    bool IsRegistered() const { return m_registered; }

    int m_priority = 0;
    float m_fullVolumeRadiusSq = -1.0f;
    float m_listenRadiusMinSq = -1.0f;
    float m_listenRadiusMaxSq = -1.0f;
    int m_soundId = -1;
    int m_replayDelayMin = -1;
    int m_replayDelayMax = -1;

    // The listener in sound units (the sound engine's by default) and the debug line drawer
    // (none by default).
    static std::function<vec3()> s_listener;
    static std::function<void(vec3 const&, vec3 const&, lumora::video::SColor)> s_debugLine;
    static bool s_debugDraw;

private:
    bool m_registered = false;
};
