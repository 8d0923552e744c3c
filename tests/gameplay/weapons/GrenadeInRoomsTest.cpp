// A grenade dropped in a generated room (its collision the floor slab at y = 0, 6 units thick)
// bounces on the room's floor through the world's rays and comes to rest on it. The rooms do
// not hold the grenade: its rays start in the room around them. Thrown through the doorway into
// the next room it goes into that room, and the mark it leaves lies in the room it lies in. A
// rocket changes room at the doorway too, and then meets the next room's floor.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Weapons/Grenade.h"
#include "Weapons/Rocket.h"
#include "World/Objects/GameObjectManager.h"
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
        level.Room("b", 1, 0);
        level.Portal("a", "b", 0, 0, 1, 0);
        manager->CreateRooms(level.root.get());
        manager->CreatePortals(level.root.get());
        root = level.root;
        room = manager->PickRoomByName("room_a");
        ASSERT_NE(room, nullptr);
        next = manager->PickRoomByName("room_b");
        ASSERT_NE(next, nullptr);
        world = std::make_unique<World>(scene);
        world->SetRoomScene(manager.get());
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
        manager->clear();
        root.reset();
        NullScene::TearDown();
    }

    WorldScene scene;
    CharacterContext context;
    std::unique_ptr<World> world;
    std::unique_ptr<Grenade> grenade;
    SceneRoom* room = nullptr;
    SceneRoom* next = nullptr;
    boost::intrusive_ptr<lumora::scene::ISceneNode> root;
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

// A grenade taken in hand goes into the room of the one who takes it, whether it was lying
// spawned elsewhere or waiting unspawned in its pool.
TEST_F(GrenadeInRooms, AGrenadeTakenInHandIsInTheTakersRoom)
{
    GameObjectManager& objects = world->CreateGameObjectManager();
    auto* taker = new Character(GameObject::kTypeCharacter, nullptr, world.get(), &context);
    objects.Add(taker, false);
    taker->m_position = {800, 50, 0};
    taker->ChangeRoom(next);
    for (bool const spawned : {true, false}) {
        SCOPED_TRACE(spawned ? "lying spawned in room a" : "waiting in its pool");
        auto* g = new Grenade(GameObject::kTypeGrenade, nullptr, world.get(), &context);
        objects.Add(g, false);
        g->m_position = {100, 50, 0};
        g->ChangeRoom(room);
        if (!spawned)
            g->Unspawn(false);
        taker->TakeGrenade(g);
        EXPECT_FALSE(g->IsUnspawned());
        EXPECT_EQ(g->m_room, next);
        taker->SetHeldGrenade(nullptr);
    }
}

// Rooms a and b meet at x = 500 through a doorway 400 wide and 200 high about z = 0.
TEST_F(GrenadeInRooms, AGrenadeThrownThroughTheDoorwayGoesIntoTheNextRoomAndItsMarkLiesThere)
{
    // Rooms keep their objects in the world's object list: this grenade is one of them.
    GameObjectManager& objects = world->CreateGameObjectManager();
    auto* g = new Grenade(GameObject::kTypeGrenade, nullptr, world.get(), &context);
    objects.Add(g, false);
    g->m_radius = 10.0f;
    g->m_stopSpeed = 60.0f;
    g->m_defaultExplodeTime = -1;
    g->m_position = {400, 100, 0};
    g->ChangeRoom(room);
    ASSERT_EQ(g->m_room, room);
    g->Throw(nullptr, {1000, 0, 0}, -1);
    for (int step = 0; step < 20; ++step) {
        g->Update(20);
        EXPECT_EQ(g->m_room, g->GetPosition().X <= 500.0f ? room : next) << "at x " << g->GetPosition().X;
    }
    ASSERT_GT(g->GetPosition().X, 600.0f);

    // Thrown back over the wall beside the doorway (above its 200 units), it stays in room b.
    g->m_position = {700, 250, 0};
    g->Throw(nullptr, {-1000, 0, 0}, -1);
    for (int step = 0; step < 20; ++step)
        g->Update(20);
    ASSERT_LT(g->GetPosition().X, 400.0f);
    EXPECT_EQ(g->m_room, next) << "no doorway crossed";

    // Lying in room b, the mark it leaves on the floor below is in room b too.
    auto* mark = new GameObject(0, nullptr, world.get());
    mark->m_metatype = 300;
    mark->m_status |= GameObject::POOLED;
    objects.Add(mark, false);
    mark->Unspawn(false);
    g->m_position = {800, 30, 100};
    GameObject* const left = g->TrySpawnMark(300);
    ASSERT_EQ(left, mark);
    EXPECT_EQ(mark->m_room, next);
    EXPECT_NEAR(mark->GetPosition().Y, 3.0f, 0.5f) << "on the slab's top";
}

TEST_F(GrenadeInRooms, ARocketFiredThroughTheDoorwayGoesIntoTheNextRoomAndMeetsItsFloor)
{
    GameObjectManager& objects = world->CreateGameObjectManager();
    auto* launcher = new GameObject(0, nullptr, world.get());
    objects.Add(launcher, false);
    auto* r = new Rocket(GameObject::kTypeRocket, nullptr, world.get(), &context);
    objects.Add(r, false);
    r->Initialize();
    r->m_speed = 1000.0f;
    r->m_position = {400, 100, 0};
    r->ChangeRoom(room);
    ASSERT_EQ(r->m_room, room);
    r->Throw(launcher, {1, 0, 0});
    for (int step = 0; step < 20; ++step) {
        r->Update(20);
        ASSERT_FALSE(r->m_hasHit) << "at x " << r->GetPosition().X;
        EXPECT_EQ(r->m_room, r->GetPosition().X <= 500.0f ? room : next) << "at x " << r->GetPosition().X;
    }
    ASSERT_GT(r->GetPosition().X, 700.0f);

    // Turned down in room b, its rays start there and meet the floor slab.
    r->Throw(launcher, {0, -1, 0});
    for (int step = 0; step < 20 && !r->m_hasHit; ++step)
        r->Update(20);
    EXPECT_TRUE(r->m_hasHit);
    EXPECT_NEAR(r->GetPosition().Y, 5.0f, 0.5f) << "a radius above the slab's top";
    EXPECT_EQ(r->m_room, next);
}

} // namespace
