// A grenade dropped in a generated room (its collision the floor slab at y = 0, 6 units thick)
// bounces on the room's floor through the world's rays and comes to rest on it. The rooms do
// not hold the grenade: its rays start in the room around them.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Characters/CharacterContext.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Weapons/Grenade.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vec3 = GameObject::vec3;

class GrenadeInRooms : public roomlevel::NullScene {
protected:
    void SetUp() override
    {
        NullScene::SetUp();
        roomlevel::Builder level{*manager};
        level.Room("a", 0, 0);
        manager->CreateRooms(level.root.get());
        room = manager->PickRoomByName("room_a");
        ASSERT_NE(room, nullptr);
        world = std::make_unique<World>(scene);
        world->m_roomScene = manager.get();
        grenade = std::make_unique<Grenade>(GameObject::kTypeGrenade, nullptr, world.get(), &context);
        grenade->m_radius = 10.0f;
        grenade->m_gravity = -1000.0f;
        grenade->m_stopSpeed = 60.0f;
        grenade->m_defaultExplodeTime = -1;  // an impact grenade
    }
    void TearDown() override
    {
        grenade.reset();
        world.reset();
        NullScene::TearDown();
    }

    WorldScene scene;
    CharacterContext context;
    std::unique_ptr<World> world;
    std::unique_ptr<Grenade> grenade;
    SceneRoom* room = nullptr;
};

TEST_F(GrenadeInRooms, ADroppedGrenadeBouncesOnTheRoomFloorLandsAndComesToRest)
{
    grenade->m_position = {0, 100, 0};
    grenade->Throw(nullptr, {200, -300, 0}, -1);
    int bounceAt = -1;
    for (int step = 0; step < 300 && !grenade->m_atRest; ++step) {
        grenade->Update(20);
        if (bounceAt < 0 && grenade->m_bounced)
            bounceAt = step;
        ASSERT_GT(grenade->GetPosition().Y, 0.0f) << "fell through the floor at step " << step;
    }
    ASSERT_GE(bounceAt, 0);
    EXPECT_TRUE(grenade->m_landed);
    EXPECT_TRUE(grenade->ShouldExplode());  // an impact grenade goes off on landing
    EXPECT_TRUE(grenade->m_atRest);
    // At rest one radius above the slab's top.
    EXPECT_NEAR(grenade->GetPosition().Y, 13.0f, 1.0f);
    EXPECT_GT(grenade->GetPosition().X, 40.0f);
    EXPECT_LT(grenade->GetPosition().X, 500.0f);
}

} // namespace
