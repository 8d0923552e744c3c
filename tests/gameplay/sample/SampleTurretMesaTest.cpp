// On Mesa, the mounted gun in the sample's room b: the player walks into its zone with the move
// stick and mounts it; the HUD goes to its turret display (the exit button and the heat gauge
// drawn, the gun in hand, the perk button not drawn, as on foot: the mission has no perk); the fire button's shots hit a guard in front of the gun and heat
// it, which the gauge shows; the view's stick turns the gun up to its limit; the exit button lets him go in front of it with his rifle, and
// walking in again mounts the same gun, still hot.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Vehicles/Turret.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

// Named apart: the sample tests share unity batches.
namespace sampleturret {

namespace sample = vntools::sample;
using vec3 = GameObject::vec3;

sampletest::ScreenPoint OnHud(std::array<int, 2> p, int dx = 0, int dy = 0)
{
    return sampletest::HudOnScreen(static_cast<float>(p[0] + dx), static_cast<float>(p[1] + dy));
}

// Pixels of a colour within a HUD box around a centre (half sizes in HUD units).
int PixelsNear(std::array<int, 2> centre, int halfWidth, int halfHeight, sample::HudColour colour)
{
    sampletest::ScreenPoint const a = OnHud(centre, -halfWidth, -halfHeight);
    sampletest::ScreenPoint const b = OnHud(centre, halfWidth, halfHeight);
    int n = 0;
    for (int y = std::max(a.y, 0); y < std::min(b.y, sampletest::kMesaHeight); ++y)
        for (int x = std::max(a.x, 0); x < std::min(b.x, sampletest::kMesaWidth); ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), colour, 12) ? 1 : 0;
    return n;
}

// What the HUD shows of the turret display in the last frame.
struct Display {
    bool exitShown = false, heatShown = false;
    int exitPixels = 0, heatBackPixels = 0, heatPixels = 0;
    int ammoPixels = 0;  // the ammunition panel's white count and amber bar
    bool perkShown = false;
    int perkPixels = 0;  // the perk button's crimson square
};

Display SeeDisplay(Hud& hud)
{
    Display d;
    HUDControl const* exit = hud.GetEngine()->FindControlByName("ExitTurret");
    HUDControl const* heat = hud.GetEngine()->FindControlByName("turret_heat");
    d.exitShown = exit && exit->IsActive() && exit->IsVisible();
    d.heatShown = heat && heat->IsVisible();
    d.exitPixels = PixelsNear(sample::kHudExitTurretButton, sample::kHudExitTurretHalfSize, sample::kHudExitTurretHalfSize,
                              sample::kHudExitTurretColour);
    int const half = sample::kHudHeatGaugeLength / 2 + sample::kHudRim;
    int const high = sample::kHudHeatGaugeHalfHeight + sample::kHudRim;
    d.heatBackPixels = PixelsNear(sample::kHudHeatGauge, half, high, sample::kHudHeatBackColour);
    d.heatPixels = PixelsNear(sample::kHudHeatGauge, half, high, sample::kHudHeatColour);
    HUDControl const* perk = hud.GetEngine()->FindControlByName("perk");
    d.perkShown = perk && perk->IsVisible();
    d.perkPixels = PixelsNear(sample::kHudPerkButton, sample::kHudPerkHalfSize, sample::kHudPerkHalfSize, sample::kHudPerkColour);
    d.ammoPixels = PixelsNear(sample::kHudAmmoPanel, sample::kHudAmmoHalfWidth, sample::kHudAmmoHalfHeight, {255, 255, 255}) +
                   PixelsNear(sample::kHudAmmoPanel, sample::kHudAmmoHalfWidth, sample::kHudAmmoHalfHeight, sample::kHudMagazineColour);
    return d;
}

struct Seen {
    std::string missing;
    Display before, mounted, fired, overheated, left;
    int framesToMount = -1;
    bool gunInHand = false, rifleBack = false;
    vec3 mountedAt, mountedFacing, leftAt;
    float guardBefore = 0, guardAfter = 0;
    float heatAfterFire = 0, heatRemounted = -1;
    float aimTurn = 0, aimHeld = 0;  // radians
    bool remounted = false, stillOffAfterLeaving = false;
};

Seen PlayTurret(sampletest::SampleGame& game)
{
    Seen s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Hud* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    GameObject* zone = objects ? objects->GetGameObjectByName(sample::kTurretName) : nullptr;
    Character* guard = objects ? Character::Cast(objects->GetGameObjectByName(sample::kSoldierNames[1])) : nullptr;
    if (!hud || !player || !zone || !guard || !sampletest::HasMesaFrame()) {
        s.missing = !hud ? "no HUD" : !player ? "no player" : !zone ? "no turret" : !guard ? "no guard" : "no frame";
        return s;
    }
    sampletest::Fingers fingers(game);
    s.before = SeeDisplay(*hud);
    // In room b, 250 units in front of the gun, facing it (+z); the move stick pushed ahead
    // walks him into its zone.
    vec3 const gun = zone->GetPosition();
    auto walkIn = [&](int& frames) {
        player->SetPosition({gun.X, player->GetPosition().Y, gun.Z - 250.0f});
        player->SetRotation({player->GetRotation().X, 0.0f, player->GetRotation().Z});
        player->InitRoom();
        player->InitFloor();
        fingers.Frames(2);
        std::uint32_t const finger = fingers.Down(OnHud(sample::kHudMoveStick));
        fingers.Frames(1);
        fingers.Move(finger, OnHud(sample::kHudMoveStick, 0, -sample::kHudStickReach));
        for (frames = 0; frames < 150 && !player->IsUsingTurret(); ++frames)
            game.Frame();
        fingers.Up(finger, OnHud(sample::kHudMoveStick, 0, -sample::kHudStickReach));
        if (!player->IsUsingTurret())
            frames = -1;
    };
    walkIn(s.framesToMount);
    if (s.framesToMount < 0) {
        s.missing = "walking into the gun's zone did not mount it";
        return s;
    }
    fingers.Frames(6);
    auto* turret = dynamic_cast<Turret*>(player->GetCurrentWeapon());
    s.gunInHand = turret && turret->m_type == GameObject::kTypeTurret;
    s.mountedAt = player->GetPosition();
    s.mountedFacing = player->GetRotation();
    s.mounted = SeeDisplay(*hud);
    if (!turret) {
        s.missing = "no turret weapon in hand";
        return s;
    }

    // The third room's guard (not the objective's, whose death ends the mission) brought 400
    // units ahead of the gun, in its line of fire; the fire button tapped, a
    // shot a tap. Past the guard the shots go on into the wall.
    vec3 const ahead(gun.X, guard->GetPosition().Y, gun.Z - 400.0f);
    guard->SetPosition(ahead);
    guard->InitRoom();
    fingers.Frames(2);
    s.guardBefore = guard->GetHealthPoints();
    for (int i = 0; i < 12; ++i) {
        std::uint32_t const fire = fingers.Down(OnHud(sample::kHudFireButton));
        for (int k = 0; k < 3; ++k) {
            if (!guard->IsDead())
                guard->SetPosition(ahead);
            game.Frame();
        }
        fingers.Up(fire, OnHud(sample::kHudFireButton));
        fingers.Frames(2);
    }
    s.guardAfter = guard->GetHealthPoints();
    s.heatAfterFire = turret->GetHeat();
    s.fired = SeeDisplay(*hud);
    // The view's stick held to one side turns the gun until its limit stops it.
    {
        float const before = turret->GetTurretRotationY();
        std::uint32_t const look = fingers.Down(OnHud(sample::kHudCameraStick));
        fingers.Frames(1);
        fingers.Move(look, OnHud(sample::kHudCameraStick, sample::kHudStickReach, 0));
        fingers.Frames(45);
        s.aimTurn = turret->GetTurretRotationY() - before;
        fingers.Frames(15);
        s.aimHeld = turret->GetTurretRotationY() - turret->GetRotation().Y;
        fingers.Up(look, OnHud(sample::kHudCameraStick, sample::kHudStickReach, 0));
        fingers.Frames(2);
    }
    // As after 12.5 s of fire: overheated, the gauge full.
    turret->SetHeat(1.0f);
    fingers.Frames(2);
    s.overheated = SeeDisplay(*hud);

    // The exit button: he leaves the gun and has his rifle again.
    fingers.Tap(OnHud(sample::kHudExitTurretButton));
    fingers.Frames(4);
    s.left = SeeDisplay(*hud);
    s.leftAt = player->GetPosition();
    auto const* rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    s.rifleBack = !player->IsUsingTurret() && rifle && rifle->m_type == GameObject::kTypeWeapon;
    fingers.Frames(10);
    s.stillOffAfterLeaving = !player->IsUsingTurret();

    // Walking in again within the overheated gun's 4 s mounts the same gun, which kept its heat.
    int frames = -1;
    walkIn(frames);
    s.remounted = frames >= 0;
    if (auto* again = dynamic_cast<Turret*>(player->GetCurrentWeapon()))
        s.heatRemounted = again->GetHeat();
    return s;
}

TEST(SampleTurretMesa, ThePlayerMountsTheGunFiresItAtTheGuardAndLeavesIt)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = PlayTurret(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;

    // Off the gun nothing of its display shows.
    EXPECT_FALSE(s.before.exitShown);
    EXPECT_FALSE(s.before.heatShown);
    EXPECT_EQ(s.before.exitPixels, 0);
    EXPECT_EQ(s.before.heatBackPixels, 0);
    EXPECT_GT(s.before.ammoPixels, 100) << "the rifle's rounds counted";

    // Mounted: the gun in hand, the player at it turned like it, its exit and gauge drawn,
    // the gauge empty.
    EXPECT_TRUE(s.gunInHand);
    EXPECT_NEAR(s.mountedAt.X, static_cast<float>(sample::kTurretPosition[0]), 1.0f);
    EXPECT_NEAR(s.mountedAt.Z, static_cast<float>(sample::kTurretPosition[1]), 1.0f);
    EXPECT_NEAR(std::fabs(s.mountedFacing.Y), 3.1415927f, 0.01f) << "facing the gun's way (-z)";
    EXPECT_TRUE(s.mounted.exitShown);
    EXPECT_TRUE(s.mounted.heatShown);
    int const exitSide = 2 * sample::kHudExitTurretHalfSize * 600 / 640;
    EXPECT_GT(s.mounted.exitPixels, exitSide * exitSide / 2) << "the exit button is drawn";
    EXPECT_GT(s.mounted.heatBackPixels, 0) << "the heat gauge is drawn";
    EXPECT_EQ(s.mounted.heatPixels, 0) << "a cold gun";
    EXPECT_EQ(s.mounted.ammoPixels, 0) << "no rounds counted for the gun";
    // The mission has no perk: neither display draws its button.
    for (Display const* d : {&s.before, &s.mounted, &s.fired, &s.left}) {
        EXPECT_FALSE(d->perkShown);
        EXPECT_EQ(d->perkPixels, 0) << "the perk button is drawn";
    }

    // Its shots hit the guard for the gun's damage and kill it, and heat the gun; the gauge
    // fills as far as the heat, and all of it when overheated.
    EXPECT_EQ(s.guardBefore, static_cast<float>(sample::kCharacterHealth));
    EXPECT_LE(s.guardAfter, 0.0f) << "three of the gun's shots kill the guard";
    EXPECT_GT(s.heatAfterFire, 0.05f);
    EXPECT_LT(s.heatAfterFire, 0.5f);
    int const gaugeHeight = 2 * sample::kHudHeatGaugeHalfHeight * 600 / 640;
    int const gaugeLength = sample::kHudHeatGaugeLength * 600 / 640;
    EXPECT_GT(s.fired.heatPixels, gaugeHeight * 3) << "the gauge shows the heat";
    EXPECT_LT(s.fired.heatPixels, gaugeHeight * gaugeLength / 2);
    EXPECT_GT(s.overheated.heatPixels, gaugeHeight * gaugeLength * 9 / 10);

    // Aimed: the stick turns the gun, as far as its yaw limit and no further.
    float const limit = static_cast<float>(sample::kTurretYawLimit) * 3.1415927f / 180.0f;
    EXPECT_GT(std::fabs(s.aimTurn), 0.2f);
    EXPECT_NEAR(std::fabs(s.aimHeld), limit, 0.01f);

    // Left: the display gone from the screen, the rifle back, the player off the gun's spot and
    // not mounted again while he stands there.
    EXPECT_FALSE(s.left.exitShown);
    EXPECT_FALSE(s.left.heatShown);
    EXPECT_EQ(s.left.exitPixels, 0);
    EXPECT_EQ(s.left.heatBackPixels, 0);
    EXPECT_GT(s.left.ammoPixels, 100) << "the rifle's rounds counted again";
    EXPECT_TRUE(s.rifleBack);
    EXPECT_GT(std::hypot(s.leftAt.X - s.mountedAt.X, s.leftAt.Z - s.mountedAt.Z), 50.0f);
    EXPECT_TRUE(s.stillOffAfterLeaving);

    // Back in: the same gun, still warm.
    EXPECT_TRUE(s.remounted);
    EXPECT_GT(s.heatRemounted, 0.0f);
}

} // namespace sampleturret
