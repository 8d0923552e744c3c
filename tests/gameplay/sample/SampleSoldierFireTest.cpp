// The sample's guard fights back: with the player standing in front of it in its room, it
// takes the player as its shoot target, leaves its patrol and shoots, and the player's health
// drops while the guard has the player in sight.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleMission;

// Frames the player stays in front of the guard: 15 s of the game's 30 Hz step.
constexpr int kFightFrames = 450;

TEST_F(SampleMission, TheGuardShootsThePlayerItSees)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->m_player);
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    float const healthBefore = player->GetHealthPoints();
    ASSERT_GT(healthBefore, 0.0f);

    // The player 400 units ahead of the guard, inside the guard's room, both on the same floor.
    Character::vec3 const ahead = guard->GetDirection();
    Character::vec3 spot = guard->GetPosition() + Character::vec3(ahead.X, 0.0f, ahead.Z) * 400.0f;
    spot.X = std::clamp(spot.X, sample::kRoomSize + 100.0f, 2.0f * sample::kRoomSize - 100.0f);
    spot.Z = std::clamp(spot.Z, 100.0f, sample::kRoomSize - 100.0f);
    spot.Y = guard->GetPosition().Y;
    player->SetPosition(spot);

    bool targeted = false, seen = false;
    float healthSeen = healthBefore;
    for (int i = 0; i < kFightFrames && player->GetHealthPoints() >= healthBefore; ++i) {
        mGame->Frame();
        targeted = targeted || guard->m_shootTarget == player;
        if (guard->GetClosestVisibleEnemy(guard->GetAttackRange(), false) == player) {
            seen = true;
            healthSeen = player->GetHealthPoints();
        }
    }
    EXPECT_TRUE(seen) << "the guard sees the player";
    EXPECT_TRUE(targeted) << "the guard aims at the player";
    EXPECT_LT(player->GetHealthPoints(), healthBefore) << "the guard's shots hit";
    EXPECT_LT(healthSeen, healthBefore) << "hit while the guard had the player in sight";
    EXPECT_FALSE(guard->IsDead());
}

} // namespace
