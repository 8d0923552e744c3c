#pragma once
// The game's sounds through the sound engine. The soundpack description lists the sounds (file
// by resource id, group, bank, priority, loading policy) and the events (random, playlist or
// shuffled playlist choices among sounds, with custom delay, cooldown and probability). Sound
// ids below the sound count are sounds, the rest events; bark events are laid out as line x 11
// + voice set. Whether a sound still plays is answered from the manager's own clock (advanced by
// the frame step times the master pitch) and the sound's duration, never by asking the engine.
// The game's groups are the engine's groups less one. Main thread only; the engine's threads
// stay behind its facade.
#include "Sound/IAmbientSound.h"
#include "Sound/SoundManager.h"

#include "audex/core/Handle.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace audex {
class AudexEngine;
class AudexSoundPackXML;
} // namespace audex

class SoundManagerAudex : public SoundManager {
public:
    static constexpr int kDescriptionResource = 10852;
    static constexpr int kBarkLines = 130;
    static constexpr int kVoiceSets = 11;
    static constexpr int kMaxGroups = 31;

    struct Config {
        // The soundpack description; empty takes resource 10852's path.
        std::string descriptionPath;
        // Keep every sound of large events (devices with sound memory to spare).
        bool keepAllEventSounds = true;
        bool sound3D = false;
    };

    SoundManagerAudex();
    explicit SoundManagerAudex(Config const& config);
    ~SoundManagerAudex() override;

    int PlayEx(int id, vector3d const* position, bool loop, float gain, float pitch, int fadeInMs, bool highPriority,
               void* emitter, int sourceParam, float refDistance, float maxDistance) override;
    int ResetEvent(int id) override;
    bool PlayCustomEvent(int id, vector3d const* position, bool immediate) override;
    void StopCurrentCustomEvent() override;
    void Stop(int id, int fadeOutMs) override;
    void StopAllSounds(int groupMask, bool, float fadeSeconds) override;
    void PauseAllSoundsMask(int groupMask, float fadeSeconds) override;
    void ResumeAllSoundsMask(int groupMask, float fadeSeconds) override;
    void PauseAllSounds(EPauseType) override;
    void ResumeAllSounds(EPauseType) override;
    bool IsPlaying(int id, bool) override;
    int GetPlayingTime(int id) override;
    int GetDuration(int id) override;
    void DeactivateContext() override;
    void ActivateContext() override;
    void SetListenerPos(vector3d const& position, vector3d const& forward, vector3d const& up) override;
    void SetMasterPitch(float pitch) override;
    void SetMasterVolume(float volume) override;
    void SetVolume(int groupMask, float gain, bool immediate) override;
    void SetGroupCustomVolume(int groupMask, float volume) override;
    void BlockDialogCustomEvents(bool blocked) override { m_dialogCustomEventsBlocked = blocked; }
    void Update(int dt) override;
    void LoadSound(int id, bool force) override;
    void LoadMultiplayerSounds() override;
    void LoadBarks(int voiceMask) override;
    void LoadMultiplayerBarks(int voiceMask) override;
    void LoadDialogAISounds(int voiceMask, bool multiplayer, bool unload) override;
    void UnloadDialogAISounds() override;
    void ReleaseLvlSounds() override;
    // At most five ambient sounds play: the rest wait paused, chosen by priority and distance.
    void AddAmbientSound(IAmbientSound* sound) override;
    void RemoveAmbientSound(IAmbientSound* sound) override;
    void UpdateAmbientSounds(int dt) override;
    void PauseAmbientSoundsUpdate(bool pause) override { m_ambientUpdateEnabled = !pause; }
    void StopAllAmbientSounds() override;

    static constexpr int kMaxActiveAmbients = 5;
    enum AmbientState { kAmbientStart = 0, kAmbientPlaying, kAmbientToPause, kAmbientPaused, kAmbientToResume, kAmbientWaiting };
    // The state of a registered ambient sound; -1 when it is not registered.
    int GetAmbientState(IAmbientSound const* sound) const;

    int GetSoundCount() const { return m_soundCount; }
    // The voice sets loaded for the barks (bit v for set v).
    int GetVoiceMask() const { return m_voiceMask; }
    bool IsLoaded(int sound) const;
    bool m_dialogCustomEventsBlocked = false;

private:
    struct Sound {
        audex::DataHandle data;
        bool loaded = false;
        std::int32_t startTime = 0;
        bool looping = false;
        std::int32_t durationMs = 0;
        float baseGain = 1.0f;
        std::int32_t resourceId = -1;
        bool loadPlain = true;
        int format = -1;
        int bank = -1;
        int group = 0;
        int priority = 0;
        // Kept whole: a byte would wrap maximum distances above 255.
        float maxDistance = 0.0f;
        int policy = -1;
    };
    struct Event {
        std::vector<int> soundIds;
        int delayMin = 0;
        int delayMax = -1;
        int cooldownMs = 0;
        int probability = 100;
        int cursor = 0;
        std::int32_t lastPlayTime = 0;
        int type = 0;
        int historySize = 0;
        int SoundCount() const { return static_cast<int>(soundIds.size()); }
    };
    struct Ambient {
        IAmbientSound* object = nullptr;
        int timer = 0;
        int state = kAmbientStart;
        audex::EmitterHandle emitter;
        float distanceSq = 0.0f;
        bool distanceKnown = false;
    };
    struct QueuedEvent {
        int id;
        std::int32_t due;
    };

    void Build(Config const& config);
    bool IsSound(int id) const { return id >= 0 && id < m_soundCount; }
    bool IsEvent(int id) const { return id >= m_soundCount && id < m_soundCount + m_eventCount; }
    // The sound an event plays now; -1 when it offers none.
    int ChooseEventSound(int eventIndex);
    int GetSoundIdWithBarksOffset(int eventIndex) const;
    void ShuffleList(std::vector<int>& ids, bool keepLastOut) const;
    void ReleaseSound(int sound);
    void StopSound(int sound, int fadeOutMs);
    bool SoundPlaying(Sound const& s) const;
    int VolumeSetting(int group) const;
    float DistanceSq(Ambient& ambient);
    // Pauses (or resumes) count candidates: list order, and within equal priorities the
    // farthest (nearest) first.
    void PauseOrResumePrioAmbientSounds(bool pause, int count);
    void StepAmbient(Ambient& ambient, int dt);

    audex::AudexEngine* m_engine = nullptr;
    std::unique_ptr<audex::AudexSoundPackXML> m_description;
    int m_soundCount = 0;
    int m_eventCount = 0;
    int m_groupCount = 0;
    float m_masterPitch = 1.0f;
    int m_pendingPause = -1;
    std::int32_t m_clock = 10000;
    std::vector<float> m_groupVolumes;
    int m_currentCustomSound = -1;
    int m_voiceMask = 0;
    int m_voiceCount = 0;
    std::vector<Sound> m_sounds;
    std::vector<Event> m_events;
    std::list<QueuedEvent> m_customEventQueue;
    std::list<Ambient> m_ambientSounds;
    bool m_ambientUpdateEnabled = true;
};
