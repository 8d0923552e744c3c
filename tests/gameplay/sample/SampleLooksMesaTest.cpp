// On Mesa, the program plays the sample mission with the looks its device profile switches on:
// the level is batched, its blob shadows, portal curtains and post effects are made, and the
// first room still shows in its own colours with no clear colour left on the screen.
#include "gameplay/sample/SampleMesaRun.h"

#include "InGame/Gameplay.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace sample = vntools::sample;

TEST(SampleLooksMesa, TheProgramsLevelIsBatchedWithShadowsCurtainsAndPostEffects)
{
    bool batched = false, shadows = false, curtains = false, postEffects = false, nullDriver = true;
    int clear = 0, floor = 0;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        if (!world || !sampletest::HasMesaFrame())
            return;
        WorldSettings const& settings = gameplay->GetWorldSettings();
        nullDriver = settings.nullDriver;
        postEffects = settings.postEffects;
        batched = gameplay->GetScene().m_batchCompiled;
        shadows = world->GetShadowManager() != nullptr;
        curtains = world->GetCurtainManager() != nullptr;
        for (int y = 0; y < sampletest::kMesaHeight; y += 8)
            for (int x = 0; x < sampletest::kMesaWidth; x += 8)
                clear += sampletest::MesaPixel(x, y) == sampletest::Pixel{0, 0, 0} ? 1 : 0;
        sampletest::Pixel const below = sampletest::MesaPixel(sampletest::kMesaWidth / 2, sampletest::kMesaHeight - 20);
        for (int i = 0; i < 3; ++i)
            floor += std::abs(below[static_cast<std::size_t>(i)] - sample::kFloorColour[static_cast<std::size_t>(i)]) <= 6 ? 1 : 0;
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_FALSE(nullDriver);
    EXPECT_TRUE(batched) << "the drawing driver compiles the level's batch";
    EXPECT_TRUE(shadows);
    EXPECT_TRUE(curtains);
    EXPECT_TRUE(postEffects);
    EXPECT_EQ(clear, 0) << "samples left in the clear colour";
    EXPECT_EQ(floor, 3) << "the floor below the view in its colour";
}

} // namespace
