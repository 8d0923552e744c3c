#pragma once
// The game's one way to its sounds: integer sound ids (below the soundpack's sound count a sound,
// above it an event), group volumes tied to the music and effects sliders, pause rules and the
// positioned ambient sounds. This base does nothing and answers 0 (PlayEx -1), so the game runs
// silent where no sound engine is made; SoundManagerAudex plays through the sound engine.
// Main thread only.
#include "Data/SettingsListener.h"

#include "lumora/core/vector3d.h"

class IAmbientSound;

// World units to the sound engine's.
inline constexpr float kSoundUnits = 0.01f;

class SoundManager {
public:
    enum EPauseType { PAUSE_DEFAULT = 0 };
    // The music slider drives groups 0 and 4, the effects slider groups 1, 2, 3, 5, 6 and 7.
    static constexpr int kBGMVolumeSliderMask = 17;
    static constexpr int kSFXVolumeSliderMask = 238;

    static SoundManager* s_instance;
    // Run after every resume of all sounds: the running level keeps what must stay paused (its
    // ambient music under a one-shot piece). Null without a level.
    static void (*s_afterResumeAll)();

    SoundManager() = default;
    virtual ~SoundManager();
    SoundManager(SoundManager const&) = delete;
    SoundManager& operator=(SoundManager const&) = delete;

    using vector3d = lumora::core::vector3d<float>;

    virtual int PlayEx(int, vector3d const*, bool, float, float, int, bool, void*, int, float, float) { return -1; }
    virtual int ResetEvent(int) { return 0; }
    virtual bool PlayCustomEvent(int, vector3d const*, bool) { return false; }
    virtual void StopCurrentCustomEvent() {}
    virtual void Stop(int, int) {}
    virtual void StopAllSounds(int, bool, float) {}
    virtual void PauseAllSoundsMask(int, float) {}
    virtual void ResumeAllSoundsMask(int, float) {}
    virtual void PauseAllSounds(EPauseType) {}
    virtual void ResumeAllSounds(EPauseType) {}
    virtual bool IsPlaying(int, bool) { return false; }
    virtual int GetPlayingTime(int) { return 0; }
    virtual int GetDuration(int) { return 0; }
    virtual void DeactivateContext() {}
    virtual void ActivateContext() {}
    virtual void SetListenerPos(vector3d const&, vector3d const&, vector3d const&) {}
    virtual void SetMasterPitch(float) {}
    virtual void SetMasterVolume(float) {}
    virtual void SetVolume(int, float, bool) {}
    virtual int GetBGMVolumeSliderMask() { return kBGMVolumeSliderMask; }
    virtual int GetSFXVolumeSliderMask() { return kSFXVolumeSliderMask; }
    virtual void SetGroupCustomVolume(int, float) {}
    // While blocked, custom events that choose a single-player dialogue voice stay silent.
    virtual void BlockDialogCustomEvents(bool) {}
    virtual void Update(int) {}
    // The level's ambient sound objects register while the listener is within their ring.
    virtual void AddAmbientSound(IAmbientSound*) {}
    virtual void RemoveAmbientSound(IAmbientSound*) {}
    virtual void UpdateAmbientSounds(int) {}
    virtual void PauseAmbientSoundsUpdate(bool) {}
    virtual void StopAllAmbientSounds() {}
    virtual void SetGrenadeDsp(float) {}
    virtual void SetFlashDsp(float) {}
    virtual int GetNumberOfAllocatedSounds() { return 0; }
    virtual int GetNumberOfAllocatedSoundsData() { return 0; }
    virtual int GetNumberOfPlayingSounds() { return 0; }
    virtual void LoadSound(int, bool) {}
    virtual void LoadMultiplayerSounds() {}
    virtual void LoadBarks(int) {}
    virtual void LoadMultiplayerBarks(int) {}
    virtual void LoadDialogAISounds(int, bool, bool) {}
    virtual void UnloadDialogAISounds() {}
    virtual void ReleaseLvlSounds() {}

    int Play(int id, bool loop, int fadeInMs)
    {
        return PlayEx(id, nullptr, loop, 1.0f, 1.0f, fadeInMs, false, nullptr, -1, -1.0f, -1.0f);
    }

private:
    // Takes the settings' slider volumes while this is the manager the game plays through
    // (s_instance); another made beside it keeps its own.
    struct Sliders : SettingsListener {
        explicit Sliders(SoundManager& sound) : m_sound(sound) {}
        void OnVolumeChanged(Slider slider, float volume, bool atOnce) override;
        SoundManager& m_sound;
    };
    Sliders m_sliders{*this};
};
