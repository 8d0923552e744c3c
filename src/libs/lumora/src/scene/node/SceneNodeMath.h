#pragma once
// Matrix helpers of the scene nodes' transforms, in the engine's element order (translation in
// elements 12 to 14, "row r" being elements 4r to 4r+2).
#include "lumora/core/CMatrix4.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/quaternion.h"
#include "lumora/core/vector3d.h"

namespace lumora::scene {

// v scaled to length 1 (a zero vector stays zero).
inline core::vector3df normalized(core::vector3df v)
{
    v.normalize();
    return v;
}

// Rotation part from the quaternion, each row scaled by the matching scale component; the
// translation becomes zero.
void setRotationScale(core::matrix4& m, const core::quaternion& q, const core::vector3df& scale);

// The rotation whose matrix is m's 3x3 part (taken as it is, scale included).
core::quaternion quaternionFromMatrix(const core::matrix4& m);

core::vector3df rowLengths(const core::matrix4& m);

// m with rows 0 to 2 divided by their lengths (a zero row stays zero).
core::matrix4 withUnitRows(const core::matrix4& m);

// Euler angles in degrees about X, Y and Z.
core::quaternion quaternionFromEulerDegrees(const core::vector3df& degrees);

// The world box of a local box under m.
core::aabbox3df transformBox(const core::aabbox3df& box, const core::matrix4& m);

} // namespace lumora::scene
