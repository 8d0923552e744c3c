// The first-person camera effects against values the test computes from their curves: the shake
// table and its envelopes, the burst drift, the landing bounce, the sprint view, the crouch
// offset, the sway, the recoil angle and the rotation check.
#include "Arms/CameraEffects.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/MathConstants.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using quat = lumora::core::quaternion;
// Radians in one degree. The effects report their drift in degrees while the quaternions take
// radians, so the expected angles pass through this factor.
constexpr float kDeg = kPi / 180.0f;

::testing::AssertionResult SameRotation(quat const& a, quat const& b, float eps = 1e-5f)
{
    // q and -q are the same rotation.
    float const d = std::fabs(a.dotProduct(b));
    // For unit quaternions this product is the cosine of half the angle between them, so the bound
    // is looser than it looks: 1e-5 lets through about 0.5 degrees of difference, and the 1e-4
    // used for the drift about 1.6 degrees.
    if (std::fabs(d - 1.0f) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.X << ", " << a.Y << ", " << a.Z << ", " << a.W << ") vs (" << b.X << ", "
                                         << b.Y << ", " << b.Z << ", " << b.W << ")";
}

// Binds the effects to a context whose random draws a test can script. The context is declared
// first because fx is constructed from it and members are built in the order of their declaration.
struct Effects : ::testing::Test {
    CharacterContext context;
    CameraEffects fx{context};
    CameraEffects::Sight hip;
};

struct ShakeRow {
    int type;
    int duration;
    float amplitude;  // tenths of a degree at intensity 2
};

// The amplitude is the type's base value times the intensity, and type 0 also takes the hit scale:
// 100 * 2 * 0.6 = 120. The other rows pass with the same scale set, so it must leave them alone.
// Types 10 and -3 are accepted too, but with no duration and no amplitude.
TEST_F(Effects, ShakeTableGivesDurationAndAmplitudeByType)
{
    fx.SetHitShakeScale((100 - 40) / 100.0f);  // the record reduces hit shakes by 40 %
    for (ShakeRow r : {ShakeRow{0, 300, 2 * 100 * 0.6f}, ShakeRow{1, 30, 300}, ShakeRow{2, 500, 600}, ShakeRow{3, 400, 370},
                       ShakeRow{4, 100, 300}, ShakeRow{5, 300, 170}, ShakeRow{6, 75, 32}, ShakeRow{7, 3000, 24},
                       ShakeRow{8, 3000, 6}, ShakeRow{9, 1500, 36}, ShakeRow{10, 0, 0}, ShakeRow{-3, 0, 0}}) {
        // A new instance for each row, since a running shake would refuse the next one. The hit
        // scale belongs to the instance and has to be set again.
        CameraEffects one(context);
        one.SetHitShakeScale(0.6f);
        ASSERT_TRUE(one.Shake(r.type, 2.0f, hip, 1234)) << r.type;
        EXPECT_EQ(one.ShakeDuration(), r.duration) << r.type;
        EXPECT_FLOAT_EQ(one.ShakeAmplitude(), r.amplitude) << r.type;
        EXPECT_EQ(one.ShakeStart(), 1234);
    }
}

// Iron sight stretches the duration by 1.5 and cuts the amplitude to 0.35: type 1 at intensity 1
// goes from 30 to 45 ms and from 150 to 52.5. The weapon's own scale comes on top, so type 2 gives
// 300 * 0.35 * 0.5 = 52.5 as well.
TEST_F(Effects, InIronSightAShakeIsLongerAndWeaker)
{
    CameraEffects::Sight sight;
    sight.ironSight = true;
    sight.hasWeapon = true;
    sight.weaponShakeScale = 1.0f;
    ASSERT_TRUE(fx.Shake(1, 1.0f, sight, 0));
    EXPECT_EQ(fx.ShakeDuration(), 45);
    EXPECT_FLOAT_EQ(fx.ShakeAmplitude(), 52.5f);

    CameraEffects scaled(context);
    sight.weaponShakeScale = 0.5f;
    ASSERT_TRUE(scaled.Shake(2, 1.0f, sight, 0));
    EXPECT_EQ(scaled.ShakeDuration(), 750);
    EXPECT_FLOAT_EQ(scaled.ShakeAmplitude(), 300 * 0.35f * 0.5f);
    CameraEffects bare(context);
    sight.hasWeapon = false;
    ASSERT_TRUE(bare.Shake(2, 1.0f, sight, 0));
    EXPECT_FLOAT_EQ(bare.ShakeAmplitude(), 300 * 0.35f) << "without a weapon its scale does not apply";
}

TEST_F(Effects, ASecondShakeIsRefusedWhileOneRuns)
{
    ASSERT_TRUE(fx.Shake(4, 1.0f, hip, 0));
    EXPECT_FALSE(fx.Shake(2, 1.0f, hip, 0));
    EXPECT_EQ(fx.ShakeDuration(), 100) << "the running shake is kept";
    // 40 of the 100 ms are left, so the running shake still blocks a new one, also through the
    // overload that takes a direction.
    fx.UpdateShake(60);
    EXPECT_FALSE(fx.Shake(2, 1.0f, 90.0f, hip, 0));
    // 120 ms have now passed the duration of 100, which ends the shake without a stop call and
    // makes room for the next.
    fx.UpdateShake(60);
    EXPECT_TRUE(SameRotation(fx.UpdateShake(16), quat())) << "over: no rotation";
    EXPECT_TRUE(fx.Shake(2, 1.0f, hip, 0));
}

TEST_F(Effects, PlainShakeWobblesAboutYawAndRollAlongItsCurve)
{
    ASSERT_TRUE(fx.Shake(2, 1.0f, hip, 0));  // 500 ms, 30 degrees
    for (int remaining = 450; remaining > 0; remaining -= 50) {
        quat const q = fx.UpdateShake(50);
        float const r = remaining / 500.0f;
        float const a = r * 30.0f * kDeg;
        // The elapsed seconds, with a minus sign, drive both sines, and the roll swings three
        // times as fast as the yaw. With 450 ms left, a is 27 degrees and e is -0.05, so the yaw
        // is 27 * sin(-0.8), about -19.4 degrees, and the roll 27 * sin(-2.4), about -18.2.
        float const e = (remaining - 500) / 1000.0f;
        EXPECT_TRUE(SameRotation(q, quat(0.0f, a * std::sin(16 * e), a * std::sin(48 * e)))) << remaining;
    }
    // The tenth step brings the time left to exactly 0, which already counts as ended.
    EXPECT_TRUE(SameRotation(fx.UpdateShake(50), quat()));
    EXPECT_FALSE(fx.IsShaking());
}

// Whether the view also rolls is listed by hand, because the sine of the direction alone does not
// decide it: 45 degrees has a sine of 0.71 and yet no roll.
struct DirectionRow {
    float direction;
    bool rolls;
};

TEST_F(Effects, HitShakeTurnsTowardItsDirectionRisingThenDyingAway)
{
    for (DirectionRow row : {DirectionRow{0, false}, DirectionRow{90, true}, DirectionRow{180, false}, DirectionRow{270, true},
                             DirectionRow{45, false}, DirectionRow{300, true}}) {
        CameraEffects one(context);
        ASSERT_TRUE(one.Shake(0, 1.0f, row.direction, hip, 0));  // 300 ms, 10 degrees
        float peak = 0.0f;
        for (int remaining = 290; remaining > 0; remaining -= 10) {
            quat const q = one.UpdateShake(10);
            float const r = remaining / 300.0f;
            float const a = r * 10.0f * kDeg;
            // The envelope falls from 1 to 0.5 over the first quarter of the shake and on to 0
            // over the rest; both branches give 0.5 at r = 0.75. Its sine thus climbs from 0 to 1
            // and sinks back to 0. As a shrinks meanwhile, k is 7.5 degrees at that point and
            // largest a little earlier, about 7.6 degrees with 230 ms left.
            float const envelope = r > 0.75f ? 2 * r - 1 : r / 0.75f * 0.5f;
            float const k = a * std::sin(kPi * envelope);
            // The quarter turn picks the axis across the direction. For direction 0, theta is 90
            // degrees and the whole turn is a pitch of -k; for direction 90, theta is 180 degrees
            // and the turn is a yaw of -k with a roll of k.
            float const theta = (row.direction + 90.0f) * kDeg;
            float const roll = row.rolls ? k * std::sin(row.direction * kDeg) : 0.0f;
            EXPECT_TRUE(SameRotation(q, quat(-k * std::sin(theta), k * std::cos(theta), roll)))
                << row.direction << " at " << remaining;
            peak = std::max(peak, k);
        }
        // The strongest turn comes about a quarter into the shake, at about 3/4 of the amplitude.
        EXPECT_GT(peak, 0.74f * 10.0f * kDeg) << row.direction;
        EXPECT_LT(peak, 0.77f * 10.0f * kDeg) << row.direction;
    }
}

// Twelve frames bring the offset to -48; the thirteenth would give -52 and is held at -50. After
// the frame time the update takes the slide, crouch and sprint flags, in that order.
TEST_F(Effects, CrouchOffsetFallsFourPerFrameAndReachesTheBottomOnTheThirteenthFrame)
{
    int frames = 0;
    while (fx.CrouchOffset() > -50) {
        int const before = fx.CrouchOffset();
        fx.UpdateCrouchOffset(16, false, true, false);
        ++frames;
        // The last frame moves by 2 instead of 4, so it is left out of the step check.
        if (fx.CrouchOffset() > -50) {
            EXPECT_EQ(fx.CrouchOffset(), before - 4);
        }
        // Ends the test instead of looping forever if the offset stops short of -50.
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 13);
    fx.UpdateCrouchOffset(16, false, true, true);
    EXPECT_EQ(fx.CrouchOffset(), -46) << "sprinting rises again";
    fx.UpdateCrouchOffset(16, true, true, false);
    EXPECT_EQ(fx.CrouchOffset(), 0) << "a slide stands the view up at once";
    fx.UpdateCrouchOffset(16, false, false, false);
    EXPECT_EQ(fx.CrouchOffset(), 0);
}

TEST_F(Effects, SprintViewWaitsHalfASecondWidensOverOneAndReturnsWithinATenth)
{
    float fov = 0.5f;
    fx.StartSprintFOV(fov, false, false);
    int t = 0;
    // Fifty updates fill the delay of 500 ms. They return false because the view has not changed
    // yet.
    for (; t < 500; t += 10)
        EXPECT_FALSE(fx.UpdateSprintFOV(10, fov)) << t;
    EXPECT_FLOAT_EQ(fov, 0.5f);
    for (; t < 1500; t += 10) {
        ASSERT_TRUE(fx.UpdateSprintFOV(10, fov));
        // t is the time before this update, hence the added 10: the first widening step has a
        // share of 0.01 and gives 0.503, the last a share of 1 and 0.8.
        float const share = (t + 10 - 500) / 1000.0f;
        EXPECT_NEAR(fov, 0.5f + share * (0.79999995f - 0.5f), 1e-5f) << t;
    }
    EXPECT_NEAR(fov, 0.8f, 1e-6f);
    EXPECT_FALSE(fx.UpdateSprintFOV(10, fov)) << "widened: nothing more changes";

    fx.StopSprintFOV();
    int returning = 0;
    // The update that returns false ends the loop uncounted, so the sum holds just the time in
    // which the view moved.
    while (fx.UpdateSprintFOV(10, fov))
        returning += 10;
    EXPECT_LE(returning, 100);
    EXPECT_FLOAT_EQ(fov, 0.5f);
}

TEST_F(Effects, SprintViewStoppedOrRestartedHalfwayMovesOnFromWhereItIs)
{
    float fov = 0.5f;
    fx.StartSprintFOV(fov, false, false);
    for (int t = 0; t < 900; t += 10)
        fx.UpdateSprintFOV(10, fov);
    // 900 ms less the delay of 500 leave 400 of the 1000 ms of widening, so the view stands at 0.5
    // + 0.4 * 0.3 = 0.62.
    float const reached = fov;  // 40 % widened
    EXPECT_NEAR(reached, 0.5f + 0.4f * 0.3f, 1e-4f);
    fx.StopSprintFOV();
    // One millisecond moves the view very little, so a jump to either end of the range would
    // exceed the tolerance of 0.01.
    ASSERT_TRUE(fx.UpdateSprintFOV(1, fov));
    EXPECT_NEAR(fov, reached, 0.01f) << "the return starts where the widening stopped";
    fx.UpdateSprintFOV(19, fov);
    float const back = fov;
    EXPECT_LT(back, reached);
    fx.StartSprintFOV(0.7f, false, false);
    ASSERT_TRUE(fx.UpdateSprintFOV(1, fov));
    EXPECT_NEAR(fov, back, 0.01f) << "widening again resumes from the same point, on the first base";
    for (int t = 0; t < 2000; t += 10)
        fx.UpdateSprintFOV(10, fov);
    EXPECT_NEAR(fov, 0.8f, 1e-5f);
}

TEST_F(Effects, SprintViewIsRefusedInAMatchAndWhileTogglingAndAStopInTheDelayKeepsTheView)
{
    float fov = 0.5f;
    fx.StartSprintFOV(fov, true, false);
    EXPECT_FALSE(fx.IsSprintFovActive());
    fx.StartSprintFOV(fov, false, true);
    EXPECT_FALSE(fx.IsSprintFovActive());
    fx.StopSprintFOV();  // nothing to stop
    fx.StartSprintFOV(fov, false, false);
    // 200 ms lie inside the delay, so there is nothing to return from and the stop ends the effect
    // at once. The 2000 ms that follow outlast the delay and show that no widening was left
    // pending.
    fx.UpdateSprintFOV(200, fov);
    fx.StopSprintFOV();
    EXPECT_FALSE(fx.IsSprintFovActive());
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(fx.UpdateSprintFOV(10, fov));
    EXPECT_FLOAT_EQ(fov, 0.5f);
    fx.StartSprintFOV(fov, false, false);
    EXPECT_TRUE(fx.IsSprintFovActive()) << "a later sprint widens again";
}

TEST_F(Effects, ShootingDriftStaysWithinItsKickAndTurnsBack)
{
    // Kick speeds 0.01..0.03 degrees per ms, 100 ms kicks; the strongest draw (rand 0 -> -1).
    fx.StartShootingDamping(100, 300, 0, 0, 200);
    // Kicks alternate the strongest draws both ways (each kick takes a draw and a direction).
    for (int i = 0; i < 8; ++i)
        context.Script({i % 2 ? 99 : 0, 90});
    float peak = 0.0f;
    bool turnedBack = false;
    for (int ms = 0; ms < 400; ++ms) {
        quat const q = fx.UpdateShootingDamping(1);
        peak = std::max(peak, std::fabs(fx.DampYawDeg()));
        // Half a degree below the peak is far more than the 0.03 degrees of a single step, so it
        // marks a real return and not the jitter of one frame.
        if (ms > 10 && std::fabs(fx.DampYawDeg()) < peak - 0.5f)
            turnedBack = true;
        // Both tilt bounds were given as 0, so the rotation is a yaw alone.
        EXPECT_TRUE(SameRotation(q, quat(0.0f, fx.DampYawDeg() * kDeg, 0.0f), 1e-4f));
    }
    EXPECT_GT(peak, 1.4f);
    // 1.5 degrees of the continuous kick, plus a step of the 1 ms frames at its end and the
    // step past the rest a new kick starts from.
    EXPECT_LE(peak, 1.5f + 2 * 0.03f);
    EXPECT_TRUE(turnedBack);

    fx.StopShootingDamping();
    EXPECT_FALSE(fx.IsShootingDampingActive());
    float last = std::fabs(fx.DampYawDeg());
    // The drift has to arrive at exactly 0 and not merely near it; the bound of 400 ms keeps the
    // loop finite if it does not.
    for (int ms = 0; ms < 400 && fx.DampYawDeg() != 0.0f; ++ms) {
        fx.UpdateShootingDamping(1);
        EXPECT_LE(std::fabs(fx.DampYawDeg()), last + 1e-6f) << "after the stop the drift only returns";
        last = std::fabs(fx.DampYawDeg());
    }
    EXPECT_EQ(fx.DampYawDeg(), 0.0f);
}

TEST_F(Effects, TiltKickTurnsAboutItsDrawnDirection)
{
    // With equal lower and upper bounds the draw cannot change the tilt speed: 200 stands for 0.02
    // degrees per ms, so 10 ms tilt the view by 0.2 degrees.
    fx.StartShootingDamping(100, 100, 200, 200, 100);
    context.Script({75, 90});  // r = 0.5, direction 90 degrees
    fx.UpdateShootingDamping(10);
    float const tilt = fx.DampTiltDeg();
    EXPECT_NEAR(tilt, 10 * 0.02f, 1e-6f);
    // An update of 0 ms returns the rotation without moving the drift on, so it can be compared
    // with the angles just read.
    EXPECT_TRUE(SameRotation(fx.UpdateShootingDamping(0), quat(tilt * kDeg, fx.DampYawDeg() * kDeg, 0.0f), 1e-4f));
}

TEST_F(Effects, LandingBounceDipsRisesAndSettles)
{
    fx.StartJumpDownBounce();
    float angle = 0.0f;
    int frames = 0;
    for (; frames < 40; ++frames)
        angle = fx.UpdateJumpDownBounce(16, true);
    // 0.0035 per frame up to 0.1: 29 frames reach 0.1015; the view takes what lies beyond 0.03.
    EXPECT_NEAR(angle, 0.1015f - 0.03f, 1e-5f);
    // From here the built-up angle feeds a dying swing. The swing takes the full 0.1015 as its
    // size, not the value less 0.03 that the updates in the air returned.
    fx.StopJumpDownBounce();
    float const start = 0.1015f;
    struct Point {
        int elapsed;
        float expected;
    };
    EXPECT_NEAR(fx.UpdateJumpDownBounce(125, false), -start, 1e-5f) << "landing: the dip";
    // The cosine of a quarter turn is 0: the view passes through level halfway between the dip and
    // the top.
    EXPECT_NEAR(fx.UpdateJumpDownBounce(125, false), -start * std::cos(kPi * 125 / 250.0f), 1e-5f);
    EXPECT_NEAR(fx.UpdateJumpDownBounce(250, false), -start * std::cos(kPi), 1e-5f) << "750 ms left: the top";
    // Below 750 ms the swing shrinks with the time left.
    float amount = start;
    // The amount is replaced after the check, so a step swings with the size left by the step
    // before. At t = 500 that is -0.1015 * cos(120 degrees) = 0.0508; then the amount is 0.0677
    // and t = 250 gives -0.0677 * cos(60 degrees) = -0.0338.
    for (int t = 500; t > 0; t -= 250) {
        float const got = fx.UpdateJumpDownBounce(250, false);
        EXPECT_NEAR(got, -amount * std::cos(kPi * t / 750.0f), 1e-5f) << t;
        amount = start * t / 750.0f;
    }
    EXPECT_EQ(fx.UpdateJumpDownBounce(250, false), 0.0f);
    EXPECT_LE(fx.BounceTimer(), 0);
}

TEST_F(Effects, ElevationAngleMatchesTheEngineNodeAndTheRecoilIsTheShortestTurn)
{
    for (float pitch : {-0.6f, -0.1f, 0.0f, 0.25f, 1.2f}) {
        quat const q(pitch, 0.3f, 0.0f);
        boost::intrusive_ptr<lumora::scene::CEmptySceneNode> node(new lumora::scene::CEmptySceneNode());
        node->setRotation(q);
        node->updateAbsolutePosition(false);
        float const* m = node->getAbsoluteTransformation().pointer();
        // Elements 8 to 10 are the turned z axis, along which the view looks. A positive pitch
        // lowers it, hence the minus before the arc tangent.
        lumora::core::vector3df const f(m[8], m[9], m[10]);
        float const engine = -std::atan2(f.Y, std::sqrt(f.X * f.X + f.Z * f.Z));
        EXPECT_NEAR(CameraEffects::ComputeElevationAngle(q), engine, 1e-5f) << pitch;
        EXPECT_NEAR(CameraEffects::ComputeElevationAngle(q), pitch, 1e-5f) << "a pitch turn looks down by itself";
    }
    fx.StartCameraRecoil(0.1f);
    EXPECT_NEAR(fx.GetCameraRecoil(0.3f), 0.2f, 1e-6f);
    EXPECT_NEAR(fx.GetCameraRecoil(-0.2f), -0.3f, 1e-6f);
    // From 3 to -3 the plain difference is -6, more than half a circle, so a full turn is added
    // and 0.283 remains.
    fx.StartCameraRecoil(3.0f);
    EXPECT_NEAR(fx.GetCameraRecoil(-3.0f), 2 * kPi - 6.0f, 1e-5f) << "across pi";
}

TEST_F(Effects, RotationCheckCountsTheTurnAcrossPiAndAStillViewAddsNothing)
{
    fx.RotationCheck(true, 0.2f, 3.0f);
    float yaw = 3.0f;
    // Thirty steps make 3 radians, 171.9 degrees, which the total cuts to 171. A falling yaw
    // counts upwards.
    for (int i = 0; i < 30; ++i) {
        yaw -= 0.1f;  // turning one way by 3 radians
        fx.UpdateRotationCheck(0.2f, yaw);
    }
    EXPECT_EQ(fx.GetTotalYRotation(), static_cast<int>(3.0f / kDeg));
    EXPECT_EQ(fx.GetTotalXRotation(), 0) << "a pitch that does not move stays at 0";
    // Forty more steps make 7 radians in all, 401 degrees: the total is not folded back into one
    // circle. The pitch falls from 0.2 to 0 in the first step and counts once, 11.46 degrees cut
    // to 11.
    for (int i = 0; i < 40; ++i) {
        yaw -= 0.1f;
        if (yaw < -kPi)
            yaw += 2 * kPi;  // wrapped as the game keeps yaws
        fx.UpdateRotationCheck(0.0f, yaw);
    }
    EXPECT_EQ(fx.GetTotalYRotation(), static_cast<int>(7.0f / kDeg));
    EXPECT_EQ(fx.GetTotalXRotation(), static_cast<int>(0.2f / kDeg));
    fx.RotationCheck(false, 0, 0);
    fx.UpdateRotationCheck(1.0f, 1.0f);
    EXPECT_EQ(fx.GetTotalYRotation(), 0);
}

TEST_F(Effects, SwayLagsBehindTheTurnAndTheReticleTurnsTheSpine)
{
    CameraEffects::SpineInput in;
    in.yawChange = 0.1f;
    auto out = fx.UpdateSpine(33, in);
    // 33 ms give a share of 0.495, so the sway is -0.01485, against the direction of the turn.
    float const f = 33 / 33.333332f * 0.5f;
    EXPECT_NEAR(fx.SwayYaw(), -0.03f * f, 1e-6f);
    EXPECT_NEAR(out.yawTurn, fx.SwayYaw(), 1e-6f);
    in.yawChange = 2 * kPi - 0.1f;  // a wrapped turn is a small one
    fx.ResetSway();
    fx.UpdateSpine(33, in);
    EXPECT_NEAR(fx.SwayYaw(), 0.03f * f, 1e-5f);

    fx.ResetSway();
    in = {};
    // A reticle unit turns the spine by 0.0003 radians, and the vertical sign is reversed: -50
    // gives +0.015.
    in.reticle = {100.0f, -50.0f};
    out = fx.UpdateSpine(16, in);
    EXPECT_NEAR(out.yawTurn, 0.03f, 1e-6f);
    EXPECT_NEAR(out.pitchTurn, 0.015f, 1e-6f);
    in.ironSight = true;
    out = fx.UpdateSpine(16, in);
    EXPECT_EQ(out.yawTurn, 0.0f) << "in iron sight the reticle stays central";

    fx.SetCrouchOffset(-25);
    in = {};
    out = fx.UpdateSpine(16, in);
    EXPECT_NEAR(out.move.X, 0.5f, 1e-6f);
    EXPECT_NEAR(out.move.Y, 1.5f, 1e-6f);
    in.ironSight = true;
    EXPECT_EQ(fx.UpdateSpine(16, in).move.Y, 0.0f);
    // While the sight is toggling, the vertical shift follows the progress instead of dropping to
    // 0: a quarter of 1.5 is 0.375.
    in.toggling = true;
    in.toggleProgress = 0.25f;
    EXPECT_NEAR(fx.UpdateSpine(16, in).move.Y, 1.5f * 0.25f, 1e-6f);
}

TEST_F(Effects, StopAllEndsShakeBounceAndDrift)
{
    fx.Shake(7, 1.0f, hip, 0);
    fx.StartShootingDamping(100, 300, 0, 0, 200);
    context.Script({0, 0});
    fx.UpdateShootingDamping(20);
    fx.StartJumpDownBounce();
    fx.UpdateJumpDownBounce(16, true);
    // Stopping puts the bounce into its swing, so without the call below the next update would
    // still dip the view.
    fx.StopJumpDownBounce();
    fx.StopAllCameraShake();
    EXPECT_FALSE(fx.IsShaking());
    EXPECT_FALSE(fx.IsShootingDampingActive());
    EXPECT_EQ(fx.DampYawDeg(), 0.0f);
    EXPECT_EQ(fx.UpdateJumpDownBounce(16, false), 0.0f);
    EXPECT_TRUE(SameRotation(fx.UpdateShake(16), quat()));
    EXPECT_TRUE(SameRotation(fx.UpdateShootingDamping(16), quat()));
}

} // namespace
