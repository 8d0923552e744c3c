// Room collision: rays against a room's collision (the engine's selectors over its collision
// mesh, or the room's own oct-tree) hit the same nearest triangle as a brute-force test over
// every triangle, on random rays over a hilly floor.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/CustomOctTreeTriangleSelector.h"
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/core/Init.h"
#include "lumora/scene/collision/ITriangleSelector.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using lumora::core::triangle3df;
using lumora::core::vector3df;

namespace {

using RoomCollision = roomlevel::NullScene;

TEST_F(RoomCollision, RaysHitWhatABruteForceTestOverEveryTriangleHits)
{
    {
        roomlevel::Builder level{*manager};
        // A unit box at the origin leaves its children unscaled and unmoved, so the floor's own
        // offset is its place in the world.
        auto room = level.Box(level.root.get(), "room_hill", vector3df(0, 0, 0), vector3df(1, 1, 1));
        auto hills = lumora::scene::createHillPlaneMesh(1u, driver.get(), {40.0f, 40.0f}, {50, 50}, nullptr, nullptr, 120.0f,
                                                        {3.0f, 2.0f}, {1.0f, 1.0f});
        ASSERT_TRUE(hills);
        boost::intrusive_ptr<lumora::scene::ISceneNode> floor(new lumora::scene::CMeshSceneNode(hills, -1, vector3df(30, 0, -20)));
        floor->setName("floor_hill");
        room->addChild(floor);
        // Box refreshed the room before the floor was attached, so the floor's absolute transform
        // has to be brought up to date before the rooms are made from it.
        room->updateAbsolutePosition(true);
        manager->CreateRooms(level.root.get());
        SceneRoom* hill = manager->GetRoom(0);
        ASSERT_NE(hill->GetCollisionNode(), nullptr);
        auto const& selector = hill->GetCollisionNode()->getTriangleSelector();
        // The reference triangles are copied out while the engine's selector is still in place,
        // because the oct-tree answers getTriangles with a count of 0.
        std::vector<triangle3df> triangles(static_cast<std::size_t>(selector->getTriangleCount()));
        int count = 0;
        selector->getTriangles(triangles.data(), static_cast<int>(triangles.size()), count, nullptr);
        triangles.resize(static_cast<std::size_t>(count));
        // 50 by 50 tiles of two triangles each make 5000.
        ASSERT_EQ(count, 5000);

        // The engine's selector goes first: building the oct-tree replaces it on the collision
        // node for the rest of the test.
        for (bool octTree : {false, true}) {
        SCOPED_TRACE(octTree ? "room oct-tree" : "engine selector");
        if (octTree) {
            hill->BuildCollisionOctTree();
            // The cast proves the swap took place; without it the second pass could run against
            // the engine's selector again and still succeed.
            auto const* tree = dynamic_cast<CustomOctTreeTriangleSelector const*>(hill->GetCollisionNode()->getTriangleSelector().get());
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(tree->getTriangleCount(), 5000);
            EXPECT_GT(tree->GetNodeCount(), 8);
        }
        // The generator's seed is fixed, so both passes shoot the same 400 segments.
        int const hits = roomlevel::CompareRaysWithBruteForce(
            triangles, 400.0f, [&](vector3df const& start, vector3df const& dir, float& distance) {
                // dir is the whole segment, not a unit vector, while distance is in world units: a
                // hit a quarter of the way along an 800 unit segment must report 200.
                return hill->CollideRay(start, dir, distance);
            });
        // Rays that miss on both sides agree without testing anything, so a minimum number of real
        // hits is required.
        EXPECT_GT(hits, 50);
        }
    }
}

TEST(RoomOctTree, SegmentsParallelToATriangleOrEndingOnItNeverHitIt)
{
    // A right triangle in the plane y = 0 with legs of 10 along x and z; (2, 0, 2) lies inside it,
    // as 2 + 2 is less than 10.
    CustomOctTreeTriangleSelector tree({triangle3df(vector3df(0, 0, 0), vector3df(0, 0, 10), vector3df(10, 0, 0))});
    vector3df point;
    triangle3df hit;
    EXPECT_FALSE(tree.getOneTriangle({vector3df(-5, 0, 2), vector3df(5, 0, 2)}, point, hit)) << "in its plane";
    EXPECT_FALSE(tree.getOneTriangle({vector3df(2, 5, 2), vector3df(2, 0, 2)}, point, hit)) << "ends on it";
    // The same line carried on to y = -5 crosses the plane halfway, at (2, 0, 2).
    EXPECT_TRUE(tree.getOneTriangle({vector3df(2, 5, 2), vector3df(2, -5, 2)}, point, hit));
    EXPECT_EQ(point, vector3df(2, 0, 2));
    // Starting from -1 shows that the call itself writes the 0.
    int count = -1;
    tree.getTriangles(&hit, 1, count, nullptr);
    EXPECT_EQ(count, 0) << "only single-hit queries answer";
    CustomOctTreeTriangleSelector empty({});
    EXPECT_FALSE(empty.getOneTriangle({vector3df(2, 5, 2), vector3df(2, -5, 2)}, point, hit));
}

// Triangles of its own tell the surface kind given for each; without one per triangle, none.
TEST(RoomOctTree, OwnTrianglesTellTheSurfaceKindGivenForEach)
{
    std::vector<triangle3df> const floor{triangle3df(vector3df(0, 0, 0), vector3df(0, 0, 10), vector3df(10, 0, 0)),
                                         triangle3df(vector3df(20, 0, 0), vector3df(20, 0, 10), vector3df(30, 0, 0))};
    struct Case {
        std::vector<int> materials;
        int left, right;
    };
    // The kinds count only when there are exactly as many as triangles, here two. A list too short
    // or too long is dropped whole, so even the first triangle of {2} answers -1.
    for (Case const& c : {Case{{2, 5}, 2, 5}, Case{{}, -1, -1}, Case{{2}, -1, -1}, Case{{2, 5, 6}, -1, -1}}) {
        SCOPED_TRACE(c.materials.size());
        CustomOctTreeTriangleSelector tree(floor, c.materials);
        vector3df point;
        triangle3df hit;
        // -2 is neither a kind used here nor the -1 for none, so a query that left it unwritten
        // would show.
        int material = -2;
        ASSERT_TRUE(tree.getOneTriangle({vector3df(2, 5, 2), vector3df(2, -5, 2)}, point, hit, &material));
        EXPECT_EQ(material, c.left);
        ASSERT_TRUE(tree.getOneTriangle({vector3df(22, 5, 2), vector3df(22, -5, 2)}, point, hit, &material));
        EXPECT_EQ(material, c.right);
    }
}

} // namespace
