/*
 * Checks the angle helpers: the shortest signed turn between two angles in radians and in degrees,
 * the interpolation built on such turns, and the rotation that belongs to a direction. The
 * expected values cover the places where plain subtraction goes wrong.
 */
#include "Core/AngleFunctions.h"

#include <gtest/gtest.h>

namespace {

TEST(AngleFunctions, ShortestTurnAcrossZero)
{
    struct Case {
        float from, to, expected;
    };
    // From 0.1 to 6.2 the plain difference is 6.1; less a full turn of 6.2831853 it is -0.1831853.
    // A start of 7.0 lies beyond one turn and counts as 0.7168147.
    Case const radians[] = {
        {0.1f, 6.2f, -0.1831853f}, {6.2f, 0.1f, 0.1831853f}, {0.0f, 1.0f, 1.0f},
        {-0.5f, 0.5f, 1.0f},       {7.0f, 0.5f, -0.2168145f}, {1.0f, 1.0f, 0.0f},
    };
    for (Case const& c : radians)
        EXPECT_NEAR(GetAngleDeltaRad(c.from, c.to), c.expected, 1e-4f) << c.from << " -> " << c.to;
    // An exact half turn comes out as -180, not 180.
    Case const degrees[] = {{10.0f, 350.0f, -20.0f}, {350.0f, 10.0f, 20.0f}, {-90.0f, 90.0f, -180.0f}, {720.0f, 45.0f, 45.0f}};
    for (Case const& c : degrees)
        EXPECT_NEAR(GetAngleDeltaDeg(c.from, c.to), c.expected, 1e-3f) << c.from << " -> " << c.to;
}

TEST(AngleFunctions, InterpolationAndDirections)
{
    lumora::core::vector3d<float> const from(10.0f, 0.0f, 350.0f);
    lumora::core::vector3d<float> const to(350.0f, 90.0f, 10.0f);
    lumora::core::vector3d<float> const half = InterpolateAngleDeg(from, to, 0.5f);
    // X turns by -20 from 10, so half way is 0. Z turns by +20 from 350 and gives 360: the result
    // is not wrapped back to 0.
    EXPECT_NEAR(half.X, 0.0f, 1e-3f);
    EXPECT_NEAR(half.Y, 45.0f, 1e-3f);
    EXPECT_NEAR(half.Z, 360.0f, 1e-3f);
    lumora::core::vector2d<float> const up = DirectionToRotation({0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(up.X, 1.5707964f, 1e-5f);
    lumora::core::vector2d<float> const ahead = DirectionToRotation({0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(ahead.X, 0.0f, 1e-6f);
    EXPECT_NEAR(ahead.Y, 0.0f, 1e-6f);
    lumora::core::vector2d<float> const side = DirectionToRotation({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(side.Y, -1.5707964f, 1e-6f);
}

} // namespace
