// On Mesa, the player's rocket launcher in the played sample: a rocket fired with the view
// turned off a guard flies straight past it; held in the sight on the guard until the HUD has
// locked on, the same turned shot homes onto the guard, hits it and its blast kills it. The
// launcher's lock marker waits round the crosshair and stands on the guard once locked.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Menus/ClipMember.h"
#include "Characters/Combat/CharacterAnimEvents.h"
#include "Weapons/Rocket.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using vec3 = GameObject::vec3;

// One rocket's flight: where it went, how far it strayed from the line it left along, and
// where it ended.
struct RocketFlight {
    bool launched = false, hit = false;
    GameObject* target = nullptr;  // what it homed on at launch
    float straying = 0;            // the largest distance from its first line
    float missAtGuard = 0;         // its first line's distance from the guard's torso
    float endToGuard = 0;          // where it ended, from the guard's torso
    int frames = 0;
};

float RocketDistanceFromLine(vec3 const& from, vec3 const& unit, vec3 const& p)
{
    vec3 const d = p - from;
    return (d - unit * d.dotProduct(unit)).getLength();
}

// The world, its HUD, the player and the third room's guard (not the objective's); what is
// missing when one is not there or nothing was drawn.
struct RocketScene {
    World* world = nullptr;
    Hud* hud = nullptr;
    Character* player = nullptr;
    Character* guard = nullptr;
    std::string missing;
};

RocketScene FindRocketScene(sampletest::SampleGame& game)
{
    RocketScene s;
    ::Gameplay* gameplay = game.Game();
    s.world = gameplay ? gameplay->GetWorld() : nullptr;
    s.hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
    s.player = s.world ? Character::Cast(s.world->GetPlayer()) : nullptr;
    s.guard = s.world ? Character::Cast(s.world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[1])) : nullptr;
    if (!s.hud || !s.player || !s.guard || !sampletest::HasMesaFrame())
        s.missing = !s.hud ? "no HUD" : !s.player ? "no player" : !s.guard ? "no guard" : "no frame";
    return s;
}

struct RocketRun {
    std::string missing;
    RocketFlight straight, homing;
    GameObject* lockedBefore = nullptr;  // the HUD's lock before the sight
    GameObject* locked = nullptr;        // and after holding it on the guard
    bool launcherInHand = false;
    float healthAfterStraight = 0, healthAfterHoming = 0;
    bool guardDead = false;
};

RocketRun PlayRockets(sampletest::SampleGame& game)
{
    RocketRun r;
    RocketScene const scene = FindRocketScene(game);
    if (!scene.missing.empty()) {
        r.missing = scene.missing;
        return r;
    }
    World* world = scene.world;
    Hud* hud = scene.hud;
    Character* player = scene.player;
    Character* guard = scene.guard;
    auto frames = [&game](int n) {
        for (int i = 0; i < n; ++i)
            game.Frame();
    };
    // The guard of the third room (not the objective's) stands 700 units in front of the
    // player, who faces +x down the middle of room a.
    guard->SetPosition({player->GetPosition().X + 700.0f, guard->GetPosition().Y, player->GetPosition().Z});
    guard->InitRoom();  // moved by hand: it joins room a, where the rockets look for it
    float const facing = player->GetRotation().Y;
    frames(3);
    // The launcher: the next weapon, loaded with one of the rockets carried.
    if (!player->StartAction_SwitchToWeapon(1)) {
        r.missing = "the switch to the launcher was refused";
        return r;
    }
    for (int i = 0; i < 60 && player->IsPerformingAction_SwitchWeapon(); ++i)
        game.Frame();
    auto* launcher = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    r.launcherInHand = launcher && launcher->IsRPG() && !player->IsPerformingAction_SwitchWeapon();
    if (!r.launcherInHand) {
        r.missing = "the launcher never came to hand";
        return r;
    }
    auto load = [&] {
        if (launcher->GetAmmo() > 0)
            return true;
        player->StartAction_Reload();
        for (int i = 0; i < 120 && launcher->GetAmmo() == 0; ++i)
            game.Frame();
        return launcher->GetAmmo() > 0;
    };
    // The view turned 15 degrees off the guard: a straight rocket passes it by ~190 units
    // and strikes room a's end wall beside the opening, far outside its blast.
    float const turn = 15.0f * 3.1415927f / 180.0f;
    auto fire = [&](RocketFlight& f) {
        player->SetRotation(vec3(player->GetRotation().X, facing + turn, player->GetRotation().Z));
        frames(2);
        auto* rocket = dynamic_cast<Rocket*>(world->GetAvailableObject(sample::kPoolMetatype));
        if (!rocket) {
            r.missing = "no rocket in the level's pool";
            return;
        }
        player->StartAction_Shoot();
        CharacterAnimEvents::Instance().Shoot(*player, vntools::sample::kShotSound, false);
        player->EndAction_Shoot();
        f.launched = !rocket->IsUnspawned() && rocket->GetThrower() == player;
        if (!f.launched)
            return;
        f.target = rocket->GetTarget();
        vec3 const from = rocket->GetPosition();
        vec3 unit = rocket->m_velocity;
        unit.normalize();
        f.missAtGuard = RocketDistanceFromLine(from, unit, guard->GetTorsoPosition());
        vec3 last = from;
        for (; f.frames < 150 && !rocket->IsUnspawned(); ++f.frames) {
            f.hit = f.hit || rocket->m_hasHit;
            last = rocket->GetPosition();
            f.straying = std::max(f.straying, RocketDistanceFromLine(from, unit, last));
            game.Frame();
        }
        f.endToGuard = (last - guard->GetTorsoPosition()).getLength();
    };

    if (!load()) {
        r.missing = "the launcher did not load";
        return r;
    }
    r.lockedBefore = hud->GetLockedOnTarget();
    fire(r.straight);
    r.healthAfterStraight = guard->GetHealthPoints();
    if (!r.missing.empty())
        return r;

    // Back on the guard, in the sight, held there past the lock's time; then the same turn.
    if (!load()) {
        r.missing = "the launcher did not load a second time";
        return r;
    }
    player->SetRotation(vec3(player->GetRotation().X, facing, player->GetRotation().Z));
    frames(15);
    player->EnterIronSight(0);
    frames(75);  // 2.5 s
    r.locked = hud->GetLockedOnTarget();
    fire(r.homing);
    r.healthAfterHoming = guard->GetHealthPoints();
    player->ExitIronSight(0);
    for (int i = 0; i < 30; ++i)
        game.Frame();
    r.guardDead = guard->IsDead();
    return r;
}

// The lock-on marker's pixels in the last frame: how many, and the middle of their box.
struct MarkerSeen {
    int pixels = 0;
    float x = 0, y = 0;
};

MarkerSeen SeeMarker()
{
    MarkerSeen m;
    int x0 = sampletest::kMesaWidth, y0 = sampletest::kMesaHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kHudLockOnColour, 12)) {
                ++m.pixels;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (m.pixels) {
        m.x = 0.5f * static_cast<float>(x0 + x1);
        m.y = 0.5f * static_cast<float>(y0 + y1);
    }
    return m;
}

struct MarkerRun {
    std::string missing;
    MarkerSeen withRifle, unlocked, inSightEarly, locked, rifleAgain;
    GameObject* lockedEarly = nullptr;
    GameObject* lockedLate = nullptr;
    float guardX = 0, guardY = 0;  // the guard's feet on screen, in pixels
    bool guardOnScreen = false;
    std::string distance;
};

MarkerRun PlayLockMarker(sampletest::SampleGame& game)
{
    MarkerRun r;
    RocketScene const scene = FindRocketScene(game);
    if (!scene.missing.empty()) {
        r.missing = scene.missing;
        return r;
    }
    Hud* hud = scene.hud;
    Character* player = scene.player;
    Character* guard = scene.guard;
    auto frames = [&game](int n) {
        for (int i = 0; i < n; ++i)
            game.Frame();
    };
    auto switchTo = [&](int slot) {
        if (!player->StartAction_SwitchToWeapon(slot))
            return false;
        for (int i = 0; i < 60 && player->IsPerformingAction_SwitchWeapon(); ++i)
            game.Frame();
        return !player->IsPerformingAction_SwitchWeapon();
    };
    // The guard 700 units straight ahead of the player (7 m).
    guard->SetPosition({player->GetPosition().X + 700.0f, guard->GetPosition().Y, player->GetPosition().Z});
    guard->InitRoom();
    frames(3);
    r.withRifle = SeeMarker();
    if (!switchTo(1)) {
        r.missing = "the launcher never came to hand";
        return r;
    }
    frames(3);
    r.unlocked = SeeMarker();
    player->EnterIronSight(0);
    frames(30);  // 1 s: not held long enough
    r.lockedEarly = hud->GetLockedOnTarget();
    r.inSightEarly = SeeMarker();
    frames(45);
    r.lockedLate = hud->GetLockedOnTarget();
    r.locked = SeeMarker();
    HudTargetView::Vec screen;
    r.guardOnScreen = hud->GetTargetView().ScreenPoint(guard->GetPosition(), screen);
    r.guardX = screen.X;
    r.guardY = screen.Y;
    auto* marker = dynamic_cast<HUDControlSWF*>(hud->GetEngine()->FindControlByName("weapon_lock_on"));
    auto* clip = marker ? dynamic_cast<HudClipVecta*>(marker->GetClip()) : nullptr;
    vecta::ASValue text;
    vecta::String buffer;
    if (clip && ClipMember::Get(clip->GetHandle(), "distance").getMember("text", &text))
        r.distance = text.toString(buffer).c_str();
    player->ExitIronSight(0);
    if (!switchTo(0)) {
        r.missing = "the rifle never came back";
        return r;
    }
    frames(3);
    r.rifleAgain = SeeMarker();
    return r;
}

TEST(SampleRocketMesa, TheLockMarkerWaitsAtTheCrosshairAndStandsOnTheGuardOnceLocked)
{
    MarkerRun r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { r = PlayLockMarker(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    // The crosshair's centre in pixels (HUD units are pixels times 640 / 600).
    float const centreX = sample::kHudReticle[0] * 600.0f / 640.0f, centreY = sample::kHudReticle[1] * 600.0f / 640.0f;
    EXPECT_EQ(r.withRifle.pixels, 0) << "the rifle locks nothing: no marker";
    ASSERT_GT(r.unlocked.pixels, 0) << "the launcher's marker waits at its place";
    EXPECT_NEAR(r.unlocked.x, centreX, 3.0f);
    EXPECT_NEAR(r.unlocked.y, centreY, 3.0f);
    EXPECT_EQ(r.lockedEarly, nullptr);
    EXPECT_EQ(r.inSightEarly.pixels, 0) << "in iron sight without a lock the marker hides";
    ASSERT_NE(r.lockedLate, nullptr) << "the HUD locked nothing in 2.5 s";
    ASSERT_TRUE(r.guardOnScreen);
    ASSERT_GT(r.locked.pixels, 0) << "no marker on the locked guard";
    EXPECT_NEAR(r.locked.x, r.guardX, 3.0f);
    EXPECT_NEAR(r.locked.y, r.guardY, 3.0f);
    EXPECT_GT(r.locked.y - centreY, 40.0f) << "the marker left the crosshair for the guard's feet";
    EXPECT_EQ(r.distance, "7 m");
    EXPECT_EQ(r.rifleAgain.pixels, 0) << "gone with the launcher";
}

TEST(SampleRocketMesa, ARocketFiredAtTheHudsLockHomesOntoTheGuardAndOneWithoutFliesStraight)
{
    RocketRun r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { r = PlayRockets(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    ASSERT_TRUE(r.straight.launched);
    ASSERT_TRUE(r.homing.launched);

    // Without the sight's lock: no target, a straight line past the guard, which is unharmed.
    EXPECT_EQ(r.lockedBefore, nullptr);
    EXPECT_EQ(r.straight.target, nullptr);
    EXPECT_GT(r.straight.missAtGuard, 150.0f) << "the turn aims the rocket off the guard";
    EXPECT_LT(r.straight.straying, 1.0f) << "an unlocked rocket flies straight";
    EXPECT_TRUE(r.straight.hit) << "it meets the wall";
    EXPECT_GT(r.straight.endToGuard, 150.0f);
    EXPECT_EQ(r.healthAfterStraight, static_cast<float>(sample::kCharacterHealth));

    // With it: the HUD's lock is the guard, the rocket's target; it turns onto the guard from
    // the same aim off it, hits it and the blast kills it.
    ASSERT_NE(r.locked, nullptr) << "the HUD locked nothing in 2.5 s of the sight on the guard";
    EXPECT_EQ(r.homing.target, r.locked);
    EXPECT_GT(r.homing.missAtGuard, 150.0f) << "the turn aims the rocket off the guard";
    EXPECT_GT(r.homing.straying, 100.0f) << "the rocket turned towards its target";
    EXPECT_TRUE(r.homing.hit);
    EXPECT_LT(r.homing.endToGuard, 100.0f) << "it ends at the guard";
    EXPECT_LE(r.healthAfterHoming, 0.0f);
    EXPECT_TRUE(r.guardDead);
}

} // namespace
