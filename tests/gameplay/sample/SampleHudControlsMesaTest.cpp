// On Mesa, the sample mission's own controls as a player sees and uses them, with the program's
// movies: the ammunition panel shows "magazine / reserve" over a bar as full as the magazine,
// the crosshair, the pause button and both thumbsticks are drawn where the layout puts them, a
// finger put down off the movement stick's centre takes its tip along and walks the player,
// rounds fired shorten the magazine bar, and the pause button opens the pause menu whose
// Resume plays on.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

// Named apart: the sample tests share unity batches.
namespace hudcontrols {

namespace sample = vntools::sample;
using sampletest::NearColour;
using sampletest::Pixel;
using sampletest::PixelText;
using sampletest::ScreenPoint;

ScreenPoint Hud(std::array<int, 2> p, float dx = 0.0f, float dy = 0.0f)
{
    return sampletest::HudOnScreen(static_cast<float>(p[0]) + dx, static_cast<float>(p[1]) + dy);
}

Pixel ControlsPixel(ScreenPoint p)
{
    return sampletest::MesaPixel(p.x, p.y);
}

// A knob of the stick's colour at its alpha over anything: every channel at least that bright.
bool Knob(Pixel p)
{
    int const least = sample::kHudStickColour[0] * sample::kHudStickTipAlpha / 255 - 8;
    return p[0] >= least && p[1] >= least && p[2] >= least;
}

// The magazine bar's amber run along its middle row, within the panel.
int MagazineBar()
{
    float const halfW = static_cast<float>(sample::kHudAmmoHalfWidth);
    float const row = static_cast<float>(sample::kHudAmmoHalfHeight - 4 - sample::kHudMagazineBarHeight / 2);
    ScreenPoint const from = Hud(sample::kHudAmmoPanel, -1.5f * halfW, row);
    ScreenPoint const to = Hud(sample::kHudAmmoPanel, 1.5f * halfW, row);
    int n = 0;
    for (int x = from.x; x <= to.x; ++x)
        n += NearColour(sampletest::MesaPixel(x, from.y), sample::kHudMagazineColour, 12) ? 1 : 0;
    return n;
}

// White text pixels in the panel's upper half, where "magazine / reserve" stands.
int AmmoTextPixels()
{
    float const halfW = static_cast<float>(sample::kHudAmmoHalfWidth), halfH = static_cast<float>(sample::kHudAmmoHalfHeight);
    ScreenPoint const a = Hud(sample::kHudAmmoPanel, -halfW, -halfH + 2);
    ScreenPoint const b = Hud(sample::kHudAmmoPanel, halfW, 0);
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            n += NearColour(sampletest::MesaPixel(x, y), {255, 255, 255}, 60) ? 1 : 0;
    return n;
}

std::string TopScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    return top ? top->getName().c_str() : "";
}

struct Seen {
    std::string why;
    Pixel panel, crosshairArm, crosshairGap, pauseBack, pauseBar, moveKnob, cameraKnob, fire;
    int textPixels = 0, barFull = 0, barAfter = 0, magazineSize = 0, magazineAfter = 0;
    Pixel knobAtFinger, homeBeforeRelease, knobHomeAfter;
    float walked = 0.0f;
    bool paused = false, resumed = false;
    std::string pauseScreen;
    Pixel resumeButton;
};

void Look(sampletest::SampleGame& game, Seen& seen)
{
    sampletest::Fingers fingers(game);
    World* world = game.Game()->GetWorld();
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* rifle = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
    if (!rifle || !sampletest::HasMesaFrame()) {
        seen.why = !rifle ? "no rifle" : "no frame";
        return;
    }
    float const halfW = static_cast<float>(sample::kHudAmmoHalfWidth), halfH = static_cast<float>(sample::kHudAmmoHalfHeight);
    seen.panel = ControlsPixel(Hud(sample::kHudAmmoPanel, -0.9f * halfW, -0.5f * halfH));
    seen.textPixels = AmmoTextPixels();
    seen.barFull = MagazineBar();
    seen.magazineSize = rifle->GetMaxAmmo();
    float const arm = static_cast<float>(sample::kHudCrosshairGap + sample::kHudCrosshairArm / 2);
    seen.crosshairArm = ControlsPixel(Hud(sample::kHudReticle, 0.0f, -arm));
    seen.crosshairGap = ControlsPixel(Hud(sample::kHudReticle, 0.0f, -static_cast<float>(sample::kHudCrosshairGap) + 2.0f));
    seen.pauseBack = ControlsPixel(Hud(sample::kHudPauseButton, 0.0f, -20.0f));
    seen.pauseBar = ControlsPixel(Hud(sample::kHudPauseButton, -6.5f, 0.0f));
    seen.moveKnob = ControlsPixel(Hud(sample::kHudMoveStick));
    seen.cameraKnob = ControlsPixel(Hud(sample::kHudCameraStick));
    seen.fire = ControlsPixel(Hud(sample::kHudFireButton));

    // A finger put down on the movement stick well off its centre, to the right: the tip
    // comes to the finger and the player walks.
    lumora::core::vector3df const start = player->GetPosition();
    float const off = 0.6f * static_cast<float>(sample::kHudStickReach);
    ScreenPoint const finger = Hud(sample::kHudMoveStick, off, 0.0f);
    std::uint32_t const thumb = fingers.Down(finger);
    fingers.Frames(10);
    seen.knobAtFinger = ControlsPixel(finger);
    seen.homeBeforeRelease = ControlsPixel(Hud(sample::kHudMoveStick, -off, 0.0f));
    fingers.Up(thumb, finger);
    fingers.Frames(3);
    seen.walked = player->GetPosition().getDistanceFrom(start);
    seen.knobHomeAfter = ControlsPixel(Hud(sample::kHudMoveStick));

    // Rounds fired: the magazine bar shortens with the magazine.
    ScreenPoint const fire = Hud(sample::kHudFireButton);
    for (int i = 0; i < 3; ++i) {
        std::uint32_t const f = fingers.Down(fire);
        fingers.Frames(4);
        fingers.Up(f, fire);
        fingers.Frames(2);
    }
    seen.magazineAfter = rifle->GetAmmo();
    seen.barAfter = MagazineBar();

    // The pause button opens the pause menu; its Resume plays on.
    fingers.Tap(Hud(sample::kHudPauseButton));
    seen.paused = game.Game()->IsPausedOutsideMatch();
    seen.pauseScreen = TopScreen();
    std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
    sample::MenuButton const& resume = *sample::FindButton(*sample::FindScreen(inGame, "menu_IGM"), "btn_resume");
    seen.resumeButton = ControlsPixel(sampletest::StageOnScreen(static_cast<float>(resume.x0) + 10.0f, static_cast<float>(resume.y0) + 6.0f));
    fingers.Tap(resume);
    fingers.Frames(4);
    seen.resumed = !game.Game()->IsPausedOutsideMatch() && game.In(sampletest::SampleGame::kPlay);
}

TEST(SampleHudControlsMesa, AmmunitionCrosshairPauseAndSticksAreDrawnAndWork)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { Look(game, seen); }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;

    // The ammunition panel: its dark back, its text, its bar whole for a full magazine (the
    // HUD may widen its clips to the screen's shape: at least the bar's length).
    EXPECT_TRUE(NearColour(seen.panel, sample::kHudPanelColour)) << PixelText(seen.panel);
    EXPECT_GT(seen.textPixels, 40) << "\"magazine / reserve\" drawn";
    int const fullBar = sampletest::HudOnScreen(static_cast<float>(2 * sample::kHudAmmoHalfWidth - 8), 0).x;
    EXPECT_GE(seen.barFull, fullBar - 2);
    // The crosshair's arm white, the gap by its centre not; the pause button's back and bar;
    // the fire button amber; both sticks' knobs.
    EXPECT_TRUE(NearColour(seen.crosshairArm, sample::kHudReticleColour)) << PixelText(seen.crosshairArm);
    EXPECT_FALSE(NearColour(seen.crosshairGap, sample::kHudReticleColour)) << PixelText(seen.crosshairGap);
    EXPECT_TRUE(NearColour(seen.pauseBack, sample::kHudPanelColour)) << PixelText(seen.pauseBack);
    EXPECT_TRUE(NearColour(seen.pauseBar, sample::kHudPauseBarColour)) << PixelText(seen.pauseBar);
    EXPECT_TRUE(NearColour(seen.fire, sample::kHudFireColour)) << PixelText(seen.fire);
    EXPECT_TRUE(Knob(seen.moveKnob)) << PixelText(seen.moveKnob);
    EXPECT_TRUE(Knob(seen.cameraKnob)) << PixelText(seen.cameraKnob);

    // The finger off the stick's centre took the tip along and walked the player; let go, the
    // tip went home.
    EXPECT_TRUE(Knob(seen.knobAtFinger)) << PixelText(seen.knobAtFinger);
    EXPECT_FALSE(Knob(seen.homeBeforeRelease)) << PixelText(seen.homeBeforeRelease);
    EXPECT_GT(seen.walked, 20.0f);
    EXPECT_TRUE(Knob(seen.knobHomeAfter)) << PixelText(seen.knobHomeAfter);

    // The bar as full as the magazine.
    ASSERT_GT(seen.magazineSize, 0);
    EXPECT_LT(seen.magazineAfter, seen.magazineSize);
    EXPECT_NEAR(seen.barAfter, seen.barFull * seen.magazineAfter / seen.magazineSize, 3)
        << seen.magazineAfter << " of " << seen.magazineSize;

    // Paused with the pause menu up, its Resume drawn; Resume plays on.
    EXPECT_TRUE(seen.paused);
    EXPECT_EQ(seen.pauseScreen, "menu_IGM");
    EXPECT_TRUE(NearColour(seen.resumeButton, sample::kMenuButtonColour)) << PixelText(seen.resumeButton);
    EXPECT_TRUE(seen.resumed);
}

// The fire button's amber stands apart from every room's walls and the floor.
TEST(SampleHudControls, TheFireButtonIsNoWallsColour)
{
    auto far = [](sample::HudColour a, std::array<std::uint8_t, 3> b) {
        int d = 0;
        for (std::size_t i = 0; i < 3; ++i)
            d += std::abs(a[i] - b[i]);
        return d > 150;
    };
    for (int room = 0; room < 3; ++room)
        EXPECT_TRUE(far(sample::kHudFireColour, sample::WallColour(room))) << "room " << room;
    EXPECT_TRUE(far(sample::kHudFireColour, sample::kFloorColour));
}

} // namespace hudcontrols
