// Rays through rooms and portals on a generated row of three rooms (a, b, c along x, joined by
// portals a-b and b-c in their shared walls; each room's collision is its floor slab at y = 0).
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "AI/PathFindingGrid.h"
#include "World/Zones/SpawnPoint.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lumora::core::vector3df;
using Result = PhysicalMap::CollisionResult;
using namespace roomlevel;

class RoomRays : public NullScene {
protected:
    // The base set-up comes first because the builder and the room lookup work on its manager. The
    // shooter is made last, as it needs the world, and is put in room a, where the walk of its
    // rays begins.
    void SetUp() override
    {
        NullScene::SetUp();
        Builder level{*manager};
        level.RowOfThree();
        a = manager->PickRoomByName("room_a");
        b = manager->PickRoomByName("room_b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        world = std::make_unique<World>(scene);
        world->SetRoomScene(manager.get());
        shooter = std::make_unique<GameObject>(0, nullptr, world.get());
        shooter->m_room = a;
    }
    void TearDown() override
    {
        // Goes in the reverse order of SetUp: the shooter holds the world it was made with, and
        // the world was given the manager's bare pointer, so both go before the base tears down.
        shooter.reset();
        world.reset();
        NullScene::TearDown();
    }
    // Finds the portal as seen from one side: the first one of the room whose far room is the one
    // asked for, or null if the two are not joined.
    ScenePortal* PortalTo(SceneRoom* from, SceneRoom* to) const
    {
        for (int i = 0; i < from->GetNumPortals(); ++i)
            if (from->GetPortal(i)->GetRoom() == to)
                return from->GetPortal(i);
        return nullptr;
    }
    // Leaving out the condition means that only rooms and portals can answer, since objects are
    // tested only when one is given.
    Result Shoot(vector3df const& start, vector3df const& ray, IterationCondition* condition = nullptr)
    {
        return world->CollideRay(shooter.get(), start, ray, condition, nullptr, true);
    }

    WorldScene scene;
    std::unique_ptr<World> world;
    std::unique_ptr<GameObject> shooter;
    SceneRoom* a = nullptr;
    SceneRoom* b = nullptr;
};

TEST_F(RoomRays, ARayThroughOpenPortalsThatMeetsNothingNamesTheFirstPortal)
{
    Result const r = Shoot({0, 100, 0}, {2800, 0, 0});
    EXPECT_EQ(r.m_type, Result::k_portal);
    EXPECT_EQ(r.m_owner, PortalTo(a, b));
    // A portal result is not a hit: the type and owner are filled in, but the distance stays at
    // the -1 of a miss.
    EXPECT_EQ(r.m_distance, -1.0f);
}

TEST_F(RoomRays, TheFloorOfTheNextRoomIsHitThroughAPortal)
{
    // The ray falls 120 over 1000, so it passes the portal at x 500 at height 40 and meets the
    // slab's top, at y 3, after falling 97: at x 1000 * 97 / 120, about 808, well inside room b.
    Result const r = Shoot({0, 100, 0}, {1000, -120, 0});
    ASSERT_EQ(r.m_type, Result::k_room);
    EXPECT_EQ(r.m_owner, b);
    EXPECT_NEAR(r.m_position.X, 1000.0f * 97.0f / 120.0f, 10.0f);
    EXPECT_NEAR(r.m_distance, r.m_position.getDistanceFrom({0, 100, 0}), 0.01f);
    // Too short to reach it: the portal is all it passes.
    Result const shortRay = Shoot({0, 100, 0}, {600, -72, 0});
    // It has the slope of the ray above, but ends at x 600 and height 28, past the portal and
    // still over the slab.
    EXPECT_EQ(shortRay.m_type, Result::k_portal);
}

TEST_F(RoomRays, AClosedPortalStopsTheRayInTheStartRoom)
{
    PortalTo(a, b)->Close();
    // Starts at a value other than the expected 0, so the last check shows that the call wrote it.
    int index = 7;
    Result const r = world->CollideRay(shooter.get(), {0, 100, 0}, {2800, 0, 0}, nullptr, &index, true);
    // A closed portal counts as part of the room the ray is in: the result is a room hit owned by
    // a, not a portal result, at the shared wall 500 away.
    EXPECT_EQ(r.m_type, Result::k_room);
    EXPECT_EQ(r.m_owner, a);
    EXPECT_NEAR(r.m_distance, 500.0f, 6.0f);
    EXPECT_NEAR(r.m_position.X, 500.0f, 6.0f);
    EXPECT_EQ(index, 0);
}

TEST_F(RoomRays, ObjectsEndTheWalkInTheirRoomAndTransparentOnesAreSkipped)
{
    GameObject crate(0, nullptr, world.get());
    crate.m_position = {300, 100, 0};
    crate.m_localBox = GameObject::box3(vector3df(-20, -50, -20), vector3df(20, 50, 20));
    crate.m_room = a;
    // Makes the crate the head of the room's object list, so that the walk through room a meets
    // it.
    a->SetFirst(&crate);
    IterationConditionType anyPlain(0);
    Result const hit = Shoot({0, 100, 0}, {1000, -120, 0}, &anyPlain);
    EXPECT_EQ(hit.m_type, Result::k_object);
    EXPECT_EQ(hit.m_owner, &crate);
    // The distance is to the crate's position, not to where the ray enters its box: the near side
    // is at x 280, but the result is 300, from (0, 100, 0) to (300, 100, 0).
    EXPECT_FLOAT_EQ(hit.m_distance, 300.0f);
    // Without a condition objects are not tested; transparent and unspawned ones never.
    EXPECT_EQ(Shoot({0, 100, 0}, {1000, -120, 0}).m_owner, b);
    crate.m_flags |= GameObject::RAY_TRANSPARENT;
    EXPECT_EQ(Shoot({0, 100, 0}, {1000, -120, 0}, &anyPlain).m_owner, b);
    // Clears the transparent flag, so that the next miss is due to the unspawned status alone.
    crate.m_flags = 0;
    crate.m_status |= GameObject::UNSPAWNED;
    EXPECT_EQ(Shoot({0, 100, 0}, {1000, -120, 0}, &anyPlain).m_owner, b);
    // The crate lives on this test's stack, and the room outlasts it, so the list must let go of
    // it here.
    a->SetFirst(nullptr);
}

TEST_F(RoomRays, ARoomlessObjectWithNoRoomAtItsPlaceGetsTheEmptyResult)
{
    GameObject lost(0, nullptr, world.get());
    // The room is looked up from the object's place, not from the ray's start: the start below
    // lies in room a, yet the result is empty.
    lost.m_position = {50000, 0, 50000};
    lost.m_flags |= GameObject::ROOMLESS;
    // A ray that finds no starting room must return before it takes a ray id, while the one that
    // walks below takes exactly one.
    int const before = world->GetRayId();
    Result const r = world->CollideRay(&lost, {0, 100, 0}, {100, 0, 0}, nullptr, nullptr, true);
    EXPECT_EQ(r.m_type, Result::k_none);
    EXPECT_EQ(r.m_distance, -1.0f);
    EXPECT_EQ(world->GetRayId(), before);
    // Inside a room, the picked room starts the walk.
    lost.m_position = {1000, 100, 0};
    EXPECT_EQ(world->CollideRay(&lost, {1000, 100, 0}, {0, -200, 0}, nullptr, nullptr, true).m_owner, b);
    EXPECT_EQ(world->GetRayId(), before + 1);
}

TEST_F(RoomRays, ASpawnFloorNeedsGroundAllRound)
{
    Result hit;
    // A hand-made hit on a level triangle at y 3, the height of the slab's top. Only the position
    // changes between the two checks, so the second answer comes from the ground around that
    // point.
    hit.m_triangle = lumora::core::triangle3df(vector3df(0, 3, 0), vector3df(0, 3, 1), vector3df(1, 3, 0));
    hit.m_distance = 10.0f;
    hit.m_position = vector3df(0, 3, 0);
    EXPECT_TRUE(shooter->CanSpawnOnFloor(hit));
    // At the floor's edge one ray finds nothing below it.
    hit.m_position = vector3df(-490, 3, 0);
    EXPECT_FALSE(shooter->CanSpawnOnFloor(hit));
}

TEST_F(RoomRays, AScreenBoxNeedsTwoProjectedCorners)
{
    auto camera = Camera(*manager, vector3df(0, 150, -400), vector3df(0, 150, 0));
    shooter->m_position = vector3df(0, 150, 0);
    shooter->m_localBox = GameObject::box3(vector3df(-50, -50, -50), vector3df(50, 50, 50));
    // The null driver's screen has no size: only whether corners project can be seen here.
    EXPECT_TRUE(shooter->CalculateScreenBoundingBox().valid);
    // Puts the box 1600 behind the camera, which stands at z -400 and looks towards z 0, so no
    // corner projects.
    shooter->m_position = vector3df(0, 150, -2000);
    EXPECT_FALSE(shooter->CalculateScreenBoundingBox().valid);
}

TEST_F(RoomRays, GridsDrawTheirWalkableTilesForDebugging)
{
    PathFindingGrid grid(3, 1, 100, 0.0f, 0.0f, 0.0f);
    grid.GetRealTile(0, 0) = PathFindingGrid::MakeTile(true, 10);
    grid.GetRealTile(1, 0) = PathFindingGrid::MakeTile(true, 10, 0, true);
    grid.GetRealTile(2, 0) = PathFindingGrid::MakeTile(true, 10);
    grid.SetTileObstructed(2, 0, true);
    // Items may already be there, so the new ones are counted and read from this index on.
    std::size_t const before = manager->GetDebugItems3D().size();
    grid.RenderDebug(*manager, lumora::video::SColor(255, 0, 255, 0));
    auto const& items = manager->GetDebugItems3D();
    ASSERT_EQ(items.size(), before + 3);
    EXPECT_EQ(items[before].colour.color, lumora::video::SColor(255, 0, 255, 0).color);
    // The colour passed in is used for the plain tile only. The tile made with the extra true flag
    // and the obstructed one are drawn too, each in a fixed colour of its own.
    EXPECT_EQ(items[before + 1].colour.color, lumora::video::SColor(255, 255, 0, 255).color);
    EXPECT_EQ(items[before + 2].colour.color, lumora::video::SColor(255, 255, 0, 0).color);
}

TEST_F(RoomRays, AnIdleSpawnPointWantsToSpawnOnlyInFrontOfTheCamera)
{
    auto camera = Camera(*manager, vector3df(0, 150, 0), vector3df(0, 150, 100));
    SpawnPoint point(GameObject::kTypeSpawnPoint, nullptr, world.get());
    auto record = std::make_unique<Structs::SpawnPoint>();
    record->spawnThreshold = 1;
    point.Load(std::move(record));
    // The camera stands at z 0 and looks along +z, so 500 is ahead of it and -500 behind. Nothing
    // else about the point changes between the two checks.
    point.m_position = vector3df(0, 0, 500);
    EXPECT_TRUE(point.WouldReallyLoveToSpawn());
    point.m_position = vector3df(0, 0, -500);
    EXPECT_FALSE(point.WouldReallyLoveToSpawn());
}

} // namespace
