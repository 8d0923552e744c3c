// Objects on the path-finding grids: the highest grid floor under a point, tile-edge clamping,
// the wall distance, tiles obstructed by a still or moving object, ray tests against an object
// and steps refused where the ground ends.
#include "gameplay/ai/pathing/AsciiGrid.h"

#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "AI/PathFinding.h"
#include "Scene/Rooms/PhysicalMap.h"
#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Grid = PathFindingGrid;
using vec3 = GameObject::vec3;

struct Floors : ::testing::Test {
    // Two floors of tiles whose edges lie on multiples of 100 (column c covers x from 100 c to
    // 100 c + 100): ground at 0 everywhere but a wall in column 2, and a balcony at 300 over
    // columns 2 and 3.
    void SetUp() override
    {
        std::vector<std::unique_ptr<Grid>> grids;
        grids.push_back(MakeAsciiGrid({"..#...", "..#...", "......"}, 100, 0.0f, 50.0f).grid);
        grids.push_back(MakeAsciiGrid({"##..##", "##..##", "######"}, 100, 300.0f, 50.0f).grid);
        world.SetPathFindingGrids(std::move(grids), 30);
        world.SetStepHeight(30);
    }
    GameObject* Add(int type, vec3 position)
    {
        auto* o = new GameObject(type, nullptr, &world);
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->type = type;
        r->name = "o" + std::to_string(type);
        o->Load(std::move(r));
        o->m_position = position;
        manager.Add(o, false);
        return o;
    }
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(Floors, GridFloorIsTheHighestAtOrBelowThePoint)
{
    GameObject* o = Add(0, {300, 0, 0});
    std::uint32_t tile = 0;
    struct Case {
        vec3 point;
        int floor;
        float y;
        int index;
    } const cases[] = {
        {{300, 500, 0}, -1, 300, 1},  // above the balcony
        {{300, 200, 0}, -1, 0, 0},    // under it
        {{300, 200, 0}, 1, 300, 1},   // a given floor at any height
        {{0, 50, 0}, -1, 0, 0},
    };
    for (Case const& c : cases) {
        GameObject::CollisionResult const r = o->CollideGridFloor(c.point, tile, c.floor);
        EXPECT_EQ(r.m_position.Y, c.y);
        EXPECT_EQ(r.m_floor, c.index);
        EXPECT_EQ(r.m_distance, c.point.Y - c.y);
    }
    // The wall has no floor; nor has anything off the grids.
    EXPECT_LE(o->CollideGridFloor({200, 50, 0}, tile, -1).m_distance, 0.0f);
    EXPECT_EQ(o->CollideGridFloor({5000, 50, 0}, tile, -1).m_type, -1);
    // Without meshes the grids are the safe floor, and the floor gives the snap height.
    o->m_flags |= GameObject::SNAP_TO_FLOOR;
    o->m_position = {300, 400, 100};
    o->InitFloor();
    EXPECT_EQ(o->m_floor.m_floor, 1);
    EXPECT_TRUE(o->SnapOnFloor(false));
    EXPECT_EQ(o->m_position.Y, 300.0f);
}

// The floor an object finds where it stands is what the safe search from 50 above it gives, or,
// where that misses and a floor map is there, the map's highest floor: with no map and with a map
// of no floor meshes, at heights on, above and below the tiles, on tile edges and off the grids.
TEST_F(Floors, AnObjectsFloorIsTheSafeSearchsFromAboveIt)
{
    GameObject* o = Add(0, {0, 0, 0});
    using Hit = GameObject::CollisionResult;
    auto const reference = [&](PhysicalMap const* map) {
        vec3 const point = o->m_position + vec3(0, 50, 0);
        Hit r = o->CollideSafeFloor(point, nullptr, -1, false);
        if (!(r.m_distance > 0.0f) && map != nullptr)
            r = map->CollideHighestFloor(point);
        return r;
    };
    struct Case {
        char const* what;
        vec3 position;
        int floor;  // -1: no hit
    } const cases[] = {
        {"above the balcony", {300, 400, 100}, 1},
        {"under the balcony", {300, 100, 100}, 0},
        {"the balcony over the wall", {250, 400, 50}, 1},
        {"under the balcony over the wall", {250, 100, 50}, -1},
        {"the point at the ground's height", {300, -50, 100}, -1},
        {"the point at the balcony's height, ground below", {300, 250, 100}, -1},
        {"just above the ground", {300, -49.5f, 100}, 0},
        {"below every floor", {300, -200, 100}, -1},
        {"on the edge between two columns", {100, 100, 0}, 0},
        {"just short of the wall", {199.9f, 100, 250}, 0},
        {"the far corner", {599.5f, 100, 299.5f}, 0},
        {"past the grid", {600, 100, 0}, -1},
        {"far off", {5000, 100, 0}, -1},
        {"below the origin", {-50, 100, -50}, -1},
    };
    PhysicalMap empty(static_cast<lumora::scene::ISceneNode*>(nullptr), nullptr);
    ASSERT_EQ(empty.GetNumFloors(), 0);
    for (PhysicalMap const* map : {static_cast<PhysicalMap const*>(nullptr), static_cast<PhysicalMap const*>(&empty)}) {
        world.SetFloorMap(map);
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (map ? ", empty map" : ", no map"));
            o->m_position = c.position;
            o->InitFloor();
            Hit const want = reference(map);
            Hit const& got = o->m_floor;
            EXPECT_EQ(got.m_position, want.m_position);
            EXPECT_EQ(got.m_distance, want.m_distance);
            EXPECT_EQ(got.m_type, want.m_type);
            EXPECT_EQ(got.m_floor, want.m_floor);
            EXPECT_EQ(got.m_owner, want.m_owner);
            EXPECT_EQ(got.m_triangle.pointA, want.m_triangle.pointA);
            EXPECT_EQ(got.m_triangle.pointB, want.m_triangle.pointB);
            EXPECT_EQ(got.m_triangle.pointC, want.m_triangle.pointC);
            EXPECT_EQ(got.m_material, want.m_material);
            // And what that is.
            if (c.floor >= 0) {
                EXPECT_GT(got.m_distance, 0.0f);
                EXPECT_EQ(got.m_floor, c.floor);
            } else {
                EXPECT_EQ(got.m_type, Hit::k_none);
                EXPECT_EQ(got.m_distance, -1.0f);
                // A miss without a map is at the point; a map's highest floor search misses at
                // the origin.
                EXPECT_EQ(got.m_position, map ? vec3(0, 0, 0) : c.position + vec3(0, 50, 0));
            }
            EXPECT_EQ(o->m_floorTestedFrom, c.position);
        }
    }
    world.SetFloorMap(nullptr);
}

TEST(ObjectMotion, TileEdgeStopsTwoUnitsShortOfTheBoundary)
{
    struct Case {
        float c, d, result;
    } const cases[] = {
        {90, 20, 8},      // up into the next tile: stop at 98
        {110, -20, -8},   // down across 100: stop at 102
        {10, -20, -8},    // down across 0: stop at 2
        {-110, 20, 8},    // up across -100: stop at -102
        {90, 8, 8},       // ending 2 below a boundary is kept
        {-90, -8, -8},    // ending 2 above a negative boundary is kept
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(GameObject::TileEdge(100, c.c, c.d), c.result) << c.c << " " << c.d;
}

TEST_F(Floors, WallDistanceKeepsAwayFromUnwalkableTilesOnPositiveCoordinates)
{
    GameObject* o = Add(0, {0, 0, 0});
    // Column 2 (x 200 to 300) is a wall: moving up to x = 190 is 15 units too close.
    vec3 fix = o->GetSafeWallDist({190, 0, 0}, {150, 0, 0});
    EXPECT_FLOAT_EQ(fix.X, -15.0f);
    EXPECT_EQ(fix.Z, 0.0f);
    // Beside walkable ground, nothing.
    EXPECT_EQ(o->GetSafeWallDist({490, 0, 0}, {450, 0, 0}).X, 0.0f);
    // Moving down towards the wall from its far side.
    EXPECT_FLOAT_EQ(o->GetSafeWallDist({310, 0, 0}, {350, 0, 0}).X, 25.0f - 10.0f);
    // Coordinates at or below 0 are never corrected, whatever lies beyond.
    EXPECT_EQ(o->GetSafeWallDist({-40, 0, 0}, {0, 0, 0}).X, 0.0f);
    EXPECT_EQ(o->GetSafeWallDist({0, 0, 0}, {40, 0, 0}).X, 0.0f);
}

TEST_F(Floors, ObstructionFollowsTheObjectAndIgnoresOnesHangingHigh)
{
    GameObject* o = Add(0, {450, 0, 150});
    o->m_localBox = GameObject::box3(vec3(-40, 0, -40), vec3(40, 100, 40));
    o->m_flags |= GameObject::OBSTRUCT;
    o->InitFloor();
    o->UpdateObstruction();
    Grid* ground = world.GetPathFinding()->GetGrid(0);
    EXPECT_TRUE(ground->IsTileObstructed(4, 1));
    EXPECT_FALSE(ground->IsTileObstructed(3, 1));
    // Still: the count is not raised again.
    o->UpdateObstruction();
    ground->SetTileObstructed(4, 1, false);
    EXPECT_FALSE(ground->IsTileObstructed(4, 1));
    ground->SetTileObstructed(4, 1, true);
    // Moved a tile: the old tile is freed, the new one marked.
    o->m_position = {550, 0, 150};
    o->UpdateObstruction();
    EXPECT_FALSE(ground->IsTileObstructed(4, 1));
    EXPECT_TRUE(ground->IsTileObstructed(5, 1));
    // Lifted more than 170 above its floor: nothing obstructed.
    o->m_position = {550, 200, 150};
    o->UpdateObstruction();
    EXPECT_FALSE(ground->IsTileObstructed(5, 1));
    EXPECT_FALSE(o->m_obstructing);
}

TEST_F(Floors, RaysHitAnObjectsBoxAndReportItsPosition)
{
    GameObject* o = Add(0, {400, 0, 100});
    o->m_localBox = GameObject::box3(vec3(-10, 0, -10), vec3(10, 50, 10));
    GameObject::CollisionResult hit = o->CollideSelf({0, 20, 100}, {1000, 0, 0});
    EXPECT_EQ(hit.m_type, GameObject::CollisionResult::k_object);
    EXPECT_EQ(hit.m_owner, o);
    EXPECT_FLOAT_EQ(hit.m_distance, std::sqrt(400.0f * 400.0f + 20.0f * 20.0f));
    // Too short, passing above, or pointing away.
    EXPECT_EQ(o->CollideSelf({0, 20, 100}, {300, 0, 0}).m_type, -1);
    EXPECT_EQ(o->CollideSelf({0, 80, 100}, {1000, 0, 0}).m_type, -1);
    EXPECT_EQ(o->CollideSelf({0, 20, 100}, {-1000, 0, 0}).m_distance, -1.0f);
}

TEST_F(Floors, HumansKeepToWalkableTilesAndSlideAlongTheirEdges)
{
    GameObject* man = Add(GameObject::kTypeCharacter, {150, 0, 50});
    // Into the wall: refused.
    EXPECT_FALSE(man->MoveFromAnimationMotion({80, 0, 0}, 16));
    EXPECT_EQ(man->m_position.X, 150.0f);
    // Diagonally into the wall: x stops 2 short of the wall's edge, z moves on.
    man->ApplyMotion({80, 0, 30}, 16);
    EXPECT_TRUE(man->m_blockedByWall);
    EXPECT_FLOAT_EQ(man->m_position.X, 198.0f);
    EXPECT_FLOAT_EQ(man->m_position.Z, 80.0f);
    // Off the grid: refused; an object that is not a character goes anywhere.
    EXPECT_FALSE(man->MoveFromAnimationMotion({0, 0, -1000}, 16));
    GameObject* crate = Add(0, {150, 0, 50});
    EXPECT_TRUE(crate->MoveFromAnimationMotion({80, 0, 0}, 16));
    EXPECT_EQ(crate->m_position.X, 230.0f);
    // Free ground: moved and no longer blocked.
    man->ApplyMotion({0, 0, 50}, 16);
    EXPECT_FALSE(man->m_blockedByWall);
}

TEST_F(Floors, ObstructingObjectsMarkTheirTilesFromInitialiseToUnspawnAndSnapToTheirFloor)
{
    GameObject* o = Add(0, {450, 120, 150});
    o->m_localBox = GameObject::box3(vec3(-40, 0, -40), vec3(40, 100, 40));
    o->m_initialFlags |= GameObject::OBSTRUCT | GameObject::SNAP_TO_FLOOR;
    o->Initialize();
    Grid* ground = world.GetPathFinding()->GetGrid(0);
    EXPECT_TRUE(ground->IsTileObstructed(4, 1));
    EXPECT_EQ(o->m_position.Y, 0.0f);
    o->Update(16);
    EXPECT_TRUE(ground->IsTileObstructed(4, 1));
    o->Unspawn(false);
    EXPECT_FALSE(ground->IsTileObstructed(4, 1));
    o->m_position = {550, 50, 150};
    o->Respawn();
    EXPECT_TRUE(o->m_floor.m_distance > 0.0f);
    o->Update(16);
    EXPECT_TRUE(ground->IsTileObstructed(5, 1));
    o->PreDelete();
    EXPECT_FALSE(ground->IsTileObstructed(5, 1));
}

TEST_F(Floors, ACharacterFollowingAZoneMovesFreelyInsideItAndByTheGroundOutside)
{
    auto* zone = new TriggerZone(GameObject::kTypeTriggerZone, nullptr, &world);
    auto r = std::make_unique<Structs::TriggerZone>();
    r->name = "ladder";
    zone->Load(std::move(r));
    manager.Add(zone, false);
    zone->m_position = {150, 0, 150};
    zone->Initialize();
    // Box 0 from 100 to 200 in x and z: over walkable ground next to the wall in column 2.
    GameObject* man = Add(GameObject::kTypeCharacter, {150, 0, 150});
    man->SetFollowObject(zone, 0);
    EXPECT_TRUE(man->MoveFromAnimationMotion({30, 0, 0}, 16));
    // Leaving it into the wall: the ground refuses; onto open ground: allowed.
    EXPECT_FALSE(man->MoveFromAnimationMotion({60, 0, 0}, 16));
    EXPECT_TRUE(man->MoveFromAnimationMotion({0, 0, 100}, 16));
    EXPECT_EQ(man->m_position, vec3(180, 0, 250));
    man->SetFollowObject(nullptr, 0);
}

} // namespace

// The script's snap switch finds the floor under the object at once: the next snap stands it on
// the floor it is over, never on none or on the floor it was over before. A rider let go by the
// script likewise takes the floor under where it was carried.
TEST_F(Floors, ScriptSnapSwitchAndStopFollowingFindTheFloorUnderTheObject)
{
    struct Case {
        vec3 from, to;
        int floor;
        float y;
    } const cases[] = {
        {{450, 0, 150}, {300, 400, 100}, 1, 300.0f},  // from the ground up over the balcony
        {{300, 400, 100}, {50, 80, 50}, 0, 0.0f},     // from the balcony down to the ground
    };
    for (Case const& c : cases) {
        GameObject* o = Add(0, c.from);
        o->InitFloor();
        o->m_position = c.to;
        ASSERT_EQ(o->ProcessScriptInstruction(235, 0), 0);
        EXPECT_NE(o->m_flags & GameObject::SNAP_TO_FLOOR, 0u);
        EXPECT_EQ(o->m_floor.m_floor, c.floor) << c.to.X << " " << c.to.Y;
        EXPECT_TRUE(o->SnapOnFloor(false));
        EXPECT_EQ(o->m_position.Y, c.y) << c.to.X << " " << c.to.Y;
        manager.Remove(o);
        delete o;
    }
    GameObject* lift = Add(1, {300, 0, 100});
    GameObject* rider = Add(2, {300, 0, 100});
    GameObject* script = Add(3, {0, 0, 0});
    rider->m_flags |= GameObject::SNAP_TO_FLOOR;
    rider->InitFloor();
    rider->SetFollowObject(lift, 0);
    rider->m_position = {300, 310, 100};
    script->m_target = rider;
    ASSERT_EQ(script->ProcessScriptInstruction(275, 0), 0);
    EXPECT_EQ(rider->m_followObject, nullptr);
    EXPECT_EQ(rider->m_floor.m_floor, 1) << "the rider let go keeps the ground's floor";
}
