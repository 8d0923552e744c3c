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

} // namespace
