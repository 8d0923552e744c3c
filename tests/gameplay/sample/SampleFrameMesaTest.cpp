// The program's drawn frame in the sample mission: the scene's clock advances by the frame's
// step, stands while the level is paused and runs slow with the world's slow motion.
#include "gameplay/sample/SampleMesaRun.h"

#include "World/GameplayHud.h"
#include "World/World.h"

#include "lumora/scene/manager/CSceneManager.h"

#include <gtest/gtest.h>

namespace {

TEST(SampleFrameMesa, TheScenesClockStandsWhilePausedAndFollowsTheSlowMotion)
{
    struct Seen {
        float playing = -1, paused = -1, slow = -1;
    } seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        auto* scene = dynamic_cast<lumora::scene::CSceneManager*>(game.GetDevice()->getSceneManager());
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        if (!scene || !world || !gameplay->GetHud())
            return;
        auto step = [&] {
            float const before = scene->getTotalTime();
            game.Frame();
            return scene->getTotalTime() - before;
        };
        seen.playing = step();
        gameplay->GetHud()->Pause(false, false);
        game.Frame();
        seen.paused = step();
        gameplay->GetHud()->UnPause(false);
        game.Frame();
        world->m_speedFactor = world->m_speedFactorTarget = 0.5f;
        game.Frame();
        seen.slow = step();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_FLOAT_EQ(seen.playing, sampletest::SampleGame::kFrameMs);
    EXPECT_FLOAT_EQ(seen.paused, 0.0f);
    EXPECT_FLOAT_EQ(seen.slow, sampletest::SampleGame::kFrameMs * 0.5f);
}

} // namespace
