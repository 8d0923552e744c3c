// The sample's room file is made by the game's room builder from the mission's own rooms (the
// sample writer runs it over the scene database it writes), and the game reads it in play:
// every tile of a room's floor, the lower floor too, names that room; the portals' masks are
// the builder's, the middle room's two portals seeing each other.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Scene/Rooms/SceneRoomMap.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

#include <string>
#include <utility>

namespace sampletest {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

class SampleRoomFile : public SampleMission {
protected:
    void SetUp() override
    {
        SampleMission::SetUp();
        world = StartFirstMission();
        ASSERT_NE(world, nullptr);
        manager = CustomSceneManager::Get();
        ASSERT_NE(manager, nullptr);
    }
    SceneRoom* Room(char const* token) const { return manager->PickRoomByName((std::string("room_") + token).c_str()); }

    World* world = nullptr;
    CustomSceneManager* manager = nullptr;
};

TEST_F(SampleRoomFile, EveryTileOfARoomsFloorNamesThatRoomInPlay)
{
    SceneRoomMap const* map = manager->GetRoomMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->IsLoaded());
    ASSERT_EQ(manager->GetNumRooms(), sample::kRoomCount);
    EXPECT_EQ(map->GetTileSize(), 100);
    int wrong = 0, checked = 0;
    std::string first;
    for (int r = 0; r < sample::kRoomCount; ++r) {
        SceneRoom* room = Room(sample::kRoomTokens[r]);
        ASSERT_NE(room, nullptr) << sample::kRoomTokens[r];
        // Tile centres inside the walls, standing height over the floor there.
        for (float x = 75.0f; x < sample::kRoomSize - 50.0f; x += 50.0f)
            for (float z = 75.0f; z < sample::kRoomSize - 50.0f; z += 50.0f) {
                bool const low = r == 0 && x < sample::kLowerFloorX1 && z > sample::kLowerFloorZ0;
                vec3 const p(sample::kRoomSize * float(r) + x, (low ? -sample::kLedgeDrop : 0.0f) + 10.0f, z);
                ++checked;
                if (manager->PickRoom(p, false) != room) {
                    if (first.empty())
                        first = std::to_string(p.X) + ", " + std::to_string(p.Y) + ", " + std::to_string(p.Z);
                    ++wrong;
                }
            }
    }
    EXPECT_EQ(wrong, 0) << "of " << checked << ", first at " << first;
    // Outside the level nothing.
    EXPECT_EQ(manager->PickRoom(vec3(-500.0f, 10.0f, 500.0f), false), nullptr);
    EXPECT_EQ(manager->PickRoom(vec3(sample::kRoomSize * sample::kRoomCount + 500.0f, 10.0f, 500.0f), false), nullptr);
}

// Each room's floor is its collision: the room finds its floor mesh right below it, and a ray
// falling onto the floor (away from the lower floor, which collides on its own) stops on it, so
// grenades and anything else that falls land there.
TEST_F(SampleRoomFile, EachRoomsFloorStopsWhatFallsOntoIt)
{
    for (int r = 0; r < sample::kRoomCount; ++r) {
        SCOPED_TRACE(sample::kRoomTokens[r]);
        SceneRoom* room = Room(sample::kRoomTokens[r]);
        ASSERT_NE(room, nullptr);
        ASSERT_NE(room->FindCollisionMesh(), nullptr);
        ASSERT_NE(room->GetCollisionNode(), nullptr);
        struct Spot {
            float x, z;
        } const spots[] = {{600.0f, 300.0f}, {850.0f, 850.0f}, {150.0f, 200.0f}};
        for (Spot const& spot : spots) {
            vec3 const from(sample::kRoomSize * float(r) + spot.x, 40.0f, spot.z);
            float distance = -1.0f;
            vec3 hit;
            ASSERT_TRUE(room->CollideRay(from, vec3(0.0f, -80.0f, 0.0f), distance, nullptr, &hit, nullptr))
                << spot.x << ", " << spot.z;
            EXPECT_NEAR(hit.Y, 0.0f, 0.01f);
            EXPECT_NEAR(distance, 40.0f, 0.01f);
        }
    }
}

// A portal's mask names the portals of the room it leads into that it sees through that room:
// from either end room the middle room's portal into the other end; the middle room's portals
// lead into rooms with no other portal.
TEST_F(SampleRoomFile, ThePortalsMasksAreTheBuildersEachEndSeeingThroughTheMiddleRoom)
{
    SceneRoom* middle = Room("b");
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(middle->GetNumPortals(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(middle->GetPortal(i)->GetPortalToPortalMask(), 0u) << i;
    for (auto [from, to] : {std::pair{"a", "c"}, std::pair{"c", "a"}}) {
        SceneRoom* end = Room(from);
        ASSERT_NE(end, nullptr);
        ASSERT_EQ(end->GetNumPortals(), 1);
        int onward = -1;
        for (int k = 0; k < middle->GetNumPortals(); ++k)
            if (middle->GetPortal(k)->GetRoom() == Room(to))
                onward = k;
        ASSERT_GE(onward, 0);
        // Not every portal open to every other, as the hand-made file had it.
        EXPECT_EQ(end->GetPortal(0)->GetPortalToPortalMask(), 1u << onward) << from;
    }
}

// An object told to face the camera turns to where the camera drawing the level stands (the
// player's eyes), not to the level's origin.
TEST_F(SampleRoomFile, AnObjectFacingTheCameraTurnsToThePlayersEyes)
{
    GameObject* pickup = world->GetGameObjectManager()->GetGameObjectByName(sample::kPickupName);
    ASSERT_NE(pickup, nullptr);
    vec3 camera;
    ASSERT_TRUE(world->GetScene().GetActiveCameraPosition(camera));
    GameObject* player = world->GetPlayer();
    ASSERT_NE(player, nullptr);
    // The camera is at the player's eyes, well away from the origin.
    EXPECT_NEAR(camera.X, player->GetPosition().X, 1.0f);
    EXPECT_NEAR(camera.Z, player->GetPosition().Z, 1.0f);
    ASSERT_GT(camera.getLength(), 100.0f);
    pickup->m_flags |= GameObject::FACE_CAMERA;
    for (int i = 0; i < 2; ++i)
        mGame->Frame();
    vec3 const at = pickup->GetPosition();
    float const wanted = std::atan2(camera.Z - at.Z, camera.X - at.X) - 1.57079632679f;
    auto const apart = [](float a, float b) {
        float const d = std::fmod(std::fabs(a - b), 6.2831853f);
        return std::min(d, 6.2831853f - d);
    };
    // Facing the origin would be another way.
    ASSERT_GT(apart(std::atan2(-at.Z, -at.X) - 1.57079632679f, wanted), 0.1f);
    EXPECT_LT(apart(pickup->GetRotation().Y, wanted), 0.01f) << "yaw " << pickup->GetRotation().Y << " wanted " << wanted;
}

} // namespace
} // namespace sampletest
