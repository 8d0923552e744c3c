#pragma once
// Angle helpers for characters, the camera and post effects: the signed shortest turn between
// two angles, interpolation along it, and the rotation that looks along a direction.
#include "Core/MathConstants.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

#include <cmath>

// The turn from one angle to the other in [-pi, pi] (radians) or [-180, 180] (degrees).
float GetAngleDeltaRad(float from, float to);
float GetAngleDeltaDeg(float from, float to);
lumora::core::vector3d<float> GetAngleDeltaRad(lumora::core::vector3d<float> const& from,
                                               lumora::core::vector3d<float> const& to);
lumora::core::vector3d<float> GetAngleDeltaDeg(lumora::core::vector3d<float> const& from,
                                               lumora::core::vector3d<float> const& to);
// from + t x the turn, per component.
lumora::core::vector3d<float> InterpolateAngleRad(lumora::core::vector3d<float> const& from,
                                                  lumora::core::vector3d<float> const& to, float t);
lumora::core::vector3d<float> InterpolateAngleDeg(lumora::core::vector3d<float> const& from,
                                                  lumora::core::vector3d<float> const& to, float t);
// Pitch (atan2 of the height over the ground distance) and yaw (atan2(z, x) - pi/2).
lumora::core::vector2d<float> DirectionToRotation(lumora::core::vector3d<float> const& direction);

// The yaw that faces from one point toward another on the ground plane (radians, 0 along +z).
inline float YawTo(lumora::core::vector3d<float> const& from, lumora::core::vector3d<float> const& to)
{
    return std::atan2(to.Z - from.Z, to.X - from.X) - kQuarterTurn;
}
