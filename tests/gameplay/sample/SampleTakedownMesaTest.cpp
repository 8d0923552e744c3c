// On Mesa, the takedown from behind in the sample mission: the player stands within reach behind
// room c's guard, the HUD draws its melee button, and a finger's tap on it takes the guard down:
// the level's rig is placed under the guard, the guard has no health left and falls, the player
// moves onto the rig's bone behind it, and the rig, triggered, goes out of play. The same tap in
// front of the guard is a plain strike.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleTakedown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Named apart: the sample tests share unity batches.
namespace sampletakedown {

namespace sample = vntools::sample;
using vec3 = GameObject::vec3;

// Where the guard is held: on room c's floor, between its patrol points.
constexpr float kGuardX = 2500.0f, kGuardZ = 500.0f;
constexpr float kReach = 110.0f;  // the player's distance from the guard, within his reach

struct Seen {
    std::string missing;
    bool rigFound = false, rigSpawnedBefore = false;
    int buttonPixels = 0;
    int framesToTakedown = -1;
    bool playerInTakedown = false, guardInTakedown = false, guardTargetsRig = false;
    float guardHealthBefore = 0, guardHealth = 0;
    vec3 rigAt, rigTurn, playerAt;
    bool rigOutAfter = false, guardDead = false, playerBackToStand = false;
};

Seen Strike(sampletest::SampleGame& game, bool fromBehind)
{
    Seen s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Hud* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    Character* guard = objects ? Character::Cast(objects->GetGameObjectByName(sample::kSoldierNames[1])) : nullptr;
    if (!hud || !player || !guard || !sampletest::HasMesaFrame()) {
        s.missing = !hud ? "no HUD" : !player ? "no player" : !guard ? "no guard" : "no frame";
        return s;
    }
    GameObject* rig = world->GetTakedownRig();
    s.rigFound = rig && rig == objects->GetGameObjectByName(sample::kTakedownRigName);
    s.rigSpawnedBefore = rig && !rig->IsUnspawned();
    // The guard faces +z; the player stands on the -z side (its back) or the +z side, facing it.
    float const side = fromBehind ? -1.0f : 1.0f;
    float const guardYaw = 0.0f, playerYaw = fromBehind ? 0.0f : 3.1415927f;
    auto hold = [&] {
        guard->SetPosition({kGuardX, guard->GetPosition().Y, kGuardZ});
        guard->SetRotation({guard->GetRotation().X, guardYaw, guard->GetRotation().Z});
        guard->InitRoom();
        player->SetPosition({kGuardX, player->GetPosition().Y, kGuardZ + side * kReach});
        player->SetRotation({player->GetRotation().X, playerYaw, player->GetRotation().Z});
        player->InitRoom();
    };
    // The mission settled first, as a player would find it.
    for (int i = 0; i < 45; ++i)
        game.Frame();
    hold();
    guard->InitFloor();
    player->InitFloor();
    HUDControl const* melee = hud->GetEngine()->FindControlByName("MeleeBack");
    for (int i = 0; i < 60 && !(melee && melee->IsActive()); ++i) {
        hold();
        game.Frame();
    }
    hold();
    game.Frame();
    if (!melee || !melee->IsActive()) {
        s.missing = "the melee button is not offered within reach of the guard";
        return s;
    }
    s.buttonPixels = sampletest::HudBoxPixels({sample::kHudMeleeButton[0] - sample::kHudMeleeHalfSize,
                                               sample::kHudMeleeButton[1] - sample::kHudMeleeHalfSize,
                                               sample::kHudMeleeButton[0] + sample::kHudMeleeHalfSize,
                                               sample::kHudMeleeButton[1] + sample::kHudMeleeHalfSize},
                                              sample::kHudMeleeColour, 14);
    s.guardHealthBefore = guard->GetHealthPoints();
    sampletest::Fingers fingers(game);
    sampletest::ScreenPoint const button =
        sampletest::HudOnScreen(float(sample::kHudMeleeButton[0]), float(sample::kHudMeleeButton[1]));
    // The button's machine raises the strike when the finger lifts; the guard held still till
    // then, as if it stood at its post.
    std::uint32_t const finger = fingers.Down(button);
    for (int i = 0; i < 3; ++i) {
        hold();
        game.Frame();
    }
    fingers.Up(finger, button);
    for (int i = 0; i < 20 && s.framesToTakedown < 0; ++i) {
        if (!player->IsPerformingAction())
            hold();
        game.Frame();
        if (player->IsInTakedown())
            s.framesToTakedown = i;
    }
    s.playerInTakedown = player->IsInTakedown();
    s.guardInTakedown = guard->IsInTakedown();
    s.guardTargetsRig = rig && guard->GetTarget() == rig;
    if (rig) {
        s.rigAt = rig->GetPosition();
        s.rigTurn = rig->GetRotation();
    }
    // The warp's time, then the strike's end and the rig's time on.
    constexpr int kFrameMs = sampletest::SampleGame::kFrameMs;
    fingers.Frames((sample::kTakedownWarpMs + 100) / kFrameMs);
    s.playerAt = player->GetPosition();
    fingers.Frames((sample::kTakedownRigMs + 600) / kFrameMs);
    s.guardHealth = guard->GetHealthPoints();
    s.rigOutAfter = rig && rig->IsUnspawned();
    s.guardDead = guard->IsDead();
    s.playerBackToStand = !player->IsPerformingAction();
    return s;
}

TEST(SampleTakedownMesa, ATapOnTheMeleeButtonBehindTheGuardTakesItDownOnTheLevelsRig)
{
    EXPECT_STREQ(World::kTakedownRigName, sample::kTakedownRigName);
    struct Case {
        char const* what;
        bool fromBehind;
    };
    for (Case const c : {Case{"from behind", true}, Case{"from the front", false}}) {
        SCOPED_TRACE(c.what);
        Seen s;
        sampletest::MesaRun const run =
            sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = Strike(game, c.fromBehind); });
        if (!run.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_TRUE(run.played) << run.why;
        ASSERT_TRUE(s.missing.empty()) << s.missing;
        EXPECT_TRUE(s.rigFound) << "the world holds the level's rig";
        EXPECT_TRUE(s.rigSpawnedBefore);
        int const side = 2 * sample::kHudMeleeHalfSize * 600 / 640;
        EXPECT_GT(s.buttonPixels, side * side / 3) << "the melee button is drawn";
        EXPECT_EQ(s.guardHealthBefore, static_cast<float>(sample::kCharacterHealth));
        if (!c.fromBehind) {
            // A plain strike: no takedown, the guard hurt by the player's blow only.
            EXPECT_LT(s.framesToTakedown, 0);
            EXPECT_FALSE(s.guardInTakedown);
            EXPECT_FALSE(s.rigOutAfter) << "the rig is left alone";
            EXPECT_NEAR(s.guardHealth, s.guardHealthBefore - static_cast<float>(sample::kPlayerMeleeDamage), 0.01f);
            continue;
        }
        EXPECT_GE(s.framesToTakedown, 0) << "the strike behind the guard is a takedown";
        EXPECT_LE(s.framesToTakedown, 6);
        EXPECT_TRUE(s.playerInTakedown);
        EXPECT_TRUE(s.guardInTakedown);
        EXPECT_TRUE(s.guardTargetsRig);
        // The rig under the guard, turned like it; the player on its bone, behind the guard.
        EXPECT_NEAR(s.rigAt.X, kGuardX, 1.0f);
        EXPECT_NEAR(s.rigAt.Z, kGuardZ, 1.0f);
        EXPECT_NEAR(s.rigTurn.Y, 0.0f, 0.01f);
        EXPECT_NEAR(s.playerAt.X, kGuardX, 2.0f);
        EXPECT_NEAR(s.playerAt.Z, kGuardZ - sample::kTakedownRigBehind, 2.0f);
        EXPECT_LE(s.guardHealth, 0.0f);
        EXPECT_TRUE(s.guardDead);
        EXPECT_TRUE(s.rigOutAfter) << "the triggered rig goes out of play";
        EXPECT_TRUE(s.playerBackToStand);
    }
}

} // namespace sampletakedown
