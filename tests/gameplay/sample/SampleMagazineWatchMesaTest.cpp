// On Mesa, the mission's magazine watch: a shot fired with the magazine still above the watch's
// count leaves the fire button steady; the shot that takes it below sets the button blinking (its
// colour comes and goes on the pictures); the reload stops it. The watch sees the player's shoot
// action, which lasts until the shot has run.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Controls/HUDEngine.h"
#include "StateMachine/StateAutomat.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMagazineWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

// Named apart: the sample tests share unity batches.
namespace samplemagazinewatch {

namespace sample = vntools::sample;

// The fewest and the most of the fire button's own pixels over a run of pictures.
struct Span {
    int fewest = 1 << 30, most = -1;
    bool blinking = false;  // the button said so on any of them
};

int FirePixels()
{
    int const x = sample::kHudFireButton[0], y = sample::kHudFireButton[1], h = sample::kHudFireHalfSize - 6;
    return sampletest::HudBoxPixels({x - h, y - h, x + h, y + h}, sample::kHudFireColour, 12);
}

TEST(SampleMagazineWatchMesa, TheFireButtonBlinksOnceAShotLeavesTheMagazineLowUntilTheReload)
{
    std::string missing;
    Span high, low, reloaded;
    int roundsHigh = -1, roundsLow = -1;
    bool watchLow = false;
    bool shootingSeen = false, reloading = false;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* weapon = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
        GameObject* watch = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kMagazineWatchName) : nullptr;
        HUDControl const* fire = hud && hud->GetEngine() ? hud->GetEngine()->FindControlByName("Fire") : nullptr;
        missing = !hud ? "no HUD" : !player ? "no player" : !weapon ? "no weapon" : !watch ? "no magazine watch"
                : !fire ? "no fire button" : !sampletest::HasMesaFrame() ? "no frame" : "";
        if (!missing.empty())
            return;
        sampletest::Fingers fingers(game);
        sampletest::ScreenPoint const fireAt = sampletest::HudOnScreen(float(sample::kHudFireButton[0]), float(sample::kHudFireButton[1]));
        // One tap: the finger down until the rifle fires, then up; the watch's machine meanwhile
        // reads the player shooting.
        auto shoot = [&] {
            int const before = weapon->GetAmmo();
            std::uint32_t const finger = fingers.Down(fireAt);
            for (int i = 0; i < 10 && weapon->GetAmmo() == before; ++i) {
                game.Frame();
                shootingSeen = shootingSeen || player->IsPerformingAction_Shoot();
            }
            fingers.Up(finger, fireAt);
            fingers.Frames(6);
        };
        auto watchFor = [&](Span& s) {
            for (int i = 0; i < 45; ++i) {
                game.Frame();
                int const n = FirePixels();
                s.fewest = std::min(s.fewest, n);
                s.most = std::max(s.most, n);
                s.blinking = s.blinking || fire->IsBlinking();
            }
        };
        fingers.Frames(10);
        weapon->SetAmmo(sample::kMagazineWatchRounds + 2);
        shoot();
        roundsHigh = weapon->GetAmmo();
        watchFor(high);
        weapon->SetAmmo(sample::kMagazineWatchRounds);
        shoot();
        roundsLow = weapon->GetAmmo();
        StateAutomat const* machine = watch->GetStateMachine();
        watchLow = machine && machine->GetCurrentState() == machine->GetState(sample::kMagazineLow);
        watchFor(low);
        // The reload on the ammunition panel.
        fingers.Tap(sampletest::HudOnScreen(float(sample::kHudAmmoPanel[0]), float(sample::kHudAmmoPanel[1])));
        reloading = player->IsPerformingAction_Reload() || weapon->GetAmmo() > roundsLow;
        watchFor(reloaded);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    EXPECT_TRUE(shootingSeen) << "the shoot action ended with the shot's own frame";
    ASSERT_EQ(roundsHigh, sample::kMagazineWatchRounds + 1) << "the first tap did not fire one round";
    ASSERT_EQ(roundsLow, sample::kMagazineWatchRounds - 1) << "the second tap did not fire one round";
    EXPECT_TRUE(watchLow) << "the watch did not see the low shot";
    EXPECT_TRUE(reloading) << "the tap on the ammunition panel did not reload";
    // Above the count the button stands steady; below it fades to little and comes back.
    EXPECT_GT(high.fewest, 300) << "the fire button is not drawn";
    EXPECT_GT(high.fewest, high.most * 9 / 10) << "the fire button blinks with rounds to spare";
    EXPECT_FALSE(high.blinking);
    EXPECT_TRUE(low.blinking) << "the low shot did not set the fire button blinking";
    EXPECT_LT(low.fewest, high.most / 4) << "the fire button does not fade (" << low.fewest << " to " << low.most << ")";
    EXPECT_GT(low.most, high.most / 2) << "the fire button does not come back";
    EXPECT_FALSE(reloaded.blinking && reloaded.fewest < reloaded.most * 9 / 10) << "the reload did not stop the blink";
    EXPECT_GT(reloaded.fewest, high.most * 9 / 10) << "the fire button still blinks after the reload";
}

} // namespace samplemagazinewatch
