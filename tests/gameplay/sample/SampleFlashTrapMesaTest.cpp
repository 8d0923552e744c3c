// On Mesa, the flash of the mine's tripwire in the first mission, against what the test computes
// from the frames the game draws: the player who steps back onto it sees the view whiten as the
// flash's curve gives it over 5 s (each pixel mixed toward white by the curve's amount), then
// the view is plain again, and the spent tripwire does not go off a second time.
#include "gameplay/sample/SampleFrameMatch.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"
#include "InGame/Gameplay.h"
#include "Level/ScreenEffects.h"
#include "World/World.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using Frame = std::vector<unsigned char>;

// Places in the view from the tripwire clear of the HUD: the ceiling, the left wall and the
// floor before it, the floor down the middle, the right wall, the arms (left, top, right,
// bottom, from the top left).
constexpr int kViewParts[][4] = {{150, 60, 740, 140}, {280, 240, 375, 370}, {420, 340, 600, 450}, {880, 250, 1024, 470}, {380, 480, 540, 565}};

struct FlashSeen {
    std::string why;
    int started = -2;                  // the timed effect once he stands on the tripwire
    bool flashDefault = false;         // the view drawn through the flash
    int curveSteps = 0, curveOff = 0;  // steps whose amount left the curve
    std::string firstOff;
    float threshold = -2;              // the amount of the frame compared
    Frame flashed, plain;
    int endedMs = -1;                  // the effect's time when it ended
    int after = -2;                    // the timed effect after it, still on the tripwire
    bool alive = false;
};

TEST(SampleFlashTrapMesa, SteppingBackOntoTheTripwireWhitensTheViewAlongTheFlashsCurveOnce)
{
    FlashSeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        PostEffects* stack = PostEffects::s_instance;
        if (!stack || !sampletest::HasMesaFrame()) {
            s.why = !stack ? "no post effects" : "no frame";
            return;
        }
        World* world = game.Game()->GetWorld();
        auto* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!player) {
            s.why = "no player";
            return;
        }
        ScreenEffects& effects = game.Game()->GetScreenEffects();
        player->SetPosition({static_cast<float>(sample::kMineDepth + sample::kFlashTrapDepth / 2), player->GetPosition().Y,
                             static_cast<float>(sample::kPlayerStart[2])});
        player->InitRoom();
        for (int i = 0; i < 10 && effects.Current() != ScreenEffects::kFlash; ++i)
            game.Frame();
        s.started = effects.Current();
        if (s.started != ScreenEffects::kFlash)
            return;
        s.flashDefault = stack->GetDefaultEffect() == PostEffects::Flash;
        auto const& flash = stack->EffectAs<PostEffects::EffectParamFlash>(PostEffects::Flash);
        // A strong flash lasts 5 s: its amount goes from -1 to 1 by the time before each step.
        while (effects.Current() == ScreenEffects::kFlash && effects.Time() < 4000) {
            game.Frame();
            float const t = static_cast<float>(effects.Time() - game.frameMs) / 1000.0f;
            float const want = 2.0f * t / 5.0f - 1.0f;
            ++s.curveSteps;
            if (std::fabs(flash.threshold - want) > 1e-4f && s.curveOff++ == 0)
                s.firstOff = "at " + std::to_string(t) + " s: " + std::to_string(flash.threshold);
        }
        // Steps of no time: the same view drawn through the flash, then plain.
        int const frameMs = game.frameMs;
        game.frameMs = 0;
        game.Frame();
        s.threshold = flash.threshold;
        s.flashed = sampletest::MesaFrame();
        sampletest::KeepMesaShot("flash_trap");
        stack->DesactivateDefaultEffect();
        game.Frame();
        s.plain = sampletest::MesaFrame();
        sampletest::KeepMesaShot("flash_trap_plain");
        game.frameMs = frameMs;
        for (int i = 0; i < 60 && effects.Current() == ScreenEffects::kFlash; ++i) {
            s.endedMs = effects.Time();
            game.Frame();
        }
        // Still standing on it, the spent tripwire flashes him no more.
        for (int i = 0; i < 30 && effects.Current() == ScreenEffects::kNone; ++i)
            game.Frame();
        s.after = effects.Current();
        s.alive = player->IsAlive();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.started, ScreenEffects::kFlash) << "the tripwire flashed nothing";
    EXPECT_TRUE(s.flashDefault) << "the view is not drawn through the flash";
    EXPECT_GT(s.curveSteps, 100);
    EXPECT_EQ(s.curveOff, 0) << s.curveOff << " of " << s.curveSteps << " steps off the curve, the first " << s.firstOff;
    EXPECT_GE(s.endedMs, 5000 - SampleGame::kFrameMs);
    EXPECT_LE(s.endedMs, 5000 + SampleGame::kFrameMs);
    EXPECT_EQ(s.after, ScreenEffects::kNone) << "the tripwire went off again";
    EXPECT_TRUE(s.alive) << "the flash is no mine";
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.flashed.size(), size);
    ASSERT_EQ(s.plain.size(), size);
    ASSERT_GT(s.threshold, 0.5f) << "too faint a flash to see";

    // Each pixel the flash's mix of the plain one toward white, in the parts of the view clear
    // of the HUD, which is drawn over the effect.
    double sumWant = 0, sumSeen = 0;
    // The frame keeps five bits of red and blue, dithered.
    sampletest::EffectMatch const m = sampletest::MatchEffect(kViewParts, 12, [&](int x, int top, int& moved, int& d) {
        std::size_t const p = sampletest::FrameIndex(x, top);
        for (std::size_t c = 0; c < 3; ++c) {
            float const as = s.plain[p + c];
            float const want = std::clamp(as + s.threshold * (255.0f - as), 0.0f, 255.0f);
            moved = std::max(moved, static_cast<int>(std::lround(want - as)));
            d = std::max(d, static_cast<int>(std::lround(std::fabs(want - static_cast<float>(s.flashed[p + c])))));
            sumWant += want;
            sumSeen += s.flashed[p + c];
        }
    });
    ASSERT_GT(m.changed, 50000) << "the flash shows too little";
    EXPECT_EQ(m.matched, m.changed) << m.matched << " of " << m.changed << " as the flash gives them at " << s.threshold
                                    << ", the worst off by " << m.worst << ", the first at " << m.first;
    EXPECT_NEAR(sumSeen / sumWant, 1.0, 0.02) << "the view's brightness is not the flash's";
}

} // namespace
