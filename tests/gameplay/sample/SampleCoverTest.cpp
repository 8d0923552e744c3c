// The sample's cover as the game loads it: the zone by the opening into room b (its box widened
// to whole floor tiles, one spot at its side, soldiers only), the guard's cover search from its
// record, and the guard that finds no cover worth taking fighting from where it stands.
#include "gameplay/sample/SampleMissionFixture.h"

#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/CoverZone.h"

#include "vntools/SampleSoldier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sampletest {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

float Squared(float v)
{
    return v * v;
}

TEST_F(SampleMission, TheGuardsCoverZoneStandsByTheOpeningForSoldiersOnly)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* zone = dynamic_cast<CoverZone*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kCoverName));
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    auto* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(std::count(world->GetCoverZones().begin(), world->GetCoverZones().end(), zone), 1);
    EXPECT_EQ(zone->GetCoverKind(), sample::kCoverKind);
    EXPECT_EQ(zone->GetSideMask(), sample::kCoverSideMask);
    EXPECT_EQ(zone->GetSpotCount(), 1);
    EXPECT_TRUE(zone->HasRoom(guard));
    // 200 along x turned to face -x: 100 across x and 200 along z about its place, widened to
    // the 100-unit tiles around it and brought 1 unit in.
    lumora::core::aabbox3df const& box = zone->GetZoneBox();
    EXPECT_FLOAT_EQ(box.MinEdge.X, 1201.0f);
    EXPECT_FLOAT_EQ(box.MaxEdge.X, 1399.0f);
    EXPECT_FLOAT_EQ(box.MinEdge.Z, 201.0f);
    EXPECT_FLOAT_EQ(box.MaxEdge.Z, 499.0f);
    EXPECT_TRUE(zone->IsPointInside(vec3(static_cast<float>(sample::kCoverPosition[0]), 0.0f,
                                         static_cast<float>(sample::kCoverPosition[1]))));

    // The guard's search as its record gives it.
    EXPECT_FLOAT_EQ(guard->GetCoverMaxDistSq(), Squared(sample::kCoverMaxDist));
    EXPECT_FLOAT_EQ(guard->GetAllyCoverMaxDistSq(), Squared(sample::kCoverMaxDist));
    EXPECT_FLOAT_EQ(guard->GetCoverMinEnemyDistSq(), Squared(sample::kCoverMinEnemyDist));
    EXPECT_FLOAT_EQ(guard->GetCoverEnemyRangeSq(), -1.0f) << "enemies count at any distance";
    EXPECT_FLOAT_EQ(guard->GetCoverAllySpacingSq(), Squared(sample::kCoverAllySpacing));
    EXPECT_EQ(guard->GetFrontCoverChance(), sample::kFrontCoverChance);
    EXPECT_EQ(guard->GetAdvanceFiringChance(), 0);
    EXPECT_EQ(guard->GetBlindRunChance(), 0);
    EXPECT_EQ(guard->GetCoverStayMin(), -1);
    EXPECT_EQ(guard->GetCoverStayMax(), -1);

    // Its one spot, once held, lies inside the zone: a guard that reaches it is in cover.
    ASSERT_TRUE(zone->TakeCoverSpot(guard, false));
    EXPECT_TRUE(zone->IsPointInside(zone->GetBestCoverPosition(guard)));
    zone->FreeCoverSpot(guard);
    EXPECT_EQ(zone->GetUsedSpots(), 0);

    // The player standing in it does not take it.
    player->SetPosition(vec3(static_cast<float>(sample::kCoverPosition[0]), player->GetPosition().Y,
                             static_cast<float>(sample::kCoverPosition[1])));
    player->UpdateFloor(false);
    for (int i = 0; i < 5; ++i)
        mGame->Frame();
    ASSERT_TRUE(zone->TestInZone(player)) << "the player is not inside the zone";
    EXPECT_EQ(player->GetCoverZone(), nullptr);
    EXPECT_FALSE(player->IsInCoverSpot());
}

// The player close in front of the guard, the cover behind the player's line: the cover would
// take the guard nearer its enemy than it stands, so it seeks cover, finds none, and aims at
// once from where it stands.
TEST_F(SampleMission, AGuardWithNoCoverWorthTakingAimsFromWhereItStands)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* zone = dynamic_cast<CoverZone*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kCoverName));
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    auto* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    // Still at its start, facing room a.
    ASSERT_EQ(StateIndex(*guard), sample::kSoldierIdle);
    PlacePlayerBefore(*guard, *player, 200.0f);
    player->UpdateFloor(false);
    // The guard's checks are timed by the game's random numbers: the fight starts from the same
    // ones whatever the loading drew before it.
    std::srand(2);

    vec3 const start = guard->GetPosition();
    bool ran = false, aimed = false;
    for (int ms = 0; ms < 3000 && !aimed; ms += SampleGame::kFrameMs) {
        mGame->Frame();
        int const state = StateIndex(*guard);
        ran = ran || state == sample::kSoldierRunToCover;
        aimed = state == sample::kSoldierAim;
    }
    EXPECT_FALSE(ran) << "it ran for a cover nearer the player";
    ASSERT_TRUE(aimed);
    // The search ran (it passes through its state within the frame) and found nothing.
    EXPECT_GT(guard->GetCoverSearchDelay(), 0) << "no cover search ended empty";
    EXPECT_EQ(guard->GetCoverZone(), nullptr);
    EXPECT_EQ(zone->GetUsedSpots(), 0);
    EXPECT_EQ(guard->GetShootingTarget(), player);
    EXPECT_LT(std::hypot(guard->GetPosition().X - start.X, guard->GetPosition().Z - start.Z), 20.0f);
}

} // namespace
} // namespace sampletest
