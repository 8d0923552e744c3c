/*
 * Finds the shortest signed turn between two angles and interpolates along it. Delta wraps both
 * angles into one circle, then adds a full turn to the smaller one when they lie more than half a
 * circle apart. The radian and degree functions differ only in the circle they pass, and the
 * vector forms treat each component separately.
 */
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"

#include <cmath>

namespace {

// Brings an angle into [0, full]; trunc toward zero, as the game's data was tuned with.
float Normalise(float a, float full)
{
    // In degrees, -90 adds trunc(1.25) = 1 turn and gives 270, while -360 adds 2 and gives 360,
    // not 0.
    if (a < 0.0f)
        return a + std::trunc(1.0f - a / full) * full;
    if (a > full)
        return a - std::trunc(a / full) * full;
    return a;
}

float Delta(float from, float to, float full, float half)
{
    from = Normalise(from, full);
    to = Normalise(to, full);
    // From 10 to 350 the gap is 340, so from becomes 370 and the turn is -20. A gap of exactly
    // half stays: 0 to 180 gives 180, 180 to 0 gives -180.
    if (to >= from && to - from > half)
        from += full;
    if (from > to && from - to > half)
        to += full;
    return to - from;
}

} // namespace

float GetAngleDeltaRad(float from, float to)
{
    return Delta(from, to, kTwoPi, kPi);
}

float GetAngleDeltaDeg(float from, float to)
{
    return Delta(from, to, 360.0f, 180.0f);
}

lumora::core::vector3d<float> GetAngleDeltaRad(lumora::core::vector3d<float> const& from,
                                               lumora::core::vector3d<float> const& to)
{
    return {GetAngleDeltaRad(from.X, to.X), GetAngleDeltaRad(from.Y, to.Y), GetAngleDeltaRad(from.Z, to.Z)};
}

lumora::core::vector3d<float> GetAngleDeltaDeg(lumora::core::vector3d<float> const& from,
                                               lumora::core::vector3d<float> const& to)
{
    return {GetAngleDeltaDeg(from.X, to.X), GetAngleDeltaDeg(from.Y, to.Y), GetAngleDeltaDeg(from.Z, to.Z)};
}

lumora::core::vector3d<float> InterpolateAngleRad(lumora::core::vector3d<float> const& from,
                                                  lumora::core::vector3d<float> const& to, float t)
{
    lumora::core::vector3d<float> const d = GetAngleDeltaRad(from, to);
    return {from.X + t * d.X, from.Y + t * d.Y, from.Z + t * d.Z};
}

lumora::core::vector3d<float> InterpolateAngleDeg(lumora::core::vector3d<float> const& from,
                                                  lumora::core::vector3d<float> const& to, float t)
{
    lumora::core::vector3d<float> const d = GetAngleDeltaDeg(from, to);
    // The result is not wrapped: halfway from 350 to 10 is 360.
    return {from.X + t * d.X, from.Y + t * d.Y, from.Z + t * d.Z};
}

lumora::core::vector2d<float> DirectionToRotation(lumora::core::vector3d<float> const& direction)
{
    float const ground = std::sqrt(direction.X * direction.X + direction.Z * direction.Z);
    return {std::atan2(direction.Y, ground), std::atan2(direction.Z, direction.X) - 1.5707964f};
}
