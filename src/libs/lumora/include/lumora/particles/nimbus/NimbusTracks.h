#pragma once
// Nimbus curves over a particle's life: a track sampled at the particle's life fraction f =
// age / lifetime, at f times the track's duration, its key search started at f's frame (30
// frames per second).
#include "lumora/particles/IParticleTrack.h"
#include "vnf/base/Saturate.h"

namespace lumora::ps {

inline void sampleOverLife(const IParticleTrack& track, float f, void* out)
{
    int hint = vnf::SaturateCast<int>(f * 1000.0f / 33.333332f);
    track.getValue(track.getDurationMs() * f, out, hint);
}

// spread(v): a value spread evenly between -v and +v, from one draw r.
inline float spread(float r, float v) { return (2.0f * r - 1.0f) * v; }


} // namespace lumora::ps
