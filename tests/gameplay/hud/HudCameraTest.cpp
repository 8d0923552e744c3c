/*
 * Checks the aiming camera's arithmetic and the HUD's sway as plain functions of their input, with
 * no HUD or world behind them. Stick values go through MoveVector or CameraInput, and the
 * resulting turn is a step that Constrain adds to an angle inside an allowed range. RecenterStep
 * gives such a step towards the rest pitch, and WrapPi keeps angles within half a turn. The one
 * state carried between calls is the Constraint, whose recentring flag Constrain clears. HudSway
 * turns looking, walking, arm direction and bob into an offset of the HUD.
 */
#include "Hud/Aim/HudCamera.h"
#include "Hud/Aim/HudSway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using V2 = lumora::core::vector2df;

TEST(HudCamera, MoveVectorNeverExceedsAFullStick)
{
    // The iron sight's 0.4 is applied before the length limit. A diagonal becomes (0.4, 0.4), 0.57
    // long and so left alone; limiting first would give 0.707 * 0.4 = 0.28 on each axis.
    struct Case {
        char const* name;
        HudCamera::MoveInput in;
        float x, z;
    } const cases[] = {
        {"diagonal", {{1, 1}}, 0.70710677f, -0.70710677f},
        {"forward", {{0, 1}}, 0, -1},
        {"half", {{0.5f, 0}}, 0.5f, 0},
        {"iron sight before the limit", {{1, 0}, true}, 0.39999998f, 0},
        {"iron sight diagonal", {{1, 1}, true}, 0.39999998f, -0.39999998f},
        {"joystick off", {{1, 1}, false, false}, 0, 0},
        {"inverted", {{0.5f, 0.5f}, false, true, true, true}, -0.5f, 0.5f},
    };
    for (Case const& c : cases) {
        lumora::core::vector3df const v = HudCamera::MoveVector(c.in);
        EXPECT_FLOAT_EQ(v.X, c.x) << c.name;
        EXPECT_EQ(v.Y, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(v.Z, c.z) << c.name;
    }
}

TEST(HudCamera, GyroAimSlowsTheSticksSixteenTimesAndInvertFlipsPitch)
{
    HudCamera::StickInput in;
    in.camera = {0.8f, 0.4f};
    // The axes swap: X is the pitch, taken from the stick's 0.4 up, and Y the yaw, from its 0.8
    // sideways.
    V2 v = HudCamera::CameraInput(in);
    EXPECT_FLOAT_EQ(v.X, 0.4f);
    EXPECT_FLOAT_EQ(v.Y, 0.8f);
    in.gyroAim = true;
    v = HudCamera::CameraInput(in);
    EXPECT_FLOAT_EQ(v.X, 0.025f);
    EXPECT_FLOAT_EQ(v.Y, 0.05f);
    in.gyroAim = false;
    in.invertY = true;
    in.sprintTouched = true;
    in.sprint = {0.1f, 0.2f};
    in.camera2 = {1, 1};
    v = HudCamera::CameraInput(in);
    // The sticks add up before the flip: 0.4 + 0.2 + 1 = 1.6 of pitch, negated, while the yaw of
    // 0.8 + 0.1 + 1 keeps its sign.
    EXPECT_FLOAT_EQ(v.X, -(0.6f + 1.0f));
    EXPECT_FLOAT_EQ(v.Y, 0.9f + 1.0f);
    // An untouched sprint stick gives nothing.
    in.sprintTouched = false;
    EXPECT_FLOAT_EQ(HudCamera::CameraInput(in).Y, 1.8f);
}

TEST(HudCamera, RecentringStopsExactlyAtTheRestPitch)
{
    float pitch = 0.5f;
    int frames = 0;
    // The camera movement subtracts the input from the pitch.
    while (pitch != HudCamera::kRestPitch && frames < 100) {
        float const step = -HudCamera::RecenterStep(pitch, 33, false, false);
        // 430 degrees a second is 7.505 rad, so a 33 ms frame may turn by 0.2477 rad at most.
        EXPECT_LE(std::fabs(step), 430.0f * 3.1415927f / 180.0f * 0.033f + 1e-6f);
        pitch -= step;
        ++frames;
    }
    EXPECT_EQ(pitch, HudCamera::kRestPitch);
    // 0.605 rad at 7.5 degrees/s a frame of 33 ms: 3 frames.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(HudCamera::RecenterStep(HudCamera::kRestPitch, 33, false, false), 0.0f);
    EXPECT_FLOAT_EQ(-HudCamera::RecenterStep(0.0f, 1000, true, true), -HudCamera::kRestPitchIronSight);
}

TEST(HudCamera, YawRangeAcrossHalfATurnWrapsItsHighBound)
{
    HudCamera::Constraint c;
    c.halfRange = 0.2f;
    c.centre = 3.1f;
    float lo = -3.1415927f, hi = 3.1415927f;
    float const yaw = HudCamera::Constrain(3.1f, 0.0f, c, 0.0f, false, 33, lo, hi);
    EXPECT_FLOAT_EQ(yaw, 3.1f);
    // The range 2.9 to 3.3 crosses half a turn, so its high bound wraps to 3.3 - 6.2832 = -2.983,
    // below the low one. An ordinary clamp would throw the valid 3.1 out.
    EXPECT_NEAR(HudCamera::WrapPi(3.1f + 0.2f), -2.98318f, 1e-4f);
    // Pushing past the high edge stops at it.
    float lo2 = 0, hi2 = 0;
    float const pushed = HudCamera::Constrain(3.1f, 0.5f, c, 0.0f, false, 33, lo2, hi2);
    EXPECT_NEAR(pushed, -2.98318f, 1e-4f);
}

TEST(HudCamera, ConstraintsKeepPullAndRecentre)
{
    struct Case {
        char const* name;
        float angle, delta;
        HudCamera::Constraint c;
        bool touched;
        float expect;
        bool recentringAfter;
    } const cases[] = {
        {"unconstrained adds", 0.3f, 0.1f, {}, false, 0.4f, false},
        {"inside adds", 0.0f, 0.1f, {0.5f, 0.0f}, false, 0.1f, false},
        {"inside clamps at low", 0.0f, -0.7f, {0.5f, 0.0f}, false, -0.5f, false},
        {"far above pulls a fifth", 1.5f, 0.0f, {0.5f, 0.0f}, false, 0.2f * 0.5f + 0.8f * 1.5f, false},
        {"just above snaps", 0.53f, 0.0f, {0.5f, 0.0f}, false, 0.5f, false},
        {"recentre blends", 1.0f, 0.0f, {0.5f, 0.0f, true, 500}, false, 0.066f * 0.0f + (1 - 0.066f) * 1.0f, true},
        {"recentre arrives", 0.04f, 0.0f, {0.5f, 0.0f, true, 500}, false, 0.0f, false},
        {"blend time zero jumps", 1.0f, 0.0f, {0.5f, 0.0f, true, 0}, false, 0.0f, true},
        {"stick ends a recentre in range", 0.3f, 0.0f, {0.5f, 0.0f, true, 500}, true, (1 - 0.066f) * 0.3f, false},
    };
    for (Case const& k : cases) {
        // Constrain changes the flag in the constraint it is given, so each case works on a copy.
        HudCamera::Constraint c = k.c;
        float lo = -1.3962634f, hi = 1.2217305f;
        // A recentre blends by frame time over blend time, 33 / 500 = 0.066, so 1.0 becomes 0.934.
        // Without one, 1.5 is 1.0 beyond the edge and gives up a fifth of that, leaving 1.3.
        EXPECT_NEAR(HudCamera::Constrain(k.angle, k.delta, c, 0.0f, k.touched, 33, lo, hi), k.expect, 1e-5f) << k.name;
        EXPECT_EQ(c.recentring, k.recentringAfter) << k.name;
    }
}

TEST(HudCamera, BrokenAnglesDoNotHang)
{
    float const inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(HudCamera::WrapPi(inf), 0.0f);
    EXPECT_EQ(HudCamera::WrapPi(std::nanf("")), 0.0f);
    // At 1e30 a float is too coarse for subtracting a turn to change it, so a loop taking off one
    // turn at a time would never end.
    float const huge = HudCamera::WrapPi(1e30f);
    EXPECT_LE(std::fabs(huge), 3.1415927f);
    HudCamera::Constraint c;
    c.halfRange = 0.2f;
    c.centre = 1e30f;
    float lo = 0, hi = 0;
    EXPECT_TRUE(std::isfinite(HudCamera::Constrain(0.0f, 0.0f, c, 0.0f, false, 33, lo, hi)));
}

TEST(HudSway, ViewStepArmsAndBob)
{
    // The step is divided by its frame time: 33 and 66 in 33 ms are speeds of 1 and 2, giving -20
    // and 40. A time of zero must give no sway instead of dividing.
    struct Case {
        char const* name;
        HudSway::Input in;
        float x, y;
    } const cases[] = {
        {"still", {}, 0, 0},
        {"look", {0.2f, -0.1f}, -3.0f, 1.5f},
        {"step", {0, 0, {33, 0, 66}, 33}, -20.0f, 40.0f},
        {"step without time", {0, 0, {33, 0, 66}, 0}, 0, 0},
        // Arms looking straight ahead do not sway; turned 0.1 rad up they lift the HUD.
        {"arms ahead", {0, 0, {0, 0, 0}, 33, false, {0, 0, -1}}, 0, 0},
        {"arms up", {0, 0, {0, 0, 0}, 33, false, {0, std::sin(0.1f), -std::cos(0.1f)}}, 0, 15.0f},
        {"bob", {0, 0, {0, 0, 0}, 33, true, {0, 0, -1}, 0.01f}, 0, -2.0f},
    };
    for (Case const& c : cases) {
        HUDControl::Vec const v = HudSway::Offset(c.in);
        EXPECT_NEAR(v.X, c.x, 1e-4f) << c.name;
        EXPECT_NEAR(v.Y, c.y, 1e-4f) << c.name;
    }
}
