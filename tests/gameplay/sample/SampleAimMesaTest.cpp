// On Mesa, at the program's 1024 x 600 (wider than the HUD's 3:2 reference screen), the shot
// goes where the player sees the reticle: the reticle's drawn square, found in the frame read
// back, is centred on the point the HUD's shots are rolled around; and a finger put on the
// fire button where it is drawn presses it (the rifle fires). The sample's reticle is at the
// screen's centre, so that is where the shot goes. The HUD's drawing, its touches and
// its aim share one mapping of HUD units to the screen.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::Pixel;

bool Near(Pixel p, sample::HudColour c)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(p[i] - c[i]) > 8)
            return false;
    return true;
}

// Where a clip of one colour is drawn inside a screen rectangle: the centre of its pixels.
struct Drawn {
    int count = 0;
    float x = -1, y = -1;
};

Drawn Find(sample::HudColour colour, int x0, int y0, int x1, int y1)
{
    Drawn d;
    double sx = 0, sy = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(sampletest::MesaPixel(x, y), colour)) {
                ++d.count;
                sx += x;
                sy += y;
            }
    if (d.count > 0) {
        d.x = static_cast<float>(sx / d.count);
        d.y = static_cast<float>(sy / d.count);
    }
    return d;
}

TEST(SampleAimMesa, TheShotGoesWhereTheReticleIsDrawnAndATouchOnTheDrawnFireButtonFires)
{
    Drawn reticle, fire;
    Hud::Vec aim;
    int roundsBefore = -1, roundsAfter = -1;
    std::string missing;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        Hud* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!hud || !player || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : "no frame";
            return;
        }
        game.Frame();
        // The reticle is looked for across the screen's middle third, which holds both the
        // reference screen's centre and the screen's; the fire button in the lower right quarter.
        int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
        reticle = Find(sample::kHudReticleColour, w / 3, h / 3, 2 * w / 3, 2 * h / 3);
        fire = Find(sample::kHudFireColour, w / 2, h / 2, w, h);
        aim = hud->GetAbsPixelsPositionForReticle();
        auto rounds = [player] {
            auto const* weapon = dynamic_cast<Weapon const*>(player->GetCurrentWeapon());
            return weapon ? weapon->GetAmmo() : -1;
        };
        roundsBefore = rounds();
        if (fire.count > 0) {
            sampletest::Fingers fingers(game);
            fingers.Tap({static_cast<int>(std::lround(fire.x)), static_cast<int>(std::lround(fire.y))});
        }
        roundsAfter = rounds();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(missing.empty()) << missing;

    // The reticle's square (12 HUD units a side) is drawn, and the shots' centre is its centre.
    ASSERT_GT(reticle.count, 40) << "no reticle drawn";
    EXPECT_NEAR(aim.X, reticle.x, 1.5f) << "the shot's centre across the screen";
    EXPECT_NEAR(aim.Y, reticle.y, 1.5f) << "the shot's centre down the screen";
    // The sample's layout puts it at the screen's centre, the 3D view's: a shot through the
    // middle of the view.
    EXPECT_NEAR(reticle.x, sampletest::kMesaWidth / 2.0f, 1.5f);
    EXPECT_NEAR(reticle.y, sampletest::kMesaHeight / 2.0f, 1.5f);

    // A finger where the fire button is drawn presses it.
    ASSERT_GT(fire.count, 100) << "no fire button drawn";
    EXPECT_GE(roundsBefore, 1);
    EXPECT_LT(roundsAfter, roundsBefore) << "the tap on the drawn button fired";
}

} // namespace
