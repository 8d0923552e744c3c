// The floor map: vertical probes find the floor under a point on stacked floors, on one floor
// or all, the highest floor, re-tests against the previous triangle, and the floor limit.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/PhysicalMap.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

using lumora::core::vector3df;

namespace {

using Floors = roomlevel::NullScene;

TEST_F(Floors, AMapWithoutFloorsAnswersNothing)
{
    roomlevel::Builder level{*manager};
    PhysicalMap map(level.root.get(), manager.get());
    EXPECT_EQ(map.GetNumFloors(), 0);
    EXPECT_EQ(map.CollideFloor(vector3df(0, 100, 0), -1).m_type, PhysicalMap::CollisionResult::k_none);
    EXPECT_FLOAT_EQ(map.CollideHighestFloor(vector3df(0, 100, 0)).m_distance, -1.0f);
    lumora::core::aabbox3df box(1, 1, 1, 2, 2, 2);
    map.GetBoundingBox(box);
    EXPECT_EQ(box, lumora::core::aabbox3df(0, 0, 0, 0, 0, 0));
}

TEST_F(Floors, ProbesOnStackedFloorsFindTheFloorBelowOrTheOneAsked)
{
    roomlevel::Builder level{*manager};
    // Slabs 10 thick: the ground's top at 5, the gallery's (over x > 0 only) at 405.
    level.Box(level.root.get(), "ground", vector3df(0, 0, 0), vector3df(2000, 10, 2000));
    level.Box(level.root.get(), "gallery", vector3df(500, 400, 0), vector3df(1000, 10, 2000));
    level.Box(level.root.get(), "twin", vector3df(0, 0, 0), vector3df(2000, 10, 2000));
    PhysicalMap map(level.root.get(), manager.get());
    ASSERT_EQ(map.GetNumFloors(), 3);
    struct Case {
        vector3df at;
        int floor;
        int want;
        float height;
    } const cases[] = {
        {{300, 500, 0}, -1, 1, 405},  {{300, 300, 0}, -1, 0, 5},   {{-300, 500, 0}, -1, 0, 5},
        {{300, 100, 0}, 1, 1, 405},   {{300, 900, 0}, 0, 0, 5},    {{-300, 500, 0}, 1, -1, 0},
        {{300, -50, 0}, -1, -1, 0},     {{5000, 500, 0}, -1, -1, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.X << "," << c.at.Y << " floor " << c.floor);
        PhysicalMap::CollisionResult const r = map.CollideFloor(c.at, c.floor);
        if (c.want < 0) {
            EXPECT_EQ(r.m_type, PhysicalMap::CollisionResult::k_none);
            EXPECT_FLOAT_EQ(r.m_distance, -1.0f);
            continue;
        }
        ASSERT_EQ(r.m_type, PhysicalMap::CollisionResult::k_floor);
        EXPECT_EQ(r.m_floor, c.want) << "equal distances keep the lower index";
        EXPECT_NEAR(r.m_position.Y, c.height, 0.01f);
        EXPECT_NEAR(r.m_position.X, c.at.X, 0.01f);
    }
    EXPECT_EQ(map.CollideHighestFloor(vector3df(300, -1000, 0)).m_floor, 1);
    EXPECT_NEAR(map.CollideHighestFloor(vector3df(-300, -1000, 0)).m_position.Y, 5.0f, 0.01f);
    lumora::core::aabbox3df box;
    map.GetBoundingBox(box);
    EXPECT_EQ(box, lumora::core::aabbox3df(-1000, -5, -1000, 1000, 405, 1000));
}

TEST_F(Floors, ARetestKeepsThePreviousTriangleWhileOnItAndFindsTheNextOneAfter)
{
    roomlevel::Builder level{*manager};
    level.Box(level.root.get(), "ground", vector3df(0, 0, 0), vector3df(2000, 10, 2000));
    PhysicalMap map(level.root.get(), manager.get());
    PhysicalMap::CollisionResult const first = map.CollideFloor(vector3df(100, 50, 300), -1);
    ASSERT_GT(first.m_distance, 0.0f);
    // Below the triangle: the whole vertical line counts.
    PhysicalMap::CollisionResult const below = map.RetestFloor(vector3df(110, -20, 300), first);
    EXPECT_EQ(below.m_triangle, first.m_triangle);
    EXPECT_NEAR(below.m_position.Y, 5.0f, 0.01f);
    EXPECT_NEAR(below.m_distance, 25.0f, 0.01f);
    // The top face is two triangles: the far corner lies on the other one.
    vector3df far;
    for (vector3df const corner : {vector3df(900, 5, -900), vector3df(-900, 5, 900), vector3df(900, 5, 900), vector3df(-900, 5, -900)})
        if (!first.m_triangle.isPointInside(corner))
            far = vector3df(corner.X, 60, corner.Z);
    PhysicalMap::CollisionResult const moved = map.RetestFloor(far, first);
    ASSERT_EQ(moved.m_type, PhysicalMap::CollisionResult::k_floor);
    EXPECT_FALSE(moved.m_triangle == first.m_triangle);
    EXPECT_NEAR(moved.m_distance, 55.0f, 0.01f);
    EXPECT_NEAR(moved.m_position.Y, far.Y - moved.m_distance, 0.01f);
    PhysicalMap::CollisionResult const off = map.RetestFloor(vector3df(5000, 60, 0), first);
    EXPECT_EQ(off.m_type, PhysicalMap::CollisionResult::k_none);
}

TEST_F(Floors, MoreThanEightFloorsKeepTheFirstEight)
{
    roomlevel::Builder level{*manager};
    for (int i = 0; i < 10; ++i)
        level.Box(level.root.get(), "f" + std::to_string(i), vector3df(0, float(i) * 300, 0), vector3df(100, 10, 100));
    PhysicalMap map(level.root.get(), manager.get());
    EXPECT_EQ(map.GetNumFloors(), PhysicalMap::k_maxFloors);
    EXPECT_EQ(map.CollideFloor(vector3df(0, 5000, 0), -1).m_floor, 7);
}


// Tiles of size 10 whose bit 0 is set where x >= 10 or x <= -10 (and, on the z axis, z >= 10).
struct StripTiles final : PhysicalMap::TileGrid {
    int GetTileSize() const override { return 10; }
    std::uint32_t GetTile(int grid, float x, float z) override
    {
        lastGrid = grid;
        return (x >= 10.0f || x <= -10.0f || z >= 10.0f) ? 1u : 0u;
    }
    int lastGrid = -1;
};

TEST(FloorProbes, AProbeNearAnEdgeBetweenTilesMovesTwoUnitsIntoTheTileWithBitZero)
{
    struct Case {
        float x, z;
        float wantX, wantZ;
    } const cases[] = {
        {8.5f, 5.0f, 12.0f, 5.0f},     // near the far edge, own tile clear: into the set tile
        {10.5f, 5.0f, 12.0f, 5.0f},    // near the near edge, own tile set: stays 2 inside it
        {11.9f, 5.0f, 12.0f, 5.0f},
        {5.0f, 5.0f, 5.0f, 5.0f},      // mid-tile: untouched
        {9.5f, 5.0f, 9.5f, 5.0f},      // own tile read 1 unit out is already the set one
        {-8.5f, 5.0f, -12.0f, 5.0f},   // the negative side mirrors
        {-10.5f, 5.0f, -12.0f, 5.0f},
        {5.0f, 8.5f, 5.0f, 12.0f},     // the z axis
        {19.5f, 5.0f, 19.5f, 5.0f},    // both sides of the edge set: no move
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        StripTiles tiles;
        vector3df p(c.x, 7.0f, c.z);
        PhysicalMap::OffsetGridEdge(p, 2, tiles);
        EXPECT_FLOAT_EQ(p.X, c.wantX);
        EXPECT_FLOAT_EQ(p.Z, c.wantZ);
        EXPECT_FLOAT_EQ(p.Y, 7.0f);
        EXPECT_EQ(tiles.lastGrid, 2);
    }
}

TEST_F(Floors, FloorProbesWithTilesReportTheOffsetPointAndRetestsToo)
{
    roomlevel::Builder level{*manager};
    level.Box(level.root.get(), "ground", vector3df(0, 0, 0), vector3df(2000, 10, 2000));
    PhysicalMap map(level.root.get(), manager.get());
    StripTiles tiles;
    PhysicalMap::CollisionResult const plain = map.CollideFloor(vector3df(8.5f, 50, 5), -1);
    EXPECT_NEAR(plain.m_position.X, 8.5f, 0.01f);
    PhysicalMap::CollisionResult const kept = map.CollideFloor(vector3df(8.5f, 50, 5), -1, &tiles);
    ASSERT_EQ(kept.m_type, PhysicalMap::CollisionResult::k_floor);
    EXPECT_NEAR(kept.m_position.X, 12.0f, 0.01f);
    EXPECT_NEAR(kept.m_position.Y, 5.0f, 0.01f);
    EXPECT_NEAR(map.CollideFloor(vector3df(8.5f, 50, 5), 0, &tiles).m_position.X, 12.0f, 0.01f);
    PhysicalMap::CollisionResult const again = map.RetestFloor(vector3df(-8.5f, 50, 5), kept, &tiles);
    EXPECT_NEAR(again.m_position.X, -12.0f, 0.01f);
    EXPECT_NEAR(again.m_position.Y, 5.0f, 0.01f);
}

} // namespace
