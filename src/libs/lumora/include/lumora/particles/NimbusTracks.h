#pragma once
// Nimbus curves over a particle's life: a track sampled at the particle's life fraction f =
// age / lifetime, at f times the track's duration, its key search started at f's frame (30
// frames per second).
#include "lumora/particles/IParticleTrack.h"

namespace lumora::ps {

inline void sampleOverLife(const IParticleTrack& track, float f, void* out)
{
    int hint = static_cast<int>(f * 1000.0f / 33.333332f);
    track.getValue(track.getDurationMs() * f, out, hint);
}

// spread(v): a value spread evenly between -v and +v, from one draw r.
inline float spread(float r, float v) { return (2.0f * r - 1.0f) * v; }

// A float conversion that saturates as the original platform did: NaN and negatives give 0.
inline unsigned toUnsignedSaturated(float v)
{
    if (!(v > 0.0f))
        return 0u;
    return v >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<unsigned>(v);
}

} // namespace lumora::ps
