// On Mesa, the grenade aimed by hand in a match the program hosts: with the options' "Grenade aim"
// switched off, a tap on the grenade button takes the grenade up without throwing it, and the
// movement stick gives way to the throw while it is held: pushed, it walks the player no more.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::ScreenPoint;

// Frames the movement stick is held pushed, and the frames the grenade is watched in hand.
constexpr int kStickPushFrames = 12;
constexpr int kGrenadeHoldFrames = 45;

struct HandAim {
    std::string why;
    float walkedBefore = -1.0f;  // the stick pushed before the grab
    int grenadesBefore = -1, grenadesHeld = -1;
    bool stickBefore = false, stickHeld = true;  // the stick active before and while it is held
    bool grabbing = false;                       // still taking aim at the end of the hold
    bool flew = false;                           // a grenade of the match in play during the hold
    float walkedHeld = -1.0f;                    // the stick pushed while the grenade is held
};

bool GrenadeInPlay(World& world)
{
    GameObjectManager* objects = world.GetGameObjectManager();
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
        if (o->m_metatype == sample::kMatchGrenadeMetatype && !o->IsUnspawned())
            return true;
    return false;
}

float AcrossTheFloor(GameObject::vec3 const& a, GameObject::vec3 const& b)
{
    return std::hypot(a.X - b.X, a.Z - b.Z);
}

HandAim AimByHand()
{
    HandAim seen;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        GameSettings* settings = GameSettings::GetInstance();
        HUDControl const* stick = hud ? hud->GetEngine()->FindControlByName("Thumbstick_move") : nullptr;
        if (!hud || !player || !settings || !stick) {
            seen.why = !hud ? "no HUD" : !player ? "no player" : !settings ? "no settings" : "no movement stick";
            return;
        }
        bool const autoAim = settings->m_autoAimGrenade;
        settings->m_autoAimGrenade = false;
        for (int i = 0; i < 30 && !player->IsStandingOnFloor(); ++i)
            game.Frame();
        sampletest::Fingers fingers(game);
        fingers.Frames(6);
        ScreenPoint const centre = sampletest::HudOnScreen(float(sample::kHudMoveStick[0]), float(sample::kHudMoveStick[1]));
        ScreenPoint const pushed = sampletest::HudOnScreen(float(sample::kHudMoveStick[0]),
                                                           float(sample::kHudMoveStick[1] - sample::kHudStickReach - 20));
        // The left thumb pushes the stick up and lets go; the player's walk across the floor.
        auto walk = [&] {
            GameObject::vec3 const from = player->GetPosition();
            std::uint32_t const thumb = fingers.Down(centre);
            fingers.Frames(1);
            fingers.Move(thumb, pushed);
            fingers.Frames(kStickPushFrames);
            fingers.Up(thumb, pushed);
            fingers.Frames(4);
            return AcrossTheFloor(from, player->GetPosition());
        };
        seen.stickBefore = stick->IsActive();
        seen.walkedBefore = walk();
        seen.grenadesBefore = player->GetNumGrenades(0);

        fingers.Tap(sampletest::HudOnScreen(float(sample::kHudGrenadeButton[0]), float(sample::kHudGrenadeButton[1])));
        for (int i = 0; i < kGrenadeHoldFrames; ++i) {
            seen.flew = seen.flew || GrenadeInPlay(*world);
            seen.stickHeld = seen.stickHeld && !stick->IsActive();
            game.Frame();
        }
        seen.grabbing = player->CurrentAction() == Character::ACTION_GRAB_GRENADE;
        seen.walkedHeld = walk();
        seen.grabbing = seen.grabbing && player->CurrentAction() == Character::ACTION_GRAB_GRENADE;
        seen.grenadesHeld = player->GetNumGrenades(0);
        settings->m_autoAimGrenade = autoAim;
    });
    if (!run.ready)
        seen.why = "not ready";
    else if (!run.played)
        seen.why = run.why;
    return seen;
}

TEST(SampleGrenadeAimMesa, WithGrenadeAimOffATapTakesTheGrenadeUpUnthrownAndTheStickGivesWayToTheThrow)
{
    HandAim const seen = AimByHand();
    if (seen.why == "not ready")
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    // Before the grab the stick walks him.
    EXPECT_TRUE(seen.stickBefore);
    EXPECT_GT(seen.walkedBefore, 40.0f) << "the movement stick does not walk the player";
    EXPECT_EQ(seen.grenadesBefore, 1) << "the first rank's grenade is not in the player's loadout";
    // The tap takes the grenade up for him to aim: nothing flies and his grenade stays his.
    EXPECT_TRUE(seen.grabbing) << "the grenade is not held for aiming";
    EXPECT_FALSE(seen.flew) << "the grenade was thrown though the player aims it";
    EXPECT_EQ(seen.grenadesHeld, 1) << "the held grenade was spent";
    // While it is held the stick is the throw's: pushed, it walks him no more.
    EXPECT_TRUE(seen.stickHeld) << "the movement stick stays active with a grenade held";
    EXPECT_LT(seen.walkedHeld, 5.0f) << "the movement stick walks the player with a grenade held";
}

} // namespace
