// The gameplay screen effects on the post-effect stack: each timed effect's parameter curve and
// end, the kill camera on world time, the motion blur's turn threshold, the sprint blur's fade
// and the low-health desaturation.
#include "gameplay/effects/PostEffectsWorld.h"

#include "Level/ScreenEffects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = PostEffects;

// The fixture runs the screen effects step by step on a real effect stack and reads the parameters
// they leave there. A timed effect is started, then advanced by UpdatePostEffect, which computes
// the curve from the time reached before the step and adds the step afterwards. So the first
// update shows the curve at 0, and an effect ends one step after its duration is reached. The
// option-driven effects need no start: they follow the inputs of each update.
class ScreenEffectsTest : public effectstest::PostEffectsWorld {
protected:
    void SetUp() override
    {
        StartEffects();
        fx = std::make_unique<ScreenEffects>(effects.get());
        // All options start off, so a test sees just the option it switches on.
        fx->m_options = {false, false, false};
    }
    void TearDown() override
    {
        // The effects were built on a bare pointer to the stack, so they go before the base class
        // tears down.
        fx.reset();
        PostEffectsWorld::TearDown();
    }
    // Steps of dt until the timed effect ends (bounded); the effect time it reached.
    int RunToEnd(int dt, ScreenEffects::Inputs const& in = {})
    {
        // Counts the time of this call alone; steps a test made before it are not included. An
        // effect that never ends gives 10000 steps of dt, which fails the caller's comparison.
        int elapsed = 0;
        for (int i = 0; i < 10000 && fx->Current() != ScreenEffects::kNone; ++i) {
            fx->UpdatePostEffect(dt, in);
            elapsed += dt;
        }
        return elapsed;
    }
    std::unique_ptr<ScreenEffects> fx;
};

TEST_F(ScreenEffectsTest, AFlashBangDrivesItsThresholdFromMinusOneToOneAndEndsAtItsDuration)
{
    fx->m_flashDuration = 5.0f;
    fx->StartPostEffect(ScreenEffects::kFlash);
    fx->UpdatePostEffect(500, {});
    EXPECT_EQ(effects->GetDefaultEffect(), P::Flash);
    EXPECT_TRUE(effects->IsEffectActiveBool(P::Flash));
    EXPECT_FLOAT_EQ(effects->EffectAs<P::EffectParamFlash>(P::Flash).threshold, -1.0f);
    for (int i = 0; i < 4; ++i)
        fx->UpdatePostEffect(500, {});
    // The fifth update sees 2000 ms of 5000: -1 + 2 * 0.4 = -0.2.
    EXPECT_FLOAT_EQ(effects->EffectAs<P::EffectParamFlash>(P::Flash).threshold, -0.2f);
    // Five updates have brought the time to 2500. Five more reach 5000, and a sixth draws the last
    // value, 1, and ends the effect: 6 * 500 = 3000.
    EXPECT_EQ(RunToEnd(500), 3000);
    EXPECT_FLOAT_EQ(effects->EffectAs<P::EffectParamFlash>(P::Flash).threshold, 1.0f);
    EXPECT_FALSE(effects->IsEffectActiveBool(P::Flash));
    EXPECT_EQ(effects->GetDefaultEffect(), P::None);
}

TEST_F(ScreenEffectsTest, TheKillCameraLastsItsTimeInWorldTimeSoSlowMotionStretchesIt)
{
    for (float speed : {1.0f, 0.5f}) {
        fx->StartPostEffect(ScreenEffects::kKillCam);
        ScreenEffects::Inputs in;
        in.speedFactor = speed;
        fx->UpdatePostEffect(100, in);
        EXPECT_EQ(effects->GetDefaultEffect(), P::RadialBlur);
        int const frames = 100 + RunToEnd(100, in);
        // At full speed 12 steps reach 1200 ms and the 13th ends it, 1300 in all. At half speed a
        // step counts 50 ms, so it takes 24 steps and a closing one, 2500.
        EXPECT_EQ(frames, speed == 1.0f ? 1300 : 2500) << speed;
    }
    fx->StartPostEffect(ScreenEffects::kKillCam);
    for (int i = 0; i < 2; ++i)
        fx->UpdatePostEffect(50, {});
    // The second step sees the 50 ms of the first, where the blur has a quarter of its full
    // strength of -0.015; the steps after it reach the full value.
    EXPECT_FLOAT_EQ(effects->EffectAs<P::EffectParamRadialBlur>(P::RadialBlur).scale, -0.015f * 0.25f);
    for (int i = 0; i < 10; ++i)
        fx->UpdatePostEffect(50, {});
    EXPECT_FLOAT_EQ(effects->EffectAs<P::EffectParamRadialBlur>(P::RadialBlur).scale, -0.015f);
}

TEST_F(ScreenEffectsTest, WakingUpBlursLessAndLessForFiveSeconds)
{
    fx->StartPostEffect(ScreenEffects::kWakeUp);
    fx->UpdatePostEffect(2500, {});
    // A reference into the stack's own parameters, so the checks after later updates read the new
    // values.
    auto& blur = effects->EffectAs<P::EffectParamBlur>(P::Blur);
    EXPECT_FLOAT_EQ(blur.strength, 4.0f);
    EXPECT_FLOAT_EQ(blur.blurOffsetX, 0.004f);
    fx->UpdatePostEffect(2500, {});
    // This update sees 2500 ms, half of the five seconds: the strength has dropped from 4 to 2.5
    // while the offset has grown by 0.002.
    EXPECT_FLOAT_EQ(blur.strength, 2.5f);
    EXPECT_NEAR(blur.blurOffsetY, 0.004f + 0.002f, 1e-6f);
    fx->UpdatePostEffect(100, {});
    EXPECT_EQ(fx->Current(), ScreenEffects::kNone);
}

TEST_F(ScreenEffectsTest, HurtShakesByTheHealthLeftForHalfASecond)
{
    ScreenEffects::Inputs in;
    in.health = 25.0f;
    in.maxHealth = 100.0f;
    fx->StartPostEffect(ScreenEffects::kHurt);
    fx->UpdatePostEffect(125, in);
    EXPECT_TRUE(effects->IsEffectActiveBool(P::Photo));
    fx->UpdatePostEffect(125, in);
    EXPECT_FALSE(effects->IsEffectActiveBool(P::Photo));
    EXPECT_NEAR(effects->EffectAs<P::EffectParamPhoto>(P::Photo).offsetX, 0.005f * std::sin(0.25f * 3.14159265f), 1e-6f);
    // Two steps came before, so the total is 625 ms: four steps reach 500 and the fifth ends the
    // shake.
    EXPECT_EQ(RunToEnd(125, in), 375);
}

TEST_F(ScreenEffectsTest, OnlyATurnOfMoreThanTheThresholdStartsTheMotionBlur)
{
    fx->m_options.motionBlur = true;
    ScreenEffects::Inputs in;
    in.angleA = 0.021f;
    fx->UpdatePostEffect(33, in);
    EXPECT_EQ(fx->Current(), ScreenEffects::kNone);
    // Just above the 0.021 that started nothing. The second angle goes from -3.14159 to 3.14159, a
    // plain difference of 6.28318; less a full turn that is about -0.0000053, so the blur along x
    // stays near zero.
    in.angleA = 0.0211f;
    in.angleB = 3.14159f;
    in.previousAngleB = -3.14159f;
    fx->UpdatePostEffect(33, in);
    EXPECT_EQ(fx->Current(), ScreenEffects::kMotionBlur);
    EXPECT_EQ(effects->GetDefaultEffect(), P::MotionBlur);
    auto& blur = effects->EffectAs<P::EffectParamMotionBlur>(P::MotionBlur);
    EXPECT_NEAR(blur.blurOffsetY, -0.019f * 0.0211f, 1e-7f);
    EXPECT_NEAR(blur.blurOffsetX, 0.019f * -0.0000053f, 1e-6f) << "the turn across pi is the short one";
    fx->UpdatePostEffect(33, {});
    EXPECT_EQ(fx->Current(), ScreenEffects::kNone);
    EXPECT_FALSE(effects->IsEffectActiveBool(P::MotionBlur));
}

TEST_F(ScreenEffectsTest, LowHealthDesaturatesFromEightyPercentDownToTen)
{
    fx->m_options.lowHealthEffect = true;
    struct Case {
        float health;
        bool active;
        float scale;
    };
    // The scale is (80 - health) / 70 in percent, held at 1 below ten: 79 gives 1/70, 45 gives
    // 35/70, and 2 stays at 1. Exactly 80 is still off, and the closing 100 shows the effect being
    // switched off again.
    for (Case c : {Case{80.0f, false, 0.0f}, Case{79.0f, true, 0.0142857f}, Case{45.0f, true, 0.5f},
                   Case{10.0f, true, 1.0f}, Case{2.0f, true, 1.0f}, Case{100.0f, false, 0.0f}}) {
        ScreenEffects::Inputs in;
        in.health = c.health;
        in.maxHealth = 100.0f;
        fx->UpdatePostEffect(33, in);
        EXPECT_EQ(effects->IsEffectActive(P::Desaturate), c.active) << c.health;
        EXPECT_EQ(effects->IsEffectActiveBool(P::Desaturate), c.active) << c.health;
        if (c.active) {
            EXPECT_NEAR(effects->EffectAs<P::EffectParamDesaturate>(P::Desaturate).scale, c.scale, 1e-5f) << c.health;
        }
    }
    ScreenEffects::Inputs dead;
    // By health alone, 0 would mean full grey; here the death counter decides instead.
    dead.health = 0.0f;
    dead.deadInMatch = true;
    dead.deathCounter = 150;
    fx->UpdatePostEffect(33, dead);
    EXPECT_FALSE(effects->IsEffectActive(P::Desaturate)) << "the death counter gives the colour back";
}

TEST_F(ScreenEffectsTest, AfterSprintingTheBlurJumpsBackAndFadesOutWithinHalfASecond)
{
    fx->m_options.sprintEffect = true;
    ScreenEffects::Inputs in;
    in.sprintMs = 2000;
    fx->UpdatePostEffect(33, in);
    EXPECT_TRUE(effects->IsEffectActive(P::RadialCircleBlur));
    EXPECT_FLOAT_EQ(effects->EffectAs<P::EffectParamRadialCircleBlur>(P::RadialCircleBlur).scale, -0.01f);
    in.sprintMs = 0;
    fx->UpdatePostEffect(100, in);
    // The level jumps to -0.5 at once, then rises by 0.1 per 100 ms; the blur's scale is a
    // hundredth of it, -0.005 here.
    EXPECT_FLOAT_EQ(fx->SprintLevel(), -0.5f);
    EXPECT_FLOAT_EQ(effects->EffectAs<P::EffectParamRadialCircleBlur>(P::RadialCircleBlur).scale, -0.005f);
    int steps = 0;
    while (effects->IsEffectActive(P::RadialCircleBlur) && steps < 100) {
        fx->UpdatePostEffect(100, in);
        ++steps;
    }
    // Five steps of 0.1 from -0.5, one more when float steps leave a crumb below 0.
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 6);
    // The comparison is exact: the fade must finish on 0 itself, without a float remainder or an
    // overshoot.
    EXPECT_EQ(fx->SprintLevel(), 0.0f);
    EXPECT_FALSE(effects->IsEffectActiveBool(P::RadialCircleBlur));
}

TEST_F(ScreenEffectsTest, FreezeHoldsUntilStoppedAndANewEffectReplacesTheOld)
{
    fx->StartPostEffect(ScreenEffects::kFreeze);
    fx->UpdatePostEffect(33, {});
    EXPECT_TRUE(effects->IsEffectActiveBool(P::Freeze));
    // A hundred seconds pass without ending it, unlike the timed effects.
    for (int i = 0; i < 100; ++i)
        fx->UpdatePostEffect(1000, {});
    EXPECT_EQ(fx->Current(), ScreenEffects::kFreeze);
    fx->StartPostEffect(ScreenEffects::kFlash);
    // Replacing a running effect starts the clock anew, so the flash does not inherit the time the
    // freeze had run.
    EXPECT_EQ(fx->Time(), 0);
    fx->StopPostEffect();
    EXPECT_EQ(fx->Current(), ScreenEffects::kNone);
    EXPECT_EQ(effects->GetDefaultEffect(), P::None);
}

TEST(ScreenEffectsWithoutStack, NothingStartsWithoutAPostEffectStack)
{
    // A null stack is accepted: starting and updating do nothing, and no effect becomes current.
    ScreenEffects fx(nullptr);
    fx.StartPostEffect(ScreenEffects::kFlash);
    fx.UpdatePostEffect(33, {});
    EXPECT_EQ(fx.Current(), ScreenEffects::kNone);
}

} // namespace
