#pragma once
// Where a particle node finds the animation tracks that drive its system: the scene database
// the node was built from answers these look-ups (the particle runtime knows nothing of
// database records). The source owns every track it answers and the key data they read, so
// they stay valid for as long as the source lives; the node keeps it for its system's life.
#include "lumora/particles/IParticleTrack.h"

namespace lumora::ps {

class IParticleTrackSource {
public:
    // What a track's values are for: the particle models read a fixed layout per use.
    enum E_TRACK_USE {
        ETU_COLOR,             // an SColor
        ETU_TEXTURE_TRANSFORM, // five floats: translation u, v, rotation, scale u, v
        ETU_FLOAT,             // one float
        ETU_FLOAT3,            // three floats
    };

    virtual ~IParticleTrackSource() = default;

    // The animation data the tracks read, fetched on first use; null when there is none.
    virtual const void* getAnimationData() = 0;
    // The colour track of a material: animated under its diffuse-colour parameter's name (when
    // given), as the material's colour, or under the engine's diffuse-colour parameter name.
    virtual const IParticleTrack* findColorTrack(const char* material, const char* diffuseParameter,
                                                 bool interpolate) = 0;
    // The texture-transform track of a material.
    virtual const IParticleTrack* findTextureTransformTrack(const char* material, bool interpolate) = 0;
    // The animation of that identifier, giving values of that use.
    virtual const IParticleTrack* findTrack(const char* id, E_TRACK_USE use) = 0;
};

} // namespace lumora::ps
