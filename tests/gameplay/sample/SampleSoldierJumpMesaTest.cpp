// A soldier jumping down room a's ledge, on Mesa with the program's own screen: sent to a point
// below, the guard walks into the jump-down zone, jumps and lands on the lower floor; the
// player watching from the room's middle sees its body in the air over the edge.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "StateMachine/StateAutomat.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

struct JumpSeen {
    std::string why;
    bool jumped = false, landed = false, fought = false;
    vec3 midAir, landing;
    int soldierNearBody = 0;  // soldier-coloured pixels about the body's place mid-air
};

JumpSeen WatchTheGuardJump(sampletest::SampleGame& game)
{
    JumpSeen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    Character* guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
    GameObject* goal = guard ? guard->GetTarget() : nullptr;
    if (!scene || !player || !guard || !goal || !guard->GetStateMachine()) {
        s.why = !scene ? "no scene" : !player ? "no player" : !guard ? "no guard" : "no goal";
        return s;
    }
    float const ledgeZ = sample::kLowerFloorZ0, x = static_cast<float>(sample::kJumpDownZonePosition[0]) + 10.0f;
    float const top = player->GetPosition().Y;
    // The player in the room's middle looking at the ledge (-x), away from the guard's way and
    // from the post sentry's sight.
    player->SetPosition(vec3(700.0f, top, ledgeZ - 100.0f));
    player->SetRotation(vec3(0.0f, 1.5707963f, 0.0f));
    player->UpdateFloor(false);
    player->UpdateObstruction();
    goal->SetPosition(vec3(x, -sample::kLedgeDrop, ledgeZ + 60.0f));
    goal->UpdateFloor(false);
    guard->SetPosition(vec3(x, 0.0f, ledgeZ - 250.0f));
    guard->SetRotation(vec3(0.0f, 0.0f, 0.0f));
    guard->m_lastPosition = guard->GetPosition();
    guard->UpdateFloor(false);
    guard->InitRoom();
    guard->SetTarget(goal);
    guard->GetStateMachine()->RequestTransitionTo(sample::kSoldierWalk);

    constexpr int kFall = sample::kSoldierJumpStates + sample::kSoldierJumpFall;
    for (int ms = 0; ms < 5000 && !s.landed; ms += sampletest::SampleGame::kFrameMs) {
        game.Frame();
        int const state = sampletest::StateIndex(*guard);
        s.fought = s.fought || state == sample::kSoldierSeekCover || state == sample::kSoldierAim;
        bool const falling = state == kFall && guard->IsJumpingDown();
        if (falling && !s.jumped) {
            s.jumped = true;
            s.midAir = guard->GetPosition();
            // The body's middle (the chest, 90 units up) on the frame just drawn.
            lumora::core::vector2d<int> at;
            vec3 const chest = guard->GetPosition() + vec3(0.0f, 90.0f, 0.0f);
            if (scene->GetScreenPosition(chest, at, false))
                for (int dy = -40; dy <= 40; ++dy)
                    for (int dx = -20; dx <= 20; ++dx)
                        if (sampletest::NearColour(sampletest::MesaPixel(at.X + dx, at.Y + dy), sample::kSoldierColour, 9))
                            ++s.soldierNearBody;
            sampletest::KeepMesaShot("soldier_jump");
        }
        if (s.jumped && !guard->IsJumpingDown() && state != kFall) {
            s.landed = true;
            s.landing = guard->GetPosition();
        }
    }
    return s;
}

TEST(SampleSoldierJumpMesa, TheGuardSentBelowJumpsDownTheLedgeInSight)
{
    JumpSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { seen = WatchTheGuardJump(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_FALSE(seen.fought) << "the guard saw the player";
    ASSERT_TRUE(seen.jumped) << "the guard never jumped";
    EXPECT_GT(seen.soldierNearBody, 20) << "the guard's body is not drawn mid-jump";
    EXPECT_LT(seen.midAir.Z, sample::kLowerFloorZ0 + 20.0f) << "mid-air by the edge";
    ASSERT_TRUE(seen.landed) << "the guard never landed";
    EXPECT_NEAR(seen.landing.Y, -sample::kLedgeDrop, 1.0f) << "landed on the lower floor";
    EXPECT_GT(seen.landing.Z, sample::kLowerFloorZ0);
}

} // namespace
