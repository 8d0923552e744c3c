#pragma once
// The particle of Nimbus systems: besides what a particle-cloud particle has, a size per axis,
// a sub-image of a texture atlas, a wandering motion and a spin pivot. A newly appended
// particle is white, with an identity texture matrix, the whole texture and every other field
// zero; the models' init steps fill what they own.
#include "lumora/core/vector3d.h"
#include "lumora/video/image/SColor.h"

namespace lumora::ps {

struct NimbusParticle {
    core::vector3df Position{0.0f, 0.0f, 0.0f};
    core::vector3df Velocity{0.0f, 0.0f, 0.0f};
    core::vector3df InitialDirection{0.0f, 0.0f, 0.0f};
    video::SColor Color{0xFFFFFFFFu};
    // Rows (t0, t1, t2) and (t3, t4, t5), applied to the billboard texture coordinates.
    float TexTransform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    // The sub-image: u0, v0, u1, v1.
    float TexRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float AnimOffset = 0.0f;
    float Age = 0.0f;
    float LifeTime = 0.0f;
    core::vector3df Size{0.0f, 0.0f, 0.0f};
    core::vector3df BaseSize{0.0f, 0.0f, 0.0f};
    // Degrees per second, after the spin scale.
    float SpinRate = 0.0f;
    // Radians.
    float SpinAngle = 0.0f;
    core::vector3df SpinAxis{0.0f, 0.0f, 0.0f};
    // The spin angle less the screen angle of the motion.
    float MotionAngleOffset = 0.0f;
    // Degrees per second, before the spin scale.
    float SpinSpeed = 0.0f;
    core::vector3df Pivot{0.0f, 0.0f, 0.0f};
    float RandomMotionMagnitude = 0.0f;
    core::vector3df RandomMotionDirection{0.0f, 0.0f, 0.0f};
    float CameraDistance = 0.0f;
};

// How far the particle reaches from its position along each axis (for the system's box).
inline core::vector3df boxExtent(const NimbusParticle& p) { return p.Size; }

} // namespace lumora::ps
