#pragma once
// The particle of particle-cloud systems: a plain record kept in one contiguous array. A newly
// appended particle is white, with an identity texture transform and every other field zero;
// the models' init steps fill what they own.
#include "lumora/core/vector3d.h"
#include "lumora/video/image/SColor.h"

namespace lumora::ps {

struct SParticle {
    core::vector3df Position{0.0f, 0.0f, 0.0f};
    core::vector3df Velocity{0.0f, 0.0f, 0.0f};
    video::SColor Color{0xFFFFFFFFu};
    // Rows (a, b, tx) and (c, d, ty), applied to the billboard texture coordinates.
    float TexTransform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    float AnimOffset = 0.0f;
    float AnimLength = 0.0f;
    float Age = 0.0f;
    float LifeTime = 0.0f;
    float Size = 0.0f;
    float BaseSize = 0.0f;
    float SpinPeriod = 0.0f;
    float SpinAngle = 0.0f;
    core::vector3df SpinAxis{0.0f, 0.0f, 0.0f};
    // Back-to-front sort key, written by the render data each update.
    float CameraDistance = 0.0f;
};

// How far the particle reaches from its position along each axis (for the system's box).
inline core::vector3df boxExtent(const SParticle& p)
{
    const float h = p.Size / 2.0f;
    return {h, h, h};
}

} // namespace lumora::ps
