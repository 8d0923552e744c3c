// Room collision with a rendering driver: the room has none until the level is batched, then
// an oct-tree over the batch segments of its collision mesh and its "col_" nodes answers rays as
// a brute-force test over the same triangles does, tells the surface's collision material, and
// keeps answering once the room nodes are freed (as the level load does right after batching).
#include "gameplay/scenegl/LevelMesa.h"

#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Rooms/CustomOctTreeTriangleSelector.h"
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/scene/collision/ITriangleSelector.h"


using lumora::core::triangle3df;
using lumora::core::vector3df;
using namespace roomlevel;

namespace {

class RoomCollisionMesa : public LevelMesa {
protected:
    // The world-space triangles of a mesh node.
    static std::vector<triangle3df> TrianglesOf(lumora::scene::ISceneNode* node)
    {
        auto const selector = scenekinds::MeshOctTreeSelector(node, node);
        std::vector<triangle3df> out(selector ? static_cast<std::size_t>(selector->getTriangleCount()) : 0u);
        int count = 0;
        if (selector)
            selector->getTriangles(out.data(), static_cast<int>(out.size()), count, nullptr);
        out.resize(static_cast<std::size_t>(count));
        return out;
    }
};

TEST_F(RoomCollisionMesa, TheBatchGivesTheRoomItsCollision)
{
    boost::intrusive_ptr<lumora::scene::ISceneNode> root = manager->addSceneNode("empty", nullptr);
    boost::intrusive_ptr<lumora::scene::ISceneNode> room = manager->addSceneNode("empty", root.get());
    room->setName("room_hill");
    // The collision mesh (the room's first mesh child): a hilly floor of 5000 triangles.
    auto hills = lumora::scene::createHillPlaneMesh(1u, driver.get(), {40.0f, 40.0f}, {50, 50}, nullptr, nullptr,
                                                    120.0f, {3.0f, 2.0f}, {1.0f, 1.0f});
    ASSERT_TRUE(hills);
    auto const tint = TintedCube(1.0f, 1, 0, 0)->getMaterial(0);
    for (std::uint32_t i = 0; i < hills->getMeshBufferCount(); ++i)
        hills->setMaterial(i, tint, nullptr);
    auto floor = Node(room.get(), hills, "floor_hill", vector3df(30, 0, -20), vector3df(1, 1, 1));
    // A later mesh child is drawn but is not collision.
    auto wall = Node(room.get(), TintedCube(1.0f, 0, 1, 0), "wall", vector3df(0, 1000, 0), vector3df(200, 200, 200));
    // A "col_" node's meshes are collision too.
    boost::intrusive_ptr<lumora::scene::ISceneNode> col = manager->addSceneNode("empty", room.get());
    col->setName("col_block");
    auto block = Node(col.get(), TintedCube(1.0f, 0, 0, 1), "block", vector3df(0, 1000, 600), vector3df(200, 200, 200));
    root->updateAbsolutePosition(true);

    manager->CreateRooms(root.get());
    SceneRoom* hill = manager->GetRoom(0);
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->GetCollisionNode(), nullptr) << "a rendering driver leaves the collision to the batch";

    manager->CompileBatch(nullptr);
    ASSERT_NE(hill->GetCollisionNode(), nullptr);
    EXPECT_STREQ(hill->GetCollisionNode()->getName(), "RoomCollision");
    auto const* tree =
        dynamic_cast<CustomOctTreeTriangleSelector const*>(hill->GetCollisionNode()->getTriangleSelector().get());
    ASSERT_NE(tree, nullptr);
    std::vector<triangle3df> triangles = TrianglesOf(floor.get());
    ASSERT_EQ(triangles.size(), 5000u);
    std::vector<triangle3df> const blockTriangles = TrianglesOf(block.get());
    triangles.insert(triangles.end(), blockTriangles.begin(), blockTriangles.end());
    EXPECT_EQ(tree->getTriangleCount(), static_cast<int>(triangles.size())) << "the floor and the col_ block";

    // Compiled again, the room reads the new batch.
    manager->CompileBatch(nullptr);
    auto const* again =
        dynamic_cast<CustomOctTreeTriangleSelector const*>(hill->GetCollisionNode()->getTriangleSelector().get());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, tree);
    EXPECT_EQ(again->getTriangleCount(), static_cast<int>(triangles.size()));

    // The level load frees the room nodes right after batching: the batch's collision stays.
    manager->FreeRoomSceneNodes();
    floor.reset();
    block.reset();
    col.reset();
    ASSERT_NE(hill->GetCollisionNode(), nullptr);

    int const hits = CompareRaysWithBruteForce(
        triangles, 1200.0f, [&](vector3df const& start, vector3df const& dir, float& distance) {
            int material = -2;
            bool const hit = hill->CollideRay(start, dir, distance, nullptr, nullptr, &material);
            if (hit) {
                EXPECT_EQ(material, CollisionMaterial::Generic) << "an untextured surface is generic";
            }
            return hit;
        });
    EXPECT_GT(hits, 50);

    // Straight down onto the block; through the wall, which is not collision, to the floor.
    float distance = -1.0f;
    EXPECT_TRUE(hill->CollideRay(vector3df(0, 1500, 600), vector3df(0, -1000, 0), distance));
    EXPECT_NEAR(distance, 400.0f, 0.05f);
    EXPECT_FALSE(hill->CollideRay(vector3df(0, 1500, 0), vector3df(0, -1000, 0), distance)) << "the wall";
}

TEST_F(RoomCollisionMesa, ARoomWithoutBatchedCollisionGeometryHasNoCollision)
{
    Builder level{*manager};
    // A room whose only geometry is its own box (no mesh child, no "col_" node).
    level.Box(level.root.get(), "room_bare", vector3df(0, 0, 0), vector3df(100, 100, 100));
    manager->CreateRooms(level.root.get());
    manager->CompileBatch(nullptr);
    ASSERT_NE(manager->GetRoom(0), nullptr);
    EXPECT_EQ(manager->GetRoom(0)->GetCollisionNode(), nullptr);
    float distance = 0.0f;
    EXPECT_FALSE(manager->GetRoom(0)->CollideRay(vector3df(0, 100, 0), vector3df(0, -200, 0), distance));
}

} // namespace
