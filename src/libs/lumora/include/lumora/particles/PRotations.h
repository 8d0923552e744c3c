#pragma once
// Small rotations shared by the particle models: three random turns of a direction (in the XY,
// YZ and XZ planes, by degrees), and a quaternion turn about a unit axis.
#include "lumora/core/vector3d.h"
#include "lumora/particles/PSRandom.h"

#include <cmath>

namespace lumora::ps {

// Turns d by three angles of A x (r - 0.5) degrees, drawn in this order.
inline void turnRandomly(core::vector3df& d, float A, PSRandom& random)
{
    constexpr float kDegToRad = 3.1415927f / 180.0f;
    const float a1 = A * (random.Randf() - 0.5f) * kDegToRad;
    const float a2 = A * (random.Randf() - 0.5f) * kDegToRad;
    const float a3 = A * (random.Randf() - 0.5f) * kDegToRad;
    float c = std::cos(a1), s = std::sin(a1);
    float x = d.X * c - d.Y * s, y = d.X * s + d.Y * c;
    d.X = x;
    d.Y = y;
    c = std::cos(a2);
    s = std::sin(a2);
    y = d.Y * c - d.Z * s;
    float z = d.Y * s + d.Z * c;
    d.Y = y;
    d.Z = z;
    c = std::cos(a3);
    s = std::sin(a3);
    x = d.X * c - d.Z * s;
    z = d.X * s + d.Z * c;
    d.X = x;
    d.Z = z;
}

// v turned by the unit quaternion (q, w): v + 2w (q x v) + 2 q x (q x v).
inline core::vector3df rotateByQuaternion(const core::vector3df& v, const core::vector3df& q, float w)
{
    const core::vector3df t = q.crossProduct(v);
    return v + t * (2.0f * w) + q.crossProduct(t) * 2.0f;
}

} // namespace lumora::ps
