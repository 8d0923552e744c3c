// The level's dynamic model: its "dynamic_<room>" nodes join their rooms, and one animator on
// the scene's timeline moves, per drawn room, only the nodes whose tracks name that room.
#include "RoomLevel.h"
#include "SceneTestWorld.h"

#include "Scene/Rooms/SceneRoom.h"

#include "lumora/collada/root/CRootSceneNode.h"

using namespace lumora;
using namespace scenetest;

namespace {

class DynamicNodes : public SceneWorld {
protected:
    // "doors": dynamic_a slides from x 0 to 100 and dynamic_b from x 0 to -100 over 1000 ms,
    // both tracks in one segment sharing their key times.
    void SetUp() override
    {
        lsdb::Database doors = Model({MeshNode("dynamic_a"), MeshNode("dynamic_b")});
        lsdb::AnimationSegment segment;
        segment.First = 0;
        segment.End = 1001;
        segment.Kind = 2;
        // Tracks of one time range share its key times; their values go key by key, each
        // track at its own offset.
        segment.Arrays = {Bytes(std::vector<std::int32_t>{0, 1000}),
                          Bytes(std::vector<float>{0, 0, 0, 0, 0, 0, 100, 0, 0, -100, 0, 0})};
        for (int i = 0; i < 2; ++i) {
            lsdb::Animation a;
            a.Id = i == 0 ? "slide_a" : "slide_b";
            a.Target = i == 0 ? "dynamic_a" : "dynamic_b";
            a.ChannelKind = 1;
            a.Components = 3;
            a.KeyTimeEncoding = 4;
            a.KeyTimeArray = 0;
            a.ValueArray = 1;
            a.ValueOffset = static_cast<std::uint16_t>(12 * i);
            a.KeyStride = 24;
            doors.Animations.push_back(a);
        }
        doors.DefaultClip = {"all", 0, 1000};
        doors.Segments.push_back(segment);
        WriteData({{"data/levels/doors.lsdb", lsdb::WriteDatabase(doors)},
                   {"data/levels/still.lsdb", lsdb::WriteDatabase(Model({MeshNode("dynamic_a")}))}});
        StartEngine();
    }

    float X(SceneObject& model, char const* node)
    {
        scene::ISceneNode* n = model.FindNodeByNameInThisLSDBOnly(node);
        return n != nullptr ? n->getPosition().X : 1e9f;
    }
};

TEST_F(DynamicNodes, EachRoomPlaysOnlyItsOwnTracksOfTheSharedAnimator)
{
    roomlevel::Builder level{*manager};
    level.Room("a", 0, 0);
    level.Room("b", 1, 0);
    level.Room("c", 2, 0);
    manager->CreateRooms(level.root.get());
    SceneObject doors(Id("doors_lsdb"), false);
    ASSERT_TRUE(doors.IsLoaded());
    manager->CreateRoomsDynamic(doors);
    SceneRoom* a = manager->PickRoomByName("room_a");
    SceneRoom* b = manager->PickRoomByName("room_b");
    SceneRoom* c = manager->PickRoomByName("room_c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetDynamicNodes().size(), 1u);
    EXPECT_TRUE(a->HasDynamicTracks());
    EXPECT_TRUE(b->HasDynamicTracks());
    EXPECT_FALSE(c->HasDynamicTracks()) << "no track names room c";

    scene::ISceneNode* root = doors.GetRootNode();
    a->AnimateDynamicNode(root, 500.0f);
    EXPECT_NEAR(X(doors, "dynamic_a"), 50.0f, 0.01f);
    EXPECT_NEAR(X(doors, "dynamic_b"), 0.0f, 0.01f) << "room a leaves room b's door alone";
    b->AnimateDynamicNode(root, 250.0f);
    EXPECT_NEAR(X(doors, "dynamic_b"), -25.0f, 0.01f);
    EXPECT_NEAR(X(doors, "dynamic_a"), 50.0f, 0.01f);
    c->AnimateDynamicNode(root, 1000.0f);
    EXPECT_NEAR(X(doors, "dynamic_a"), 50.0f, 0.01f);
    EXPECT_NEAR(X(doors, "dynamic_b"), -25.0f, 0.01f);
}

TEST_F(DynamicNodes, AModelWithoutAnimationGivesTheRoomsNone)
{
    roomlevel::Builder level{*manager};
    level.Room("a", 0, 0);
    manager->CreateRooms(level.root.get());
    SceneObject still(Id("still_lsdb"), false);
    manager->CreateRoomsDynamic(still);
    SceneRoom* a = manager->PickRoomByName("room_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetDynamicNodes().size(), 1u);
    EXPECT_FALSE(a->HasDynamicTracks());
    a->AnimateDynamicNode(still.GetRootNode(), 500.0f);
    EXPECT_NEAR(X(still, "dynamic_a"), 0.0f, 0.01f);
}

} // namespace
