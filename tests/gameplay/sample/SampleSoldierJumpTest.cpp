// A soldier of the played sample walking over room a's ledge: with its goal on the lower floor
// its way drops over the ledge through the jump-down zone, which gives it the zone's
// interaction; it jumps (its machine's jump states, the jump clip's motion carrying it over the
// edge) and lands below within the clip's time, then walks on. With its goal on its own floor
// the zone does not take it and it never jumps.
#include "gameplay/sample/SampleMissionFixture.h"

#include "InGame/GameWorldScene.h"
#include "Scene/Objects/SceneObject.h"
#include "StateMachine/StateAutomat.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/InteractionZone.h"

#include "vntools/SampleSoldier.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sampletest {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

struct JumpCase {
    char const* name;
    // The goal's place: along the ledge on the lower floor (dx, z from the ledge), or on the
    // upper floor.
    float dx, dz;
    bool below;
};

class SoldierJump : public SampleMission, public testing::WithParamInterface<JumpCase> {};

TEST_P(SoldierJump, ASoldierJumpsDownTheLedgeOnlyToAGoalBelowIt)
{
    JumpCase const& c = GetParam();
    float const ledgeZ = sample::kLowerFloorZ0, below = -sample::kLedgeDrop;
    float const x = static_cast<float>(sample::kJumpDownZonePosition[0]) + 10.0f;
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    auto* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    GameObject* goal = guard->GetTarget();
    ASSERT_NE(goal, nullptr) << "the guard has no patrol point to send";
    StateAutomat* machine = guard->GetStateMachine();
    ASSERT_NE(machine, nullptr);

    // The player behind the wall in room b's corner, out of the guard's sight; the guard on
    // room a's upper floor, facing the ledge, sent to the goal.
    player->SetPosition(vec3(1900.0f, 0.0f, 50.0f));
    player->UpdateFloor(false);
    goal->SetPosition(vec3(x + c.dx, c.below ? below : 0.0f, ledgeZ + c.dz));
    goal->UpdateFloor(false);
    guard->SetPosition(vec3(x, 0.0f, ledgeZ - 250.0f));
    guard->SetRotation(vec3(0.0f, 0.0f, 0.0f));
    // Its body too: without a drawn frame its model does not take its turns.
    guard->SetModelYaw(0.0f);
    guard->m_lastPosition = guard->GetPosition();
    guard->UpdateFloor(false);
    guard->SetTarget(goal);
    machine->RequestTransitionTo(sample::kSoldierWalk);

    // The jump's first states run in the frame it begins (each leaves for the next at once).
    constexpr int kJump = sample::kSoldierJumpStates + sample::kSoldierJump;
    constexpr int kFall = sample::kSoldierJumpStates + sample::kSoldierJumpFall;
    constexpr int kTouchDown = sample::kSoldierJumpStates + sample::kSoldierJumpTouchDown;
    auto* const zone = dynamic_cast<InteractionZone*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kJumpDownZoneName));
    ASSERT_NE(zone, nullptr);
    int jumpedAt = -1, landedAt = -1;
    bool fromZone = false, falling = false, forced = false, fought = false;
    vec3 takeOff, landing;
    std::string clip;  // what the guard's model plays as it falls
    float farthest = 0.0f;
    for (int ms = 0; ms < 5000 && landedAt < 0; ms += SampleGame::kFrameMs) {
        bool const inZone = guard->GetUsedInteractionZone() == zone;
        vec3 const before = guard->GetPosition();
        mGame->Frame();
        int const state = StateIndex(*guard);
        bool const jumping = state >= kJump && state <= kTouchDown;
        fought = fought || state == sample::kSoldierSeekCover || state == sample::kSoldierAim;
        forced = forced || state == kTouchDown;
        farthest = std::max(farthest, guard->GetPosition().Z);
        if (jumping && jumpedAt < 0) {
            jumpedAt = ms;
            takeOff = before;
            fromZone = inZone;
        }
        if (state == kFall && guard->IsJumpingDown() && !falling) {
            falling = true;
            if (auto* model = dynamic_cast<SceneLevelObject*>(guard->Get3DObject()))
                if (char const* name = model->Object().GetAnimName(model->Object().GetCurrentAnim()))
                    clip = name;
        }
        if (jumpedAt >= 0 && !jumping && !guard->IsJumpingDown()) {
            landedAt = ms;
            landing = guard->GetPosition();
        }
    }
    EXPECT_FALSE(fought) << "the guard saw the player";
    if (!c.below) {
        EXPECT_EQ(jumpedAt, -1) << "the guard jumped with its goal on its floor";
        EXPECT_GT(farthest, static_cast<float>(sample::kJumpDownZonePosition[1]) - 40.0f) << "the guard never walked into the zone";
        EXPECT_NEAR(guard->GetPosition().Y, 0.0f, 1.0f) << "the guard left the upper floor";
        EXPECT_LT(guard->GetPosition().Z, ledgeZ);
        return;
    }
    ASSERT_GE(jumpedAt, 0) << "the guard never jumped; it stands at " << guard->GetPosition().X << ", "
                           << guard->GetPosition().Z;
    EXPECT_TRUE(fromZone) << "the jump is not the zone's interaction";
    EXPECT_TRUE(falling) << "the guard never fell";
    EXPECT_NE(clip.find(std::string(sample::kSoldierAnimPrefix) + sample::kSoldierJumpClip), std::string::npos)
        << "the guard falls playing " << clip;
    ASSERT_GE(landedAt, 0) << "the guard never landed";
    EXPECT_FALSE(forced) << "the guard was put down, not landed";
    // From the upper floor before the ledge to the lower floor past it, within the jump's time.
    EXPECT_NEAR(takeOff.Y, 0.0f, 1.0f);
    EXPECT_LT(takeOff.Z, ledgeZ);
    EXPECT_NEAR(landing.Y, below, 1.0f);
    EXPECT_GT(landing.Z, ledgeZ);
    EXPECT_LT(landing.Z, ledgeZ + 100.0f) << "the guard landed beyond the ledge's row";
    EXPECT_LE(landedAt - jumpedAt, sample::kSoldierJumpClipMs);
    EXPECT_LE(landing.Z - takeOff.Z, sample::kSoldierJumpReach);
    // Landed, the guard keeps to the grid again and walks on to its goal, which it reaches.
    EXPECT_FALSE(guard->MovesFreeOfGrid());
    EXPECT_EQ(guard->GetLandingKind(), -1);
    for (int ms = 0; ms < 1000 && guard->GetTarget() == goal; ms += SampleGame::kFrameMs)
        mGame->Frame();
    EXPECT_NE(guard->GetTarget(), goal) << "the guard did not reach its goal below";
    EXPECT_NEAR(guard->GetPosition().Y, below, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(SampleMission, SoldierJump,
                         testing::Values(JumpCase{"GoalBelow", 0.0f, 60.0f, true},
                                         JumpCase{"GoalOnItsFloorInTheZone", 0.0f, -20.0f, false}),
                         [](testing::TestParamInfo<JumpCase> const& info) { return std::string(info.param.name); });

} // namespace
} // namespace sampletest
