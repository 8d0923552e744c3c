#pragma once
// The emitters a character's fire sounds play on, used in turn so that the tail of one shot is
// not cut by the next: three for the player, two for anyone else. A looping fire sound keeps
// its emitter while the trigger is held. Finished emitters are let go by polling each frame.
#include "audex/core/Handle.h"

#include <lumora/core/vector3d.h>

#include <array>

class SoundManager;

class FireSoundEmitters {
public:
    static constexpr int kEmitters = 3;
    static constexpr int kFadeOutMs = 200;

    FireSoundEmitters() = default;
    ~FireSoundEmitters();
    FireSoundEmitters(FireSoundEmitters const&) = delete;
    FireSoundEmitters& operator=(FireSoundEmitters const&) = delete;

    // How many emitters take turns.
    static int Used(bool player) { return player ? 3 : 2; }

    // Fresh, unbound handles.
    void Init() { Reset(); }
    // One fire sound: the player's without position, anyone else's at its place. A loop whose
    // emitter still plays (and is not fading out) only marks the loop running; anything else fades out what its emitter
    // played and starts the sound there. A one-shot moves on to the next emitter.
    void Play(SoundManager* sounds, int soundId, bool loop, bool player, lumora::core::vector3df const& position);
    // Every emitter that plays fades out; the loop is over.
    void Stop();
    // Handles whose sound has ended go back to empty.
    void Recycle(bool player);
    // Stops what plays and empties every handle.
    void Reset();

    bool IsLooping() const { return m_looping; }
    int Count() const { return m_count; }
    // The handle in use at a slot (empty: id -1).
    audex::EmitterHandle const& At(int i) const { return m_handles[static_cast<std::size_t>(i)]; }
    bool IsPlaying(int i) const;

private:
    std::array<audex::EmitterHandle, kEmitters> m_handles;
    // Fading out after a stop: a loop asked again starts afresh instead of riding the fade.
    std::array<bool, kEmitters> m_stopping{};
    int m_count = 0;
    bool m_looping = false;
};
