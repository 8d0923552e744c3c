#pragma once
// One animation of a scene database as a particle track: the animation's applicator evaluated
// through an accessor bound once to the key data, its values turned into the layout the
// particle model reads (an SColor, five texture-transform floats, or one or three floats).
// Built only when the applicator's values have a layout that converts to the use: a particle
// model's output buffer is never written past its size.
#include "lumora/collada/animation/SAnimationAccessor.h"
#include "lumora/particles/IParticleTrackSource.h"

#include <memory>

namespace lumora::res {
class File;
}

namespace lumora::collada {

class CAnimationTrackEx;

class CParticleAnimationTrack final : public ps::IParticleTrack {
public:
    // Null (logged) when the animation has no applicator, its keys do not bind to data, or
    // its values do not convert to the use.
    static std::unique_ptr<CParticleAnimationTrack> create(const res::File& file, const SAnimation* animation,
                                                           const CAnimationTrackEx* track, const SAnimationData* data,
                                                           ps::IParticleTrackSource::E_TRACK_USE use,
                                                           bool interpolate);

    void getValue(float timeMs, void* out, int& keyHint) const override;
    float getDurationMs() const override { return DurationMs; }

private:
    enum E_LAYOUT { EL_FLOATS, EL_BYTES };

    CParticleAnimationTrack() = default;

    SAnimationAccessor Accessor;
    SAnimationAccessorCookie Cookie;
    const CAnimationTrackEx* Track = nullptr;
    ps::IParticleTrackSource::E_TRACK_USE Use = ps::IParticleTrackSource::ETU_FLOAT;
    E_LAYOUT Layout = EL_FLOATS;
    int Components = 1;
    bool Interpolate = true;
    float DurationMs = 0.0f;
};

} // namespace lumora::collada
