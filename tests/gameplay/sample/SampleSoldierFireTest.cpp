// The sample's guard fights back: with the player standing in front of it in its room, it
// takes the player as its shoot target, leaves its patrol and shoots, and the player's health
// drops while the guard has the player in sight. Its shots come from its fire clip: the clip's
// shot event works the rifle's shoot clip, whose own shot event fires with the rifle's sound.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleMission;

// Frames the player stays in front of the guard: 15 s of the game's 30 Hz step.
constexpr int kFightFrames = 450;

TEST_F(SampleMission, TheGuardShootsThePlayerItSees)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    float const healthBefore = player->GetHealthPoints();
    ASSERT_GT(healthBefore, 0.0f);

    sampletest::PlacePlayerBefore(*guard, *player, 400.0f);
    // The guard's checks are timed by the game's random numbers: the fight starts from the same
    // ones whatever the loading drew before it.
    std::srand(2);

    auto* rifle = dynamic_cast<Weapon*>(guard->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->Get3DObject(), nullptr);
    int const shootClip = rifle->ShootAnims().GetAnimId(0);
    EXPECT_GE(shootClip, 0) << "the rifle's shoot clip is found by the soldier's prefix";
    bool targeted = false, seen = false, rifleShoots = false;
    float healthSeen = healthBefore;
    for (int i = 0; i < kFightFrames && player->GetHealthPoints() >= healthBefore; ++i) {
        mGame->Frame();
        targeted = targeted || guard->GetShootingTarget() == player;
        rifleShoots = rifleShoots || (shootClip >= 0 && rifle->Get3DObject()->GetCurrentAnim() == shootClip);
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
    EXPECT_TRUE(rifleShoots) << "the fire clip plays the rifle's shoot clip";
    EXPECT_GT(guard->GetFireSounds().Count(), 0) << "the rifle's shot event plays its fire sound on the guard's emitters";
    EXPECT_EQ(player->GetFireSounds().Count(), 0) << "the player fired nothing";
}

} // namespace
