#pragma once
// One sound source that travels with a vehicle: which sound it plays, looped or not, with what
// pitch, gain and range, and where. It keeps what it was told so the vehicle can ask it again;
// an output (the game's sound side) makes it heard. Without an output a looped sound plays until
// it is stopped and a one-shot sound is over at once.
#include <lumora/core/vector3d.h>

class VehicleSoundEmitter {
public:
    using vec3 = lumora::core::vector3df;

    class Output {
    public:
        virtual ~Output() = default;
        // A handle for the new sound (negative: none could play).
        virtual int Play(int id, bool looped, float gain, int fadeMs, float range, vec3 const& at) = 0;
        virtual void Stop(int handle, int fadeMs) = 0;
        virtual bool IsPlaying(int handle) const = 0;
        virtual void SetPitch(int handle, float pitch) = 0;
        virtual void SetGain(int handle, float gain, int overMs) = 0;
        virtual void SetPosition(int handle, vec3 const& at) = 0;
    };

    void SetOutput(Output* output) { m_output = output; }
    void Play(int id, bool looped, float gain, int fadeMs, float range);
    void Stop(int fadeMs);
    bool IsPlaying() const;
    void SetPitch(float pitch);
    void SetGain(float gain, int overMs);
    void SetPosition(vec3 const& at);

    int SoundId() const { return m_id; }
    bool IsLooped() const { return m_looped; }
    float Pitch() const { return m_pitch; }
    float Gain() const { return m_gain; }
    float Range() const { return m_range; }
    vec3 const& Position() const { return m_position; }
    int Starts() const { return m_starts; }
    int LastFadeMs() const { return m_lastFadeMs; }

private:
    Output* m_output = nullptr;
    int m_handle = -1;
    int m_id = -1;
    bool m_looped = false;
    bool m_playing = false;
    float m_pitch = 1.0f;
    float m_gain = 1.0f;
    float m_range = 0.0f;
    vec3 m_position;
    int m_starts = 0;
    int m_lastFadeMs = 0;
};
