// Rooms and portals from a level's node names: room order and lookup by name, twin portals
// oriented into the rooms they lead to, bypass portals, the "_room" file written from the
// rooms and read back, damaged files refused, the room of a point, portal geometry, and the
// per-frame portal walk against a brute-force ray check on generated levels.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Scene/Rooms/SceneRoomMap.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Manager/SceneSettings.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"

#include "vntools/RoomFile.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

using lumora::core::vector3df;
using lumora::scene::ISceneNode;
using namespace roomlevel;

namespace {

// Fixture whose helpers pass the room file through memory: Export() takes it from the manager's
// current rooms and LoadFile() builds rooms and portals for a level's nodes from such bytes. Tests
// that build more than one level call manager->clear() between them.
class Rooms : public NullScene {
protected:
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < manager->GetNumRooms(); ++i)
            names.push_back(manager->GetRoom(i)->GetName());
        return names;
    }

    std::string Export() const
    {
        BufferStream stream;
        stream.Open(2, 0, nullptr);
        DataStream out(stream, DataStream::kLittleEndian);
        manager->ExportRoomFile(out);
        // The pointer is at the end of what was written, so Tell() is both the way back to the
        // start and the length.
        return std::string(reinterpret_cast<char const*>(stream.GetPtr()) - stream.Tell(), static_cast<std::size_t>(stream.Tell()));
    }

    // The node tree has to be built before this call: the nodes come from root and only the room
    // data from the bytes. The by-value string keeps the stream's buffer alive during the call.
    bool LoadFile(ISceneNode* root, std::string bytes)
    {
        BufferStream stream(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(stream, DataStream::kLittleEndian);
        return manager->CreateRoomsAndPortalsFromFile(root, in);
    }
};

// Returns the first portal of one room that leads directly into the other, or null when there is
// none. Bypass portals count too, since only the destination is compared.
ScenePortal* PortalTo(SceneRoom const* from, SceneRoom const* to)
{
    for (int i = 0; i < from->GetNumPortals(); ++i)
        if (from->GetPortal(i)->GetRoom() == to)
            return from->GetPortal(i);
    return nullptr;
}

TEST_F(Rooms, RoomsSortOrdinaryFirstThenByNameAndNamesMatchByPrefix)
{
    Builder level{*manager};
    level.Room("b", 0, 0);
    level.Box(level.root.get(), "multi_x_a", Builder::Centre(5, 5), {100, 100, 100});
    level.Room("a", 1, 0);
    level.Room("10", 2, 0);
    level.Box(level.root.get(), "prop", Builder::Centre(3, 3), {100, 100, 100});
    manager->CreateRooms(level.root.get());
    // The creation order was b, multi_x_a, a, 10. Digits sort before letters, the multi-room goes
    // last whatever its name, and the box named prop becomes no room.
    EXPECT_EQ(Names(), (std::vector<std::string>{"room_10", "room_a", "room_b", "multi_x_a"}));
    EXPECT_EQ(manager->GetRoom(3)->GetType(), SceneRoom::k_multiRoom);
    // "room_1" is only the beginning of "room_10", and that is enough for a match.
    EXPECT_EQ(manager->PickRoomByName("room_1"), manager->GetRoom(0));
    EXPECT_EQ(manager->PickRoomByName("room_c"), nullptr);
    // A multi-room object has no collision mesh; an ordinary room takes its floor.
    EXPECT_EQ(manager->GetRoom(3)->FindCollisionMesh(), nullptr);
    ASSERT_NE(manager->GetRoom(1)->FindCollisionMesh(), nullptr);
    EXPECT_STREQ(manager->GetRoom(1)->FindCollisionMesh()->getName(), "floor_a");
    float distance = 0.0f;
    // Room a stands at grid place (1, 0), which is x = 1000. The ray starts at height 100 and goes
    // down 200; a distance of 97 puts the floor's top at height 3.
    EXPECT_TRUE(manager->GetRoom(1)->CollideRay(vector3df(1000, 100, 0), vector3df(0, -200, 0), distance));
    EXPECT_NEAR(distance, 97.0f, 0.01f);
    // The same ray at x = 0 comes down in room b, so room a must report no hit.
    EXPECT_FALSE(manager->GetRoom(1)->CollideRay(vector3df(0, 100, 0), vector3df(0, -200, 0), distance));
}

TEST_F(Rooms, TwinPortalsPointIntoTheRoomsTheyLeadToAndShareOnePaddedBox)
{
    Builder level{*manager};
    level.Room("a", 0, 0);
    level.Room("b", 1, 0);
    level.Room("c", 1, 1);
    // The numbers are the grid place of the first room and the step to the second. The c to b
    // portal steps towards negative z, so both axes and both signs are covered.
    level.Portal("a", "b", 0, 0, 1, 0);
    level.Portal("c", "b", 1, 1, 0, -1);
    manager->CreateRooms(level.root.get());
    manager->CreatePortals(level.root.get());
    SceneRoom* a = manager->PickRoomByName("room_a");
    SceneRoom* b = manager->PickRoomByName("room_b");
    SceneRoom* c = manager->PickRoomByName("room_c");
    ScenePortal* ab = PortalTo(a, b);
    ScenePortal* ba = PortalTo(b, a);
    ASSERT_TRUE(ab && ba);
    EXPECT_EQ(ab->GetLinkedPortal(), ba);
    EXPECT_EQ(ba->GetLinkedPortal(), ab);
    EXPECT_EQ(ab->GetNormal(), vector3df(1, 0, 0));
    EXPECT_EQ(ba->GetNormal(), vector3df(-1, 0, 0));
    // Twins are two portals over one scene node, so what differs between them is the normal and
    // the room they lead to.
    EXPECT_EQ(ab->GetNode(), ba->GetNode());
    EXPECT_EQ(ab->GetBox(), ba->GetBox());
    // The opening is centred on x = 500 and reaches 200 to either side in z. The box adds 75 along
    // the normal, giving 425, and 25 along the opening, giving 225.
    EXPECT_FLOAT_EQ(ab->GetBox().MinEdge.X, 500.0f - 75.0f);
    EXPECT_FLOAT_EQ(ab->GetBox().MaxEdge.Z, 200.0f + 25.0f);
    EXPECT_EQ(ab->GetCenter(), vector3df(500, 100, 0));
    ScenePortal* cb = PortalTo(c, b);
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->GetNormal(), vector3df(0, 0, -1));
    EXPECT_EQ(PortalTo(b, c)->GetNormal(), vector3df(0, 0, 1));
    // Crossing, adjacency, nearest portal and the portal under a point.
    EXPECT_TRUE(ab->IsCrossingPortal(vector3df(400, 50, 0), vector3df(600, 50, 0)));
    // A crossing counts only in the direction of the portal's normal; the way back belongs to the
    // twin.
    EXPECT_FALSE(ab->IsCrossingPortal(vector3df(600, 50, 0), vector3df(400, 50, 0)));
    EXPECT_FALSE(ab->IsCrossingPortal(vector3df(400, 50, 0), vector3df(500, 50, 0))) << "ends on the plane";
    EXPECT_FALSE(ab->IsCrossingPortal(vector3df(400, 50, 300), vector3df(600, 50, 300))) << "beside the opening";
    EXPECT_EQ(manager->UpdateRoomByPortal(vector3df(400, 50, 0), vector3df(600, 50, 0), a), b);
    EXPECT_TRUE(a->IsAdjacent(b, 0));
    // The second argument is the number of rooms allowed in between: a reaches b with none, and c
    // only with b in the middle.
    EXPECT_FALSE(a->IsAdjacent(c, 0));
    EXPECT_TRUE(a->IsAdjacent(c, 1));
    float d = -1.0f;
    EXPECT_EQ(b->FindClosestPortal(vector3df(1000, 0, 600), d), PortalTo(b, c));
    // The result is a squared distance: the point at z = 600 is 100 away from the portal's plane
    // at z = 500.
    EXPECT_FLOAT_EQ(d, 100.0f * 100.0f);
    // x = 520 is inside the padded box, which spans 425 to 575, although it is not on the opening
    // itself; 700 is outside.
    EXPECT_EQ(b->PickPortal(vector3df(520, 10, 0)), ba);
    EXPECT_EQ(b->PickPortal(vector3df(700, 10, 0)), nullptr);
    // Segments through the quad, strictly between their ends and not along it.
    vector3df hit;
    float hitSQ = 0.0f;
    lumora::core::triangle3df half;
    EXPECT_TRUE(ab->GetIntersectionWithLine(vector3df(400, 50, 10), vector3df(600, 50, 10), hit, hitSQ, half));
    EXPECT_NEAR(hit.X, 500.0f, 1e-3f);
    // hitSQ is the squared distance from the start of the segment, here from x = 400 to the plane
    // at 500.
    EXPECT_NEAR(hitSQ, 100.0f * 100.0f, 0.5f);
    EXPECT_TRUE(ba->GetIntersectionWithLine(vector3df(600, 50, 10), vector3df(400, 50, 10), hit, hitSQ, half));
    EXPECT_FALSE(ab->GetIntersectionWithLine(vector3df(400, 50, 10), vector3df(500, 50, 10), hit, hitSQ, half)) << "ends on it";
    EXPECT_FALSE(ab->GetIntersectionWithLine(vector3df(500, 50, -100), vector3df(500, 50, 100), hit, hitSQ, half)) << "along it";
    EXPECT_FALSE(ab->GetIntersectionWithLine(vector3df(400, 250, 10), vector3df(600, 250, 10), hit, hitSQ, half)) << "above it";
    // Closing one side closes the opening.
    ba->Close();
    EXPECT_FALSE(ab->IsOpen());
    ab->Open();
    EXPECT_TRUE(ba->IsOpen());
}

TEST_F(Rooms, ARoomNamedAfterOthersIsSeenFromThemThroughBypassPortals)
{
    Builder level{*manager};
    level.Room("a", 0, 0);
    level.Room("b", 1, 0);
    level.Room("a_b", 0, 1);
    level.Box(level.root.get(), "multi_a", Builder::Centre(3, 3), {100, 100, 100});
    manager->CreateRooms(level.root.get());
    manager->CreatePortals(level.root.get());
    SceneRoom* b = manager->PickRoomByName("room_b");
    SceneRoom* ab = manager->PickRoomByName("room_a_b");
    SceneRoom* a = manager->PickRoomByName("room_a");
    // Room b appears in the name room_a_b and so gets a portal into that room without any portal
    // node in the level.
    ASSERT_EQ(b->GetNumPortals(), 1);
    EXPECT_EQ(b->GetPortal(0)->GetType(), ScenePortal::k_bypass);
    EXPECT_EQ(b->GetPortal(0)->GetRoom(), ab);
    // Both room_a_b and multi_a carry the name of room a, yet room a ends up with a single portal,
    // the one into multi_a.
    ASSERT_EQ(a->GetNumPortals(), 1);
    EXPECT_EQ(a->GetPortal(0)->GetRoom(), manager->PickRoomByName("multi_a"));
    // Bypass portals lead one way: the room named after the others gets none back.
    EXPECT_EQ(ab->GetNumPortals(), 0);
}

// A ring of rooms around a solid middle, with a spur: cycles and a bypass for the walk.
void Ring(Builder& level)
{
    // Places on the grid, x to the right and z downwards: r0 r1 r2 r8, then r7, a gap, r3, then r6
    // r5 r4. Place (1, 1) stays empty, and r8 hangs off r2 as the spur.
    level.Room("r0", 0, 0);
    level.Room("r1", 1, 0);
    level.Room("r2", 2, 0);
    level.Room("r3", 2, 1);
    level.Room("r4", 2, 2);
    level.Room("r5", 1, 2);
    level.Room("r6", 0, 2);
    level.Room("r7", 0, 1);
    level.Room("r8", 3, 0);
    level.Portal("r0", "r1", 0, 0, 1, 0);
    level.Portal("r1", "r2", 1, 0, 1, 0);
    level.Portal("r2", "r3", 2, 0, 0, 1);
    level.Portal("r3", "r4", 2, 1, 0, 1);
    level.Portal("r5", "r4", 1, 2, 1, 0);
    level.Portal("r6", "r5", 0, 2, 1, 0);
    level.Portal("r7", "r6", 0, 1, 0, 1);
    level.Portal("r0", "r7", 0, 0, 0, 1);
    level.Portal("r2", "r8", 2, 0, 1, 0);
}

TEST_F(Rooms, TheRoomFileWrittenFromTheRoomsReadsBackToTheSameMapAndMasks)
{
    std::string bytes;
    std::vector<std::uint32_t> masks;
    // Rooms are remembered by index, not by pointer, because clear() ends the first set of rooms
    // before the comparison.
    std::map<std::pair<int, int>, int> picked;
    {
        Builder level{*manager};
        Ring(level);
        manager->CreateRoomsAndPortalsToExport(level.root.get(), 100);
        ASSERT_NE(manager->GetRoomMap(), nullptr);
        // Samples every 150 units across the rooms and a margin around them, so points that belong
        // to no room are compared too.
        for (int x = -400; x <= 3400; x += 150)
            for (int z = -400; z <= 2400; z += 150)
                picked[{x, z}] = manager->GetRoomIndex(manager->PickRoom(vector3df(float(x), 50.0f, float(z)), false));
        EXPECT_EQ(picked[std::make_pair(-100, -100)], manager->GetRoomIndex(manager->PickRoomByName("room_r0")));
        EXPECT_EQ(picked[std::make_pair(1100, 1100)], -1) << "the solid middle has no floor";
        // Masks are gathered room by room and portal by portal. The flat lists match only if
        // reading keeps both orders, which matters because a mask's bits go by portal index.
        for (int i = 0; i < manager->GetNumRooms(); ++i)
            for (int p = 0; p < manager->GetRoom(i)->GetNumPortals(); ++p)
                masks.push_back(manager->GetRoom(i)->GetPortal(p)->GetPortalToPortalMask());
        // The export has to come before clear(), since it is written from the live rooms and their
        // map.
        bytes = Export();
        manager->clear();
    }
    Builder level{*manager};
    // The same level is built again, because the file is loaded against an existing node tree.
    Ring(level);
    ASSERT_TRUE(LoadFile(level.root.get(), bytes));
    std::vector<std::uint32_t> read;
    for (int i = 0; i < manager->GetNumRooms(); ++i)
        for (int p = 0; p < manager->GetRoom(i)->GetNumPortals(); ++p)
            read.push_back(manager->GetRoom(i)->GetPortal(p)->GetPortalToPortalMask());
    EXPECT_EQ(read, masks);
    for (auto const& [at, room] : picked)
    {
        vector3df const p(float(at.first), 50.0f, float(at.second));
        EXPECT_EQ(manager->GetRoomIndex(manager->PickRoom(p, false)), room) << at.first << "," << at.second;
    }
    // Portals leading straight back are never in a mask: r1's portal into r2 sees r2's portals
    // into r3 and r8 but not the one back into r1.
    SceneRoom* r2 = manager->PickRoomByName("room_r2");
    ScenePortal const* into2 = PortalTo(manager->PickRoomByName("room_r1"), r2);
    // Bit k of a mask stands for portal k of the room the portal leads into. r2 has three portals,
    // so two bits are set and the one for r1 is clear.
    for (int k = 0; k < r2->GetNumPortals(); ++k)
        EXPECT_EQ((into2->GetPortalToPortalMask() >> k) & 1u, r2->GetPortal(k)->GetRoom() == manager->PickRoomByName("room_r1") ? 0u : 1u);
}

TEST_F(Rooms, ADamagedRoomFileIsRefusedAndTheLevelKeepsItsRoomsWithOpenMasks)
{
    std::string bytes;
    {
        Builder level{*manager};
        Ring(level);
        manager->CreateRoomsAndPortalsToExport(level.root.get(), 100);
        bytes = Export();
        manager->clear();
    }
    // One file is cut early, one lacks only its last two bytes, and one is empty, so a failure at
    // the very end is covered as well as one at the start.
    for (std::string const& damaged : {bytes.substr(0, 40), bytes.substr(0, bytes.size() - 2), std::string()}) {
        Builder level{*manager};
        Ring(level);
        // A refusal is reported by the return value, but the rooms and portals from the nodes are
        // there all the same: nine rooms, and the room of a point can still be found.
        EXPECT_FALSE(LoadFile(level.root.get(), damaged));
        EXPECT_EQ(manager->GetNumRooms(), 9);
        EXPECT_EQ(manager->PickRoom(vector3df(2000, 50, 1000), false), manager->PickRoomByName("room_r3"));
        for (int i = 0; i < manager->GetNumRooms(); ++i)
            for (int p = 0; p < manager->GetRoom(i)->GetNumPortals(); ++p)
                EXPECT_EQ(manager->GetRoom(i)->GetPortal(p)->GetPortalToPortalMask(), 0xFFFFFFFFu);
        manager->clear();
    }
}

// Brute force: a room is visible when some point of it at eye height lies inside the camera's
// near, left and right planes and the straight line from the eye to it passes from room to room
// only through open portal openings.
std::set<SceneRoom*> SeenByRays(CustomSceneManager& manager, vector3df const& eye)
{
    // The planes come from the active camera, so the camera has to be placed before this function
    // is called.
    auto const& planes = manager.getActiveCamera()->getViewFrustum().Planes;
    std::set<SceneRoom*> seen;
    for (int i = 0; i < manager.GetNumRooms(); ++i) {
        SceneRoom* room = manager.GetRoom(i);
        auto const& box = room->GetBox();
        // Points are tested 20 apart, starting 5 inside the box. The outer loop stops once the
        // room is seen, since one visible point decides it.
        for (float x = box.MinEdge.X + 5.0f; x < box.MaxEdge.X && !seen.count(room); x += 20.0f) {
            for (float z = box.MinEdge.Z + 5.0f; z < box.MaxEdge.Z; z += 20.0f) {
                vector3df const p(x, eye.Y, z);
                bool inside = true;
                // A point is on the inner side of a frustum plane when the signed distance is zero
                // or negative.
                for (int k = 1; k <= 3; ++k)
                    inside = inside && planes[k].Normal.dotProduct(p) + planes[k].D <= 0.0f;
                if (!inside)
                    continue;
                SceneRoom* at = manager.PickRoom(eye, false);
                bool clear = true;
                // The division is rounded down and one is added, so a step is shorter than 5
                // units: a line of 23 units gets 5 steps of 4.6.
                int const steps = static_cast<int>((p - eye).getLength() / 5.0f) + 1;
                for (int s = 1; s <= steps && clear; ++s) {
                    vector3df const q = eye + (p - eye) * (static_cast<float>(s) / static_cast<float>(steps));
                    SceneRoom* next = manager.PickRoom(q, false);
                    if (next == at)
                        continue;
                    // A sample in no room, such as inside the solid middle, yields null here and
                    // blocks the line, as do two rooms without a portal between them.
                    ScenePortal const* through = at && next ? PortalTo(at, next) : nullptr;
                    // The extra 5 allows for the step length, since the change of room is noticed
                    // at the first sample after the boundary and not on it.
                    clear = through && through->IsOpen() && std::fabs(q.X - through->GetCenter().X) <= kPortalWidth / 2 + 5 &&
                            std::fabs(q.Z - through->GetCenter().Z) <= kPortalWidth / 2 + 5;
                    at = next;
                }
                if (clear && at == room) {
                    seen.insert(room);
                    break;
                }
            }
        }
    }
    return seen;
}

// Runs the walk from the given room and returns the rooms as a set for comparison. It also checks
// what each caller relies on: a room is listed once, with at least one frustum and no more than
// the list can hold.
std::set<SceneRoom*> Collected(CustomSceneManager& manager, SceneRoom* from)
{
    std::set<SceneRoom*> out;
    for (SCollectedRoom const& e : manager.CollectVisibleRooms(from)) {
        EXPECT_TRUE(out.insert(e.room).second) << "collected twice: " << e.room->GetName();
        EXPECT_GE(e.frustums.count, 1);
        EXPECT_LE(e.frustums.count, SPortalViewFrustumList::k_max);
    }
    return out;
}

// A set of pointers is ordered by address, so the names are sorted to give equal sets equal text
// and a failure that can be read.
std::string NamesOf(std::set<SceneRoom*> const& rooms)
{
    std::vector<std::string> names;
    for (SceneRoom* r : rooms)
        names.push_back(r->GetName());
    std::sort(names.begin(), names.end());
    std::string out;
    for (auto const& n : names)
        out += n + " ";
    return out;
}

TEST_F(Rooms, TheWalkCollectsExactlyTheRoomsRaysReachThroughOpenPortals)
{
    Builder level{*manager};
    Ring(level);
    manager->CreateRoomsAndPortalsToExport(level.root.get(), 100);
    struct Case {
        vector3df eye, target;
        // The name of the room whose portal from r0 is shut for this case, or null to leave all
        // open. The first two cases share eye and target, so only the closed portal differs.
        char const* close;
    } const cases[] = {
        {{-300, 100, 0}, {3000, 100, 0}, nullptr},
        {{-300, 100, 0}, {3000, 100, 0}, "room_r1"},
        {{-300, 100, -300}, {0, 100, 3000}, nullptr},
        {{300, 100, 300}, {-3000, 100, -3000}, nullptr},
        {{2000, 100, 2300}, {2000, 100, -3000}, nullptr},
        {{1000, 100, 2000}, {3000, 100, 1000}, nullptr},
        {{2300, 100, -100}, {3500, 100, 0}, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.X << "," << c.eye.Z << " -> " << c.target.X << "," << c.target.Z
                                        << (c.close ? " closing" : ""));
        // The camera comes first, because both the walk and the ray check read its frustum.
        Camera(*manager, c.eye, c.target);
        if (c.close)
            PortalTo(manager->PickRoomByName("room_r0"), manager->PickRoomByName(c.close))->Close();
        SceneRoom* room = manager->PickRoom(c.eye, true);
        ASSERT_NE(room, nullptr);
        std::set<SceneRoom*> const walked = Collected(*manager, room);
        std::set<SceneRoom*> rays = SeenByRays(*manager, c.eye);
        // The walk lists the camera's own room without any test. The rays may find no sample point
        // of it in view, so it is added by hand.
        rays.insert(room);
        EXPECT_EQ(NamesOf(walked), NamesOf(rays));
        // All cases use one level, so the portal has to be opened again or the later cases would
        // run with it shut.
        if (c.close)
            PortalTo(manager->PickRoomByName("room_r0"), manager->PickRoomByName(c.close))->Open();
    }
}

TEST_F(Rooms, TheWalkEndsOnCyclesAndFollowsBypassPortalsOnlyFromTheCameraRoom)
{
    Builder level{*manager};
    Ring(level);
    // Both extra rooms stand away from the ring and have no portal nodes, so only bypass portals
    // made from their names can reach them. r1_r0 is named after the camera room; r2_r6 is not.
    level.Room("r1_r0", 5, 5);
    level.Room("r2_r6", 6, 6);
    manager->CreateRoomsAndPortalsToExport(level.root.get(), 100);
    SceneRoom* r0 = manager->PickRoomByName("room_r0");
    // Standing in r0's padded portal box into r1: every portal of the ring is reached somehow.
    Camera(*manager, vector3df(450, 100, 0), vector3df(3000, 100, 0));
    std::set<SceneRoom*> const walked = Collected(*manager, r0);
    EXPECT_TRUE(walked.count(manager->PickRoomByName("room_r1_r0")));
    EXPECT_FALSE(walked.count(manager->PickRoomByName("room_r2_r6"))) << "its bypass sits in r6, not the camera room";
    // The walk marks portals while it runs. A mark left behind would carry over into the next
    // frame's walk, so none may remain on any portal.
    for (int i = 0; i < manager->GetNumRooms(); ++i)
        for (int p = 0; p < manager->GetRoom(i)->GetNumPortals(); ++p)
            EXPECT_FALSE(manager->GetRoom(i)->GetPortal(p)->m_visiting);
    // The camera room keeps the camera frustum alone.
    ASSERT_FALSE(manager->GetCollectedRooms().empty());
    // The camera room is the first entry. The ring leads back to it, but that must not add
    // narrowed frustums to the full one.
    EXPECT_EQ(manager->GetCollectedRooms()[0].room, r0);
    EXPECT_EQ(manager->GetCollectedRooms()[0].frustums.count, 1);
    EXPECT_EQ(manager->GetCollectedRooms()[0].frustums.frustums[0], SPortalViewFrustumList::s_cameraFrustum);
}

// The debug line's room: none without a camera room, the room node's name, "unnamed" once the
// node is gone.
TEST_F(Rooms, TheCameraRoomIsNamedByItsNode)
{
    Builder level{*manager};
    level.Room("hall", 0, 0);
    level.Room("cellar", 1, 0);
    manager->CreateRooms(level.root.get());
    // No walk has run yet, so there is no camera room and the name is empty, not null.
    EXPECT_STREQ(manager->GetCameraRoomName(), "");
    SceneRoom* cellar = manager->PickRoomByName("room_cellar");
    ASSERT_NE(cellar, nullptr);
    Camera(*manager, vector3df(0, 100, 0), vector3df(0, 100, 1000));
    // The camera stands in the hall, yet the cellar is named: the camera room is the one handed to
    // the walk, not one looked up from the camera's position.
    Collected(*manager, cellar);
    EXPECT_STREQ(manager->GetCameraRoomName(), "room_cellar");
    cellar->FreeSceneNode();
    EXPECT_STREQ(manager->GetCameraRoomName(), "unnamed");
    Collected(*manager, nullptr);
    EXPECT_STREQ(manager->GetCameraRoomName(), "");
}

TEST_F(Rooms, RoomDescriptorsFillDefaultsAndRoomsWithoutARecordTakeTheLevels)
{
    Builder level{*manager};
    level.Room("hall", 0, 0);
    level.Room("cellar", 1, 0);
    level.Room("attic", 2, 0);
    manager->CreateRooms(level.root.get());
    Structs::RoomDescriptor defaults;
    // Each word gets a value of its own, 1000 to 1021, so a default copied to the wrong place
    // shows up.
    for (int w = 0; w < 22; ++w)
        defaults.words[static_cast<std::size_t>(w)] = 1000 + w;
    vntools::gamedata::RoomDescriptorRecord hall;
    hall.words.fill(Structs::RoomDescriptor::k_default);
    // Word 3 is the only one the hall sets itself; its words 0 to 20 otherwise ask for the
    // default.
    hall.words[3] = 7;
    hall.words[21] = Structs::RoomDescriptor::k_default;  // only -1 is the default there
    hall.name = "room_hall";
    vntools::gamedata::RoomDescriptorRecord ghost = hall;
    // No room bears this name. The record must be passed over without failing the call or
    // disturbing the cellar's record after it.
    ghost.name = "room_ghost";
    vntools::gamedata::RoomDescriptorRecord cellar;
    cellar.words.fill(5);
    // Word 21 has -1 as its mark for the default, so the cellar gets 1021 there and keeps 5 in
    // word 0.
    cellar.words[21] = -1;
    cellar.name = "room_cellar";
    std::string bytes = vntools::gamedata::RoomDescriptorBytes({hall, ghost, cellar});
    BufferStream stream(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(stream, DataStream::kLittleEndian);
    EXPECT_TRUE(manager->CreateRoomsDescriptors(&in, defaults, nullptr));
    Structs::RoomDescriptor const* h = manager->PickRoomByName("room_hall")->GetDescriptor();
    Structs::RoomDescriptor const* c = manager->PickRoomByName("room_cellar")->GetDescriptor();
    ASSERT_TRUE(h && c);
    EXPECT_EQ(h->words[0], 1000);
    EXPECT_EQ(h->words[3], 7);
    EXPECT_EQ(h->words[20], 1020);
    EXPECT_EQ(h->words[21], Structs::RoomDescriptor::k_default);
    EXPECT_EQ(c->words[0], 5);
    EXPECT_EQ(c->words[21], 1021);
    ASSERT_NE(manager->PickRoomByName("room_attic")->GetDescriptor(), nullptr);
    EXPECT_EQ(manager->PickRoomByName("room_attic")->GetDescriptor()->words, defaults.words);

    Structs::RoomDescriptor out;
    // The output starts with a value found in neither input, so words the interpolation skips can
    // be told apart.
    out.words.fill(-3);
    Structs::RoomDescriptor a = defaults;
    Structs::RoomDescriptor b;
    b.words.fill(0);
    b.words[21] = 99;
    // The factor is the share of a, not of b: at 0.5 word 0 is halfway between 1000 and 0, and at
    // 1.0 the result is a. Fractions are cut off, so word 19 goes from 509.5 to 509. Word 21 is
    // not blended but taken whole from one side.
    SceneRoom::InterpolateDescriptor(out, a, b, 0.5f);
    EXPECT_EQ(out.words[0], 500);
    EXPECT_EQ(out.words[5], -3) << "curtain words stay";
    EXPECT_EQ(out.words[19], 509);
    EXPECT_EQ(out.words[21], 99) << "t = 0.5 takes b's";
    SceneRoom::InterpolateDescriptor(out, a, b, 1.0f);
    EXPECT_EQ(out.words[12], 1012);
    EXPECT_EQ(out.words[21], 1021);
}

TEST_F(Rooms, ADamagedDescriptorResourceGivesEveryRoomTheDefaults)
{
    Builder level{*manager};
    level.Room("hall", 0, 0);
    manager->CreateRooms(level.root.get());
    Structs::RoomDescriptor defaults;
    vntools::gamedata::RoomDescriptorRecord hall;
    hall.name = "room_hall";
    std::string const good = vntools::gamedata::RoomDescriptorBytes({hall});
    std::string hugeName = good;
    // The record starts after the 4-byte count and has 22 words of 4 bytes, 88 in all, before the
    // name's length. This sets the top byte of that length and claims a name of over two billion
    // bytes.
    hugeName[4 + 88 + 3] = '\x7F';
    std::string negative = good;
    // The top byte of the record count, which makes the count negative as a signed number.
    negative[3] = '\x80';
    // The last case is a single byte, too short even for the count.
    for (std::string bytes : {good.substr(0, good.size() - 1), hugeName, negative, std::string("\x01")}) {
        BufferStream stream(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(stream, DataStream::kLittleEndian);
        EXPECT_FALSE(manager->CreateRoomsDescriptors(&in, defaults, nullptr));
        // A failed read must still leave a descriptor on the room, because callers use the
        // pointer.
        ASSERT_NE(manager->PickRoomByName("room_hall")->GetDescriptor(), nullptr);
        EXPECT_EQ(manager->PickRoomByName("room_hall")->GetDescriptor()->words, defaults.words);
    }
}

TEST_F(Rooms, TheDefaultsOutliveTheCallersCopy)
{
    Builder level{*manager};
    level.Room("hall", 0, 0);
    manager->CreateRooms(level.root.get());
    {
        Structs::RoomDescriptor defaults;
        defaults.words.fill(42);
        // A null stream means there are no records. That is not an error, and the room gets the
        // defaults.
        EXPECT_TRUE(manager->CreateRoomsDescriptors(static_cast<DataStream*>(nullptr), defaults, nullptr));
    }
    // The caller's defaults are gone; the room still reads the values it was given.
    Structs::RoomDescriptor const* d = manager->PickRoomByName("room_hall")->GetDescriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->words[0], 42);
    EXPECT_EQ(d->words[21], 42);
}

// Copies the three planes the portal code narrows. Camera planes 1, 2 and 3 become 0, 1 and 2, so
// index 0 is the near plane and 1 and 2 are the sides that a portal may replace.
SPortalViewFrustum CameraFrustum(CustomSceneManager& manager)
{
    auto const& planes = manager.getActiveCamera()->getViewFrustum().Planes;
    SPortalViewFrustum f;
    f.planes = {planes[1], planes[2], planes[3]};
    return f;
}

// Signed distance of a point from a plane: zero or less is inside the view, more than zero is
// outside.
float Side(lumora::core::plane3df const& plane, vector3df const& p)
{
    return plane.Normal.dotProduct(p) + plane.D;
}

TEST_F(Rooms, APortalNarrowsTheViewToItsEdgesAndHidesWhatIsBesideOrBehindIt)
{
    Builder level{*manager};
    level.Room("a", 0, 0);
    level.Room("b", 1, 0);
    level.Portal("a", "b", 0, 0, 1, 0);
    manager->CreateRooms(level.root.get());
    manager->CreatePortals(level.root.get());
    ScenePortal const* ab = PortalTo(manager->PickRoomByName("room_a"), manager->PickRoomByName("room_b"));
    ScenePortal const* ba = ab->GetLinkedPortal();

    // Looking through the opening: the side planes now pass through its two edges.
    Camera(*manager, vector3df(-300, 100, 0), vector3df(3000, 100, 0));
    SPortalViewFrustum f = CameraFrustum(*manager);
    ASSERT_TRUE(ab->IntersectViewFrustum(f));
    // Every corner must be on the inner side of both new planes, with a small tolerance because
    // the planes pass through the corners.
    for (int k : {1, 2}) {
        for (auto const& c : ab->GetCorners())
            EXPECT_LE(Side(f.planes[static_cast<std::size_t>(k)], c), 1e-2f);
    }
    // One of the two distances must be zero for the edge at z = 200. The product checks this
    // without deciding which plane is left and which is right.
    EXPECT_NEAR(Side(f.planes[1], vector3df(500, 0, 200)) * Side(f.planes[2], vector3df(500, 0, 200)), 0.0f, 1e-2f);
    // From x = -300 the opening, 800 away and 200 to each side, spreads by a quarter of the
    // distance. At x = 1500 the wedge is therefore 450 wide on each side, so z = 500 is outside
    // and z = 100 inside.
    EXPECT_GT(std::max(Side(f.planes[1], vector3df(1500, 100, 500)), Side(f.planes[2], vector3df(1500, 100, 500))), 0.0f)
        << "beside the opening's wedge";
    EXPECT_LE(std::max(Side(f.planes[1], vector3df(1500, 100, 100)), Side(f.planes[2], vector3df(1500, 100, 100))), 0.0f);
    EXPECT_EQ(f.planes[0], CameraFrustum(*manager).planes[0]) << "the near plane stays";

    // From the room it leads into, the portal's back is never seen.
    Camera(*manager, vector3df(1300, 100, 0), vector3df(-3000, 100, 0));
    f = CameraFrustum(*manager);
    EXPECT_FALSE(ab->IntersectViewFrustum(f));
    EXPECT_TRUE(ba->IntersectViewFrustum(f));

    // Looking away: only a camera inside the padded box of the pair still sees through.
    Camera(*manager, vector3df(-300, 100, 0), vector3df(-3000, 100, 0));
    f = CameraFrustum(*manager);
    EXPECT_FALSE(ab->IntersectViewFrustum(f));
    // x = 450 is inside the box, which starts at 425. The view has to pass through unchanged,
    // because the opening may surround the eye and its edges give no usable planes.
    Camera(*manager, vector3df(450, 100, 0), vector3df(-3000, 100, 0));
    SPortalViewFrustum const before = CameraFrustum(*manager);
    f = before;
    EXPECT_TRUE(ab->IntersectViewFrustum(f));
    EXPECT_EQ(f.planes[1], before.planes[1]);

    // A portal spanning the whole view leaves it as it was.
    Camera(*manager, vector3df(350, 100, 0), vector3df(3000, 100, 0));
    f = CameraFrustum(*manager);
    SPortalViewFrustum const wide = f;
    EXPECT_TRUE(ab->IntersectViewFrustum(f));
    EXPECT_EQ(f.planes[1], wide.planes[1]);
    EXPECT_EQ(f.planes[2], wide.planes[2]);
}

// Someone walking through the camera: a point a hair in front of the eye, off to one side,
// projects past any pixel position; it is on the screen's plane far off that side, not a
// position the conversion to pixels overflows.
TEST_F(Rooms, APointJustInFrontOfTheEyeProjectsFarOffTheScreen)
{
    manager->SetAlternativeScreenSize(1024, 600);
    auto camera = Camera(*manager, vector3df(0, 0, 0), vector3df(0, 0, 100));
    camera->setAspectRatio(1024.0f / 600.0f);
    // The projection has to be recomputed after the aspect ratio changes, before any point is
    // projected.
    camera->recalculateMatrices();
    // Each off the screen on the side the same direction farther off lies on.
    for (vector3df const& near : {vector3df(100, 50, 1e-5f), vector3df(-100, -50, 1e-5f), vector3df(3e4f, -3e4f, 1e-6f)}) {
        lumora::core::vector2d<int> side, at;
        // A reference point with the same signs at a moderate depth: (100, 50) becomes (1, 0.5,
        // 5). It tells on which side of the centre, (512, 300), the near point has to land.
        ASSERT_TRUE(manager->GetScreenPosition(vector3df(near.X, near.Y, 500) * 0.01f, side, true));
        // In the last case x over depth is 3e4 / 1e-6 = 3e10, beyond the roughly 2.1e9 a 32-bit
        // int can hold, so the value must be limited before it is converted.
        ASSERT_TRUE(manager->GetScreenPosition(near, at, true)) << near.X;
        EXPECT_TRUE(side.X > 512 ? at.X > 1024 : at.X < 0) << near.X << ": " << at.X << " (farther off " << side.X << ")";
        EXPECT_TRUE(side.Y > 300 ? at.Y > 600 : at.Y < 0) << near.Y << ": " << at.Y << " (farther off " << side.Y << ")";
    }
}

TEST_F(Rooms, WorldPointsProjectToTheScreenAndPointsBehindTheCameraDoNot)
{
    manager->SetAlternativeScreenSize(1024, 600);
    auto camera = Camera(*manager, vector3df(0, 0, 0), vector3df(0, 0, 100));
    camera->setAspectRatio(1024.0f / 600.0f);
    camera->recalculateMatrices();
    // The start value (7, 7) is no expected result, so a call that reports success without writing
    // is noticed.
    lumora::core::vector2d<int> at(7, 7);
    ASSERT_TRUE(manager->GetScreenPosition(vector3df(0, 0, 500), at, true));
    EXPECT_EQ(at, lumora::core::vector2d<int>(512, 300));
    ASSERT_TRUE(manager->GetScreenPosition(vector3df(0, 100, 500), at, true));
    EXPECT_LT(at.Y, 300) << "up is towards the top row";
    // This overload returns the position as floats. It may differ from the integer one by the
    // rounding, hence the tolerance of one pixel.
    lumora::core::vector2d<float> const exact = manager->GetScreenPosition(vector3df(37, 11, 500), true);
    ASSERT_TRUE(manager->GetScreenPosition(vector3df(37, 11, 500), at, true));
    EXPECT_NEAR(exact.X, static_cast<float>(at.X), 1.0f);
    EXPECT_NEAR(exact.Y, static_cast<float>(at.Y), 1.0f);
    at = {7, 7};
    EXPECT_FALSE(manager->GetScreenPosition(vector3df(0, 0, -500), at, true));
    EXPECT_EQ(at, lumora::core::vector2d<int>(7, 7)) << "left as it was";
    // With no bool to return, the float overload reports a point behind the camera as (-1, -1).
    EXPECT_EQ(manager->GetScreenPosition(vector3df(0, 0, -500), true), lumora::core::vector2d<float>(-1.0f, -1.0f));

    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> copy(
        new lumora::scene::CCameraSceneNode(-1, vector3df(9, 9, 9), vector3df(1, 1, 1), false));
    camera->setFOV(0.5f);
    // The destination is the first argument. The copy starts with another position and target, and
    // the source's field of view is changed just before, so all three values must really be
    // carried over.
    CustomSceneManager::CloneCamera(copy.get(), camera.get());
    EXPECT_EQ(copy->getTarget(), vector3df(0, 0, 100));
    EXPECT_EQ(copy->getPosition(), vector3df(0, 0, 0));
    EXPECT_FLOAT_EQ(copy->getFOV(), 0.5f);
}

TEST_F(Rooms, DebugPrimitivesQueueForOneFlush)
{
    lumora::video::SColor const green(0xFF00FF00);
    // Both queues are emptied first, so the counts below include nothing queued earlier.
    manager->FlushRenderDebug();
    manager->FlushRenderDebug2D();
    manager->RenderDebug(vector3df(10, 20, 30), green);
    manager->RenderDebug(lumora::core::aabbox3df(0, 0, 0, 1, 1, 1), green);
    manager->RenderDebug(CustomSceneManager::rect3df{vector3df(0, 5, 0), vector3df(10, 5, 10)}, green);
    manager->RenderDebug(lumora::core::rect<float>(1.7f, 2.2f, 30.9f, 40.5f), green);
    manager->RenderDebug(lumora::core::line2d<float>(0, 0, 5, 5), green);
    auto const& items = manager->GetDebugItems3D();
    // Five calls were made, but the point turns into two lines that cross at it, each 10 long.
    // With the box and the 3D rectangle that makes four; the 2D shapes go to the other queue.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].lineStart, vector3df(5, 20, 30));
    EXPECT_EQ(items[0].lineEnd, vector3df(15, 20, 30));
    EXPECT_EQ(items[1].lineStart, vector3df(10, 15, 30));
    EXPECT_EQ(items[1].lineEnd, vector3df(10, 25, 30));
    EXPECT_EQ(items[2].type, CustomSceneManager::SDebugListItem::k_box);
    EXPECT_EQ(items[3].type, CustomSceneManager::SDebugListItem::k_rect);
    ASSERT_EQ(manager->GetDebugItems2D().size(), 2u);
    // Screen rectangles keep their fractions; nothing is rounded to whole pixels when they are
    // queued.
    EXPECT_EQ(manager->GetDebugItems2D()[0].box.MaxEdge.Y, 40.5f);
    manager->FlushRenderDebug();
    EXPECT_TRUE(manager->GetDebugItems3D().empty());
    EXPECT_EQ(manager->GetDebugItems2D().size(), 2u) << "each queue has its own flush";
    manager->FlushRenderDebug2D();
    EXPECT_TRUE(manager->GetDebugItems2D().empty());
}

TEST_F(Rooms, DynamicNodesJoinTheirRoomsAndHighDetailOnesOnlyOnHighDetailDevices)
{
    for (bool highDetail : {false, true}) {
        SCOPED_TRACE(highDetail);
        DeviceProfile profile;
        profile.highDetail = highDetail;
        // The profile has to be in place before CreateRooms, which decides there whether the _HD
        // nodes stay visible.
        SceneSettings::Install(&profile);
        Builder level{*manager};
        ISceneNode* c = level.Room("c", 0, 0);
        auto hd = level.Box(c, "lamp_HD", vector3df(0, 0, 0), vector3df(1, 1, 1));
        manager->CreateRooms(level.root.get());
        EXPECT_EQ(hd->isVisible(), highDetail);
        boost::intrusive_ptr<ISceneNode> dynamicRoot = manager->addSceneNode("empty", nullptr);
        // The room's name is the last part, and the words between it and "dynamic" must not stop
        // the node from finding room c.
        auto swaying = level.Box(dynamicRoot.get(), "dynamic_HD_wind_c", vector3df(0, 0, 0), vector3df(1, 1, 1));
        auto door = level.Box(dynamicRoot.get(), "dynamic_c", vector3df(0, 0, 0), vector3df(1, 1, 1));
        // Two nodes that must join nothing: one names a room that does not exist, the other names
        // room c but does not start with "dynamic".
        level.Box(dynamicRoot.get(), "dynamic_nowhere", vector3df(0, 0, 0), vector3df(1, 1, 1));
        level.Box(dynamicRoot.get(), "prop_c", vector3df(0, 0, 0), vector3df(1, 1, 1));
        manager->CreateRoomsDynamic(dynamicRoot.get());
        // The order counts as well: nodes are expected in the order they were added under the
        // dynamic root.
        std::vector<ISceneNode*> want{swaying.get(), door.get()};
        if (!highDetail)
            want.erase(want.begin());
        EXPECT_EQ(manager->PickRoomByName("room_c")->GetDynamicNodes(), want);
        // The profile is a local of this loop, so it is withdrawn before it goes out of scope, and
        // no later test runs under it.
        SceneSettings::Install(nullptr);
        manager->clear();
    }
}

} // namespace
