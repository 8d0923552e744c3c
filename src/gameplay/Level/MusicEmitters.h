#pragma once
// The two music voices of a level, the looping ambient track and the one-shot piece, as the
// music logic drives them: start, stop, pause and resume with fades in seconds, the
// interactive state of a track, and whether a voice plays. AudexMusicEmitters plays them
// through the game's sound manager and the sound engine.
#include "audex/core/Handle.h"

class MusicEmitters {
public:
    enum Voice { kAmbient = 0, kOneShot = 1 };

    virtual ~MusicEmitters() = default;
    virtual void Play(Voice voice, int soundId, bool loop) = 0;
    virtual bool IsPlaying(Voice voice) = 0;
    // An empty voice has no sound, playing or not.
    virtual bool IsEmpty(Voice voice) const = 0;
    virtual void Clear(Voice voice) = 0;
    virtual void Stop(Voice voice, float fade) = 0;
    virtual void Pause(Voice voice, float fade) = 0;
    virtual void Resume(Voice voice, float fade) = 0;
    virtual void SetInteractiveMusicState(Voice voice, char const* state) = 0;
};

class AudexMusicEmitters final : public MusicEmitters {
public:
    void Play(Voice voice, int soundId, bool loop) override;
    bool IsPlaying(Voice voice) override;
    bool IsEmpty(Voice voice) const override;
    void Clear(Voice voice) override { m_handles[voice] = audex::EmitterHandle(); }
    void Stop(Voice voice, float fade) override;
    void Pause(Voice voice, float fade) override;
    void Resume(Voice voice, float fade) override;
    void SetInteractiveMusicState(Voice voice, char const* state) override;

private:
    audex::EmitterHandle m_handles[2];
};
