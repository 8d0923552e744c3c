// The sample's grenade rack in room b: it lays a refill where it stands that fills the
// player's grenades (he comes with none) up to his room for them, and lays it again a while
// after he took it.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Weapons/GrenadeRack.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleMission;
using vec3 = lumora::core::vector3df;

// Frames of the game's 30 Hz step.
constexpr int kFramesPerSecond = 30;

// The first object of a metatype in play, if any.
GameObject* RackObjectInPlay(World& world, int metatype)
{
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_metatype == metatype && !o->IsUnspawned())
            return o;
    return nullptr;
}

void StandAt(Character& player, float x, float z)
{
    player.SetPosition(vec3(x, player.GetPosition().Y, z));
    player.UpdateFloor(false);
}

// Its own suite (the fixture starts each test from a clean character context).
class SampleGrenadeRack : public SampleMission {};

TEST_F(SampleGrenadeRack, ItsRefillFillsThePlayersGrenadesUpToHisRoomAndIsLaidAgainAfterHeTookIt)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    auto* rack = dynamic_cast<GrenadeRack*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kGrenadeRackName));
    ASSERT_NE(rack, nullptr);
    ASSERT_EQ(player->GetNumGrenades(0), 0) << "the mission's player starts with grenades";
    ASSERT_EQ(player->GetCurrentGrenadeId(), 0);
    player->Context().m_shownAmmos.clear();
    float const fullHealth = player->GetHealthPoints();
    float const x = static_cast<float>(sample::kGrenadeRackPosition[0]), z = static_cast<float>(sample::kGrenadeRackPosition[1]);
    // Into room b, a step away from the rack.
    for (float at : {900.0f, 1100.0f}) {
        StandAt(*player, at, 500.0f);
        mGame->Frame();
    }
    StandAt(*player, x - 300.0f, z - 300.0f);
    mGame->Frame();
    GameObject* refill = RackObjectInPlay(*world, sample::kGrenadeRefillMetatype);
    ASSERT_NE(refill, nullptr) << "the rack laid no refill";
    EXPECT_LT(refill->GetPosition().getDistanceFrom(rack->GetPosition()), 1.0f);
    EXPECT_EQ(refill->m_owner, rack);

    // Taken: the refill's count, then, laid again, up to his room and no more; away from it
    // nothing comes.
    int const counts[] = {sample::kGrenadeRefillCount, std::min(2 * sample::kGrenadeRefillCount, sample::kPlayerGrenadeRoom),
                          sample::kPlayerGrenadeRoom};
    int had = 0;
    for (int expected : counts) {
        SCOPED_TRACE(expected);
        StandAt(*player, x - 300.0f, z - 300.0f);
        for (int i = 0; i < (sample::kGrenadeRackRefillMs + 500) * kFramesPerSecond / 1000; ++i)
            mGame->Frame();
        EXPECT_EQ(player->GetNumGrenades(0), had) << "taken from afar";
        // Room b's guards shoot him while he waits, how often they hit is drawn:
        // healed, so a dead player's missed refill is not taken for the rack's fault.
        player->SetHealthPoints(fullHealth);
        ASSERT_FALSE(player->IsDead());
        ASSERT_NE(RackObjectInPlay(*world, sample::kGrenadeRefillMetatype), nullptr) << "no refill laid";
        StandAt(*player, x, z);
        for (int i = 0; i < kFramesPerSecond / 2; ++i)
            mGame->Frame();
        EXPECT_EQ(player->GetNumGrenades(0), expected);
        had = expected;
    }
    EXPECT_TRUE(player->IsFullOfGrenade(0));
    // Each refill he took was shown on the HUD as grenades of the first kind.
    EXPECT_EQ(player->Context().m_shownAmmos,
              (std::vector<std::pair<int, int>>(3, std::pair<int, int>{9, sample::kGrenadeRefillCount})));
}

} // namespace
