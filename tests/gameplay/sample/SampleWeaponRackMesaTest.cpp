// On Mesa, the weapon rack of room b and its HUD buttons: away from it no button shows; at it
// "Weapon0" and "Weapon1" show about the screen's middle, 80 pixels apart and 220 pixels down,
// their faces the carbine's and the launcher's colours, and nothing is exchanged until he taps
// one. The tap on the first gives him the carbine, loaded from the rack's rounds, and the button
// shows his rifle at once (the rack refreshes its buttons itself); a second tap gives it back
// with the rounds he left in it. A tap on the second gives him the rack's rockets, the launcher
// he holds already staying on its button. A step off the rack keeps them; walked away, they go.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponRack.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <string>

namespace weaponrackmesa {
namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using sampletest::ScreenPoint;
using vec3 = lumora::core::vector3df;

void PutAt(Character& c, float x, float z)
{
    c.SetPosition(vec3(x, c.GetPosition().Y, z));
    c.UpdateFloor(false);
    c.InitRoom();
}

// The rack's two buttons stand about the screen's middle, 80 pixels apart, 220 pixels from its
// top.
constexpr ScreenPoint kButton = {sampletest::kMesaWidth / 2 - WeaponRack::kButtonSpacing / 2, 220};
constexpr ScreenPoint kRocketsButton = {sampletest::kMesaWidth / 2 + WeaponRack::kButtonSpacing / 2, 220};

// Which icon a button's face shows by its colour, at two points clear of its label; -1 for
// none of the rack's.
int ButtonIcon(ScreenPoint at = kButton)
{
    int const off = sampletest::HudOnScreen(float(sample::kHudWeaponRackHalfSize - 8), 0).x;
    for (int icon = 0; icon < sample::kHudWeaponRackIcons; ++icon) {
        auto const colour = sample::kHudWeaponRackIconColours[static_cast<std::size_t>(icon)];
        if (sampletest::NearColour(sampletest::MesaPixel(at.x - off, at.y + off), colour, 10) &&
            sampletest::NearColour(sampletest::MesaPixel(at.x + off, at.y - off), colour, 10))
            return icon;
    }
    return -1;
}

struct Button {
    bool visible = false, active = false;
    int frame = -1;
};

Button SeenButton(Hud& hud, char const* name = "Weapon0")
{
    HUDControl* c = hud.GetEngine() ? hud.GetEngine()->FindControlByName(name) : nullptr;
    return c ? Button{c->IsVisible(), c->IsActive(), c->GetAnimFrame()} : Button{};
}

struct Seen {
    std::string why;
    int iconAway = -2, iconAt = -2, iconAfter = -2, iconBack = -2, iconStepped = -2, iconGone = -2;
    int rocketsAt = -2, rocketsAfter = -2, rocketsGone = -2;
    Button at, after, gone, rocketsButton, rocketsButtonGone;
    int weaponUntapped = -1, weaponTapped = -1, weaponBack = -1, weaponAfterRockets = -1;
    int carbineMagazine = -1, carbineReserve = -1, rifleLeft = -1, rifleBack = -1;
    int buttonWeapon = -1, buttonAmmo = -1;
    int rocketsBefore = -1, rocketsTaken = -1, rocketsLeft = -1, rocketsButtonWeapon = -1;
};

int WeaponId(Character& c)
{
    auto* w = dynamic_cast<Weapon*>(c.GetCurrentWeapon());
    return w ? w->GetWeaponId() : -1;
}

TEST(SampleWeaponRackMesa, ItsButtonShowsTheRacksWeaponAndATapExchangesHisForIt)
{
    Seen s;
    constexpr int kLeft = 17;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        World* world = game.Game()->GetWorld();
        auto* hud = dynamic_cast<Hud*>(game.Game()->GetHud());
        auto* rack = world ? dynamic_cast<WeaponRack*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kWeaponRackName))
                           : nullptr;
        if (!m.player || !hud || !rack || !sampletest::HasMesaFrame()) {
            s.why = !m.player ? "no player" : !hud ? "no HUD" : !rack ? "no rack" : "no frame";
            return;
        }
        Character& player = *m.player;
        auto* rifle = dynamic_cast<Weapon*>(player.GetCurrentWeapon());
        if (!rifle || rifle->GetWeaponId() != sample::kRifleWeaponId) {
            s.why = "not the rifle in hand";
            return;
        }
        // The guard's shots would end the visit.
        player.SetCharacterFlags(player.CurrentCharacterFlags() & ~Character::CF_VULNERABLE);
        float const x = static_cast<float>(sample::kWeaponRackPosition[0]), z = static_cast<float>(sample::kWeaponRackPosition[1]);
        PutAt(player, 1100.0f, 500.0f);
        game.Frame();
        PutAt(player, x - 300.0f, z + 200.0f);
        for (int i = 0; i < 10; ++i)
            game.Frame();
        s.iconAway = ButtonIcon();
        rifle->SetAmmo(kLeft);

        PutAt(player, x, z);
        for (int i = 0; i < 30; ++i)
            game.Frame();
        s.iconAt = ButtonIcon();
        s.rocketsAt = ButtonIcon(kRocketsButton);
        s.at = SeenButton(*hud);
        s.rocketsButton = SeenButton(*hud, "Weapon1");
        s.weaponUntapped = WeaponId(player);
        sampletest::KeepMesaShot("weapon_rack_button");

        sampletest::Fingers fingers(game);
        fingers.Tap(kButton);
        s.weaponTapped = WeaponId(player);
        if (auto* carbine = dynamic_cast<Weapon*>(player.GetCurrentWeapon())) {
            s.carbineMagazine = carbine->GetAmmo();
            s.carbineReserve = player.GetReserveAmmo(sample::kCarbineAmmoType);
        }
        s.rifleLeft = rifle->GetAmmo();
        s.buttonWeapon = rack->GetWeaponIdFromButton(0);
        s.buttonAmmo = rack->GetButtonAmmo(0);
        for (int ms = 0; ms < sample::kWeaponRackSwapMs + 300; ms += SampleGame::kFrameMs)
            game.Frame();
        s.iconAfter = ButtonIcon();
        s.after = SeenButton(*hud);
        sampletest::KeepMesaShot("weapon_rack_swapped");

        fingers.Tap(kButton);
        s.weaponBack = WeaponId(player);
        s.rifleBack = rifle->GetAmmo();
        for (int ms = 0; ms < sample::kWeaponRackSwapMs + 300; ms += SampleGame::kFrameMs)
            game.Frame();
        s.iconBack = ButtonIcon();

        // The rockets: the launcher is his already, so only they come.
        s.rocketsBefore = player.GetReserveAmmo(sample::kRocketAmmoType);
        fingers.Tap(kRocketsButton);
        for (int ms = 0; ms < sample::kWeaponRackSwapMs + 300; ms += SampleGame::kFrameMs)
            game.Frame();
        s.rocketsTaken = player.GetReserveAmmo(sample::kRocketAmmoType);
        s.weaponAfterRockets = WeaponId(player);
        s.rocketsLeft = rack->GetButtonAmmo(1);
        s.rocketsButtonWeapon = rack->GetWeaponIdFromButton(1);
        s.rocketsAfter = ButtonIcon(kRocketsButton);
        sampletest::KeepMesaShot("weapon_rack_rockets");
        // A step past the reach, short of the leaving reach, keeps it.
        PutAt(player, x - static_cast<float>(sample::kWeaponRackReach + sample::kWeaponRackLeaveReach) / 2.0f, z);
        for (int i = 0; i < 10; ++i)
            game.Frame();
        s.iconStepped = ButtonIcon();

        PutAt(player, x - 300.0f, z + 200.0f);
        for (int i = 0; i < 10; ++i)
            game.Frame();
        s.iconGone = ButtonIcon();
        s.rocketsGone = ButtonIcon(kRocketsButton);
        s.gone = SeenButton(*hud);
        s.rocketsButtonGone = SeenButton(*hud, "Weapon1");
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_EQ(s.iconAway, -1) << "a rack button away from the rack";
    EXPECT_TRUE(s.at.visible && s.at.active) << "the rack's button is not up";
    EXPECT_EQ(s.at.frame, sample::kCarbineIconFrame);
    EXPECT_EQ(s.iconAt, sample::kCarbineIconFrame) << "the button does not show the carbine";
    EXPECT_TRUE(s.rocketsButton.visible && s.rocketsButton.active) << "the rack's second button is not up";
    EXPECT_EQ(s.rocketsButton.frame, sample::kLauncherIconFrame);
    EXPECT_EQ(s.rocketsAt, sample::kLauncherIconFrame) << "the second button does not show the launcher";
    EXPECT_EQ(s.weaponUntapped, sample::kRifleWeaponId) << "exchanged without a tap";
    EXPECT_EQ(s.weaponTapped, sample::kCarbineWeaponId) << "the tap exchanged nothing";
    EXPECT_EQ(s.carbineMagazine, sample::kCarbineMagazine);
    EXPECT_EQ(s.carbineReserve, sample::kWeaponRackRounds - sample::kCarbineMagazine);
    EXPECT_EQ(s.rifleLeft, 0) << "the rifle's rounds went with it";
    EXPECT_EQ(s.buttonWeapon, sample::kRifleWeaponId);
    EXPECT_EQ(s.buttonAmmo, kLeft);
    EXPECT_EQ(s.after.frame, sample::kRifleIconFrame);
    EXPECT_EQ(s.iconAfter, sample::kRifleIconFrame) << "the button does not show the rifle he left";
    EXPECT_EQ(s.weaponBack, sample::kRifleWeaponId) << "the second tap did not give the rifle back";
    EXPECT_EQ(s.rifleBack, kLeft);
    EXPECT_EQ(s.iconBack, sample::kCarbineIconFrame);
    EXPECT_EQ(s.rocketsTaken - s.rocketsBefore, sample::kWeaponRackRockets) << "the second button's rockets";
    EXPECT_EQ(s.weaponAfterRockets, sample::kRifleWeaponId) << "the rockets' tap exchanged his weapon";
    EXPECT_EQ(s.rocketsLeft, 0);
    EXPECT_EQ(s.rocketsButtonWeapon, sample::kLauncherWeaponId);
    EXPECT_EQ(s.rocketsAfter, sample::kLauncherIconFrame) << "the second button does not show the launcher after the tap";
    EXPECT_EQ(s.iconStepped, sample::kCarbineIconFrame) << "a step off the rack took the button away";
    EXPECT_FALSE(s.gone.visible || s.gone.active) << "the button stayed as he walked away";
    EXPECT_EQ(s.iconGone, -1);
    EXPECT_FALSE(s.rocketsButtonGone.visible || s.rocketsButtonGone.active) << "the second button stayed as he walked away";
    EXPECT_EQ(s.rocketsGone, -1);
}

} // namespace
} // namespace weaponrackmesa
