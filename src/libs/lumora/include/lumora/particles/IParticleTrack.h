#pragma once
// An animation curve a particle model samples: the scene database hands its tracks to the
// particle nodes through this interface, so the particle runtime knows nothing of database
// records. Values: an SColor for colour tracks; five floats (translation x, y, rotation in
// radians, scale x, y) for texture transforms; floats for scales.
namespace lumora::ps {

class IParticleTrack {
public:
    virtual ~IParticleTrack() = default;
    // The value at a time in milliseconds; keyHint starts the key search and is updated.
    virtual void getValue(float timeMs, void* out, int& keyHint) const = 0;
    // Last key time minus first, in milliseconds.
    virtual float getDurationMs() const = 0;
};

} // namespace lumora::ps
