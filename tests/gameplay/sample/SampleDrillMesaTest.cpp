// On Mesa, room b's firing stand in play: standing on it a moment, crouched and hurt, the player
// is stood up (the view rises to a standing eye) and the crouch button no longer lowers it; the HUD's
// countdown comes on at the stand's time and runs with the frames; his health stays where the hurt
// left it. Stepping off, the countdown stays as it was (the same white text frame after frame),
// the crouch button works again and his health comes back at his rate. Back on the stand, the
// countdown goes on from where it stopped.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleDrill.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampledrill {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

// The countdown's box on the last frame: its white pixels, and the box as a picture.
struct Countdown {
    int white = 0;
    std::vector<bool> ink;
};

Countdown SeeCountdown()
{
    Countdown c;
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(sample::kHudTimer[0]), float(sample::kHudTimer[1]));
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(float(sample::kHudTimer[0] + sample::kHudTimerWidth),
                                                              float(sample::kHudTimer[1] + sample::kHudTimerHeight));
    for (int y = std::max(a.y, 0); y < std::min(b.y, sampletest::kMesaHeight); ++y)
        for (int x = std::max(a.x, 0); x < std::min(b.x, sampletest::kMesaWidth); ++x) {
            auto const p = sampletest::MesaPixel(x, y);
            bool const white = p[0] > 195 && p[1] > 195 && p[2] > 195;
            c.ink.push_back(white);
            c.white += white ? 1 : 0;
        }
    return c;
}

struct Drill {
    std::string missing;
    bool crouchedBefore = false, stoodOnStand = false, crouchedOnStand = true, crouchedOff = false;
    float eyeCrouched = 0, eyeOnStand = 0, eyeStanding = 0;
    int countdownBefore = -1, timerAtStart = -1, timerRun = -1, runFrames = 0;
    Countdown shownOnStand, pausedFirst, pausedLast;
    int timerPausedFirst = -1, timerPausedLast = -1, timerResumed = -1, resumedFrames = 0;
    float hurt = 0, healthOnStand = 0, healthOff = 0, regenRate = 0;
    int max = 0, offMs = 0, armedMs = 0;
};

Drill PlayTheStand(SampleGame& game)
{
    Drill r;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    if (!player || !hud || !scene || !sampletest::HasMesaFrame()) {
        r.missing = !player ? "no player" : !hud ? "no HUD" : !scene ? "no scene" : "no frame";
        return r;
    }
    // The mission's soldiers unarmed: the guard in room b and room c's soldiers through the
    // opening would shoot at him on the stand, and each shot puts his health's return off again
    // (downing them all ends the mission).
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (Character* c = Character::Cast(o); c && c != player && c->IsEnemy())
            c->RemoveWeapons();
    auto eye = [scene] {
        auto const camera = scene->getActiveCamera();
        return camera ? camera->getAbsolutePosition().Y : 0.0f;
    };
    auto crouchTap = [&] {
        sampletest::Fingers(game).Tap(
            sampletest::HudOnScreen(float(sample::kHudCrouchButton[0]), float(sample::kHudCrouchButton[1])));
    };
    auto put = [&](float x, float z) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->InitRoom();
        player->UpdateFloor(false);
    };
    float const standX = float(sample::kDrillZonePosition[0]), standZ = float(sample::kDrillZonePosition[1]);
    // Through the doorway into room b, a few steps short of the stand.
    put(sample::kRoomSize + 15.0f, 500.0f);
    game.Frame();
    put(standX, standZ - 150.0f);
    for (int i = 0; i < 4; ++i)
        game.Frame();
    crouchTap();
    for (int i = 0; i < 8; ++i)
        game.Frame();
    r.crouchedBefore = player->IsCrouched();
    r.eyeCrouched = eye();
    r.countdownBefore = SeeCountdown().white;
    r.max = player->GetMaxHealthPoints();
    player->DamageHealth(nullptr, static_cast<float>(r.max) / 2.0f, Character::DAMAGE_SCRIPT);
    r.hurt = static_cast<float>(player->GetHealth());

    // On the stand.
    put(standX, standZ);
    int armed = 0;
    for (; armed < sample::kDrillArmMs / SampleGame::kFrameMs + 10 && hud->GetTimerValue() < 0; ++armed)
        game.Frame();
    r.armedMs = armed * SampleGame::kFrameMs;
    r.timerAtStart = hud->GetTimerValue();
    for (int i = 0; i < 12; ++i)
        game.Frame();
    r.stoodOnStand = !player->IsCrouched();
    r.eyeOnStand = eye();
    crouchTap();
    r.crouchedOnStand = player->IsCrouched();
    // Long past the hurt's delay: nothing comes back on the stand.
    int const delayFrames = static_cast<int>(player->GetHealthRegenDelay()) / SampleGame::kFrameMs + 60;
    for (int i = 0; i < delayFrames; ++i)
        game.Frame();
    r.runFrames = 12 + 11 + delayFrames;
    r.timerRun = hud->GetTimerValue();
    r.shownOnStand = SeeCountdown();
    r.healthOnStand = player->GetHealthPoints();

    // Off the stand, back towards the doorway.
    put(standX, standZ - 150.0f);
    for (int i = 0; i < 3; ++i)
        game.Frame();
    r.offMs = 3 * SampleGame::kFrameMs;
    r.timerPausedFirst = hud->GetTimerValue();
    r.pausedFirst = SeeCountdown();
    r.eyeStanding = eye();
    r.regenRate = player->GetHealthRegen();
    for (; r.offMs < 20000 && player->GetHealth() < r.max; r.offMs += SampleGame::kFrameMs)
        game.Frame();
    r.healthOff = player->GetHealthPoints();
    r.timerPausedLast = hud->GetTimerValue();
    r.pausedLast = SeeCountdown();
    crouchTap();
    r.crouchedOff = player->IsCrouched();
    crouchTap();

    // Back on: the countdown goes on.
    put(standX, standZ);
    for (int i = 0; i < 30; ++i)
        game.Frame();
    r.resumedFrames = 30;
    r.timerResumed = hud->GetTimerValue();
    return r;
}

TEST(SampleDrillMesa, TheStandStandsThePlayerRunsTheCountdownAndHoldsHisHealthUntilHeStepsOff)
{
    Drill r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = PlayTheStand(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(r.missing, "");
    int const frame = SampleGame::kFrameMs;

    // Stood up and kept so.
    ASSERT_TRUE(r.crouchedBefore) << "the crouch button did not crouch him before the stand";
    EXPECT_TRUE(r.stoodOnStand) << "still crouched on the stand";
    EXPECT_NEAR(r.eyeOnStand - r.eyeCrouched, 50.0f, 5.0f) << "the view did not rise to a standing eye";
    EXPECT_FALSE(r.crouchedOnStand) << "the crouch button crouched him on the stand";

    // The countdown: started at the stand's time, running with the frames, drawn.
    EXPECT_EQ(r.countdownBefore, 0) << "a countdown drawn before the stand";
    // Only once he has stood there a moment.
    EXPECT_GE(r.armedMs, sample::kDrillArmMs);
    EXPECT_LE(r.armedMs, sample::kDrillArmMs + 5 * frame);
    EXPECT_GE(r.timerAtStart, sample::kDrillSeconds * 1000 - 2 * frame);
    EXPECT_LE(r.timerAtStart, sample::kDrillSeconds * 1000);
    EXPECT_NEAR(r.timerAtStart - r.timerRun, r.runFrames * frame, 2 * frame);
    EXPECT_GT(r.shownOnStand.white, 20) << "the countdown is not drawn";

    // His health held on the stand, well past the delay after the hurt.
    EXPECT_FLOAT_EQ(r.healthOnStand, r.hurt) << "his health came back on the stand";

    // Off the stand: paused where it was, the same text frame after frame.
    EXPECT_GT(r.timerPausedFirst, 0);
    EXPECT_EQ(r.timerPausedLast, r.timerPausedFirst) << "the countdown ran on off the stand";
    EXPECT_GT(r.pausedLast.white, 20) << "the paused countdown is no longer drawn";
    EXPECT_TRUE(r.pausedLast.ink == r.pausedFirst.ink) << "the paused countdown's text changed";
    EXPECT_NEAR(r.eyeStanding, r.eyeOnStand, 1.0f);
    EXPECT_TRUE(r.crouchedOff) << "the crouch button still does nothing off the stand";
    // His health back, at his rate, from where the stand held it.
    ASSERT_GT(r.regenRate, 0.0f);
    EXPECT_GE(r.healthOff, static_cast<float>(r.max) - 1.0f) << "his health did not come back off the stand";
    float const needMs = (static_cast<float>(r.max) - r.hurt) / r.regenRate * 1000.0f;
    // Switched on a few frames after he stepped off (the stand's machine takes a state a frame).
    EXPECT_NEAR(static_cast<float>(r.offMs), needMs + 2.0f * frame, 4.0f * frame) << "came back at another rate than his";

    // Back on: it goes on from where it stopped.
    EXPECT_NEAR(r.timerPausedLast - r.timerResumed, r.resumedFrames * frame, 3 * frame);
}

} // namespace sampledrill
