// The world frame: its steps in order, game-speed easing, the clock, render preparation once
// per world time step, the nuke flash curve and mission-failure texts.
#include "World/Objects/GameObject.h"
#include "World/World.h"
#include "World/LevelData/WorldDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test gets a fresh scene, settings and player, and builds its own World from them, so a test
// that needs post effects switches them on before that. The player belongs to no world until a
// test hands it over with SetPlayer.
struct Frame : ::testing::Test {
    WorldScene scene;
    WorldSettings settings;
    GameObject player{8, nullptr, nullptr};
};

TEST_F(Frame, StepsRunInTheirOrderOncePerUpdate)
{
    settings.postEffects = true;
    World world(scene, settings);
    std::vector<char const*> trace;
    world.SetTrace(&trace);
    world.Update(33);
    // The trace holds C string pointers; copying them into std::string makes the comparison go by
    // text and not by address.
    std::vector<std::string> const steps(trace.begin(), trace.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"lights", "speed", "objectives", "controls", "awareness", "objects", "level managers", "music",
                                               "listener", "clock", "nuke"}));
    EXPECT_EQ(world.GetAmbientMusicUpdates(), 1);
    EXPECT_EQ(world.GetControlUpdates(), 1);
}

TEST_F(Frame, GameSpeedEasesTowardItsTarget)
{
    World world(scene, settings);
    world.SetSpeedFactorTarget(0.5f);
    world.Update(33);
    // Expected is 0.495 of the way from 1 to 0.5: 33 ms * 0.015 = 0.495, and 1 - 0.5 * 0.495 =
    // 0.7525.
    EXPECT_NEAR(world.GetSpeedFactor(), 0.7525f, 1e-5f);
    // The scaled step is cut to whole milliseconds: 33 * 0.7525 = 24.83 becomes 24.
    EXPECT_EQ(world.GetFrameTime(), static_cast<int>(33 * world.GetSpeedFactor()));
    // A gap as small as 0.005 is closed in one update, so the speed becomes exactly equal to its
    // target and does not creep toward it for ever.
    world.SetSpeedFactorTarget(world.GetSpeedFactor() + 0.005f);
    world.Update(33);
    EXPECT_EQ(world.GetSpeedFactor(), world.GetSpeedFactorTarget());
    // A long frame never carries the speed past its target.
    world.SetSpeedFactorTarget(2.0f);
    // At the same rate 100 ms would cover 1.5 times the gap, which is why the easing needs a
    // limit.
    world.Update(100);
    EXPECT_LE(world.GetSpeedFactor(), 2.0f);
}

TEST_F(Frame, LivingPlayerInAMatchStepsInRealTime)
{
    World world(scene, settings);
    world.SetMultiplayer(true);
    world.SetPlayer(&player);
    world.SetSpeedFactorTarget(0.5f);
    world.SetSpeedFactor(0.5f);
    world.Update(40);
    // The speed factor of 0.5 is ignored while the match has its player; once the player is taken
    // away the same 40 ms step shrinks to 20.
    EXPECT_EQ(world.GetFrameTime(), 40);
    world.SetPlayer(nullptr);
    world.Update(40);
    EXPECT_EQ(world.GetFrameTime(), 20);
}

// No time passes, so the clock stays at 50, but the counters that go by frames still move: hidden
// frames from 2 to 1 and the checkpoint cooldown from 4 to 3.
TEST_F(Frame, ZeroStepStillCountsTheFrame)
{
    World world(scene, settings);
    world.SetTime(50);
    world.SetHiddenFrames(2);
    world.SetCheckPointCooldown(4);
    world.Update(0);
    EXPECT_EQ(world.GetTime(), 50);
    EXPECT_EQ(world.GetPreviousTime(), 50);
    EXPECT_EQ(world.GetFrameCount(), 1);
    EXPECT_EQ(world.GetHiddenFrames(), 1);
    EXPECT_EQ(world.GetCheckPointCooldown(), 3);
    EXPECT_EQ(world.GetEventTimer(), -1);
}

// Preparation is tied to world time and not to calls or frames: the second call and the one after
// a zero step find the time unchanged and do nothing, while 16 ms more makes it run again.
TEST_F(Frame, RenderPreparationRunsOncePerWorldTimeStep)
{
    World world(scene, settings);
    world.PrepareRender();
    world.PrepareRender();
    EXPECT_EQ(world.GetPrepareCount(), 1);
    world.Update(0);
    world.PrepareRender();
    EXPECT_EQ(world.GetPrepareCount(), 1);
    world.Update(16);
    world.PrepareRender();
    EXPECT_EQ(world.GetPrepareCount(), 2);
}

TEST_F(Frame, StartMakesTheWorldStartedAndReallyStartedAfterThreeFrames)
{
    World world(scene, settings);
    EXPECT_FALSE(world.IsStarted());
    world.Start();
    EXPECT_TRUE(world.IsStarted());
    EXPECT_EQ(world.GetHiddenFrames(), 3);
    // Start sets three hidden frames and each update uses up one, so after two updates one is left
    // and the world is not yet really started.
    for (int frame = 0; frame < 2; ++frame)
        world.Update(16);
    EXPECT_FALSE(world.IsReallyStarted());
    world.Update(16);
    EXPECT_TRUE(world.IsReallyStarted());
}

TEST_F(Frame, NukeFlashRisesThenFallsFourSecondsAndNeverShowsAboveOne)
{
    settings.postEffects = true;
    World world(scene, settings);
    // The level stays where it is and only the rate is set, to a rise of 2 per second, or 0.04 for
    // each 20 ms update.
    world.SetNukeEffect(world.GetNukeEffectLevel(), 2.0f);
    int frames = 0;
    // The rate turning from positive to negative marks the peak; the frame limit keeps a curve
    // that never turns from hanging the test.
    while (world.GetNukeEffectRate() > 0 && frames < 1000) {
        world.Update(20);
        EXPECT_LE(world.GetNukeFactor(), 1.0f);
        ++frames;
    }
    // 1.2 at 2 per second: 0.6 s, one frame more when the float sum falls just short.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
    EXPECT_FLOAT_EQ(world.GetNukeEffectLevel(), 1.0f);
    EXPECT_FLOAT_EQ(world.GetNukeFactor(), 1.0f);
    int fall = 0;
    while (world.GetNukeEffectRate() < 0 && fall < 1000) {
        world.Update(100);
        EXPECT_LE(world.GetNukeFactor(), 1.0f);
        ++fall;
    }
    // Falling from 1 to 0 over four seconds takes 40 updates of 100 ms, with one more allowed for
    // float rounding.
    EXPECT_GE(fall, 40);
    EXPECT_LE(fall, 41);
    EXPECT_FLOAT_EQ(world.GetNukeFactor(), 0.0f);
}

TEST_F(Frame, MissionFailureTextComesFromTheLevelsList)
{
    World world(scene, settings);
    world.FailMission(true, 1);
    EXPECT_TRUE(world.IsMissionFailed());
    // The failure asked for entry 1 before there was a list, so there is no text yet. The same
    // index finds 0x50011 once the list is set, which shows that the lookup happens when the text
    // is asked for.
    EXPECT_EQ(world.GetFailTextId(), -1);
    world.SetFailTexts({0x50010, 0x50011});
    EXPECT_EQ(world.GetFailTextId(), 0x50011);
    // An index of -1 keeps the text chosen earlier.
    world.FailMission(false, -1);
    EXPECT_EQ(world.GetFailTextId(), 0x50011);
    // Index 7 lies outside the two-entry list and must give -1, not a read past its end.
    world.SetFailTextId(7);
    EXPECT_EQ(world.GetFailTextId(), -1);
}

TEST_F(Frame, LoadOfALevelWithoutScenesFailsAtOnce)
{
    World world(scene, settings);
    WorldDescriptor descriptor;
    EXPECT_EQ(world.Load(descriptor, false), World::kLoadFailed);
    // Loading again after a failure must report the failure again.
    EXPECT_EQ(world.Load(descriptor, false), World::kLoadFailed);
    EXPECT_NE(world.LoadError().find("no main scene database"), std::string::npos);
}

} // namespace
