// The room map: tiles of points, floors stacked over a tile, neighbour search, the "_room"
// layout written by the level tool and by the map itself, damaged files refused, and the
// builder's floor slots, shared lists and quad-tree blocks.
#include "Scene/Rooms/SceneRoomMap.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"

#include "vntools/RoomFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using lumora::core::vector3df;
namespace gd = vntools::gamedata;

namespace {

// Reads a map from bytes in memory. The string is taken by value, so the stream has a writable
// buffer of its own that lives until LoadFromFile returns. With roomCount 3 the three-room file
// loads, and with 2 it is refused because a list names room 2.
bool Load(SceneRoomMap& map, std::string bytes, int roomCount = -1)
{
    BufferStream stream(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(stream, DataStream::kLittleEndian);
    return map.LoadFromFile(in, roomCount);
}

std::string Exported(SceneRoomMap const& map)
{
    BufferStream stream;
    stream.Open(2, 0, nullptr);
    DataStream out(stream, DataStream::kLittleEndian);
    map.Export(out);
    // GetPtr() stands at the write position, so stepping back by Tell() gives the start of the
    // buffer. The explicit length keeps zero bytes inside the string.
    return std::string(reinterpret_cast<char const*>(stream.GetPtr()) - stream.Tell(), static_cast<std::size_t>(stream.Tell()));
}

// Three rooms: room 1 stacked 300 over room 0 on the left, room 2 alone on the right.
gd::RoomMapFile Stacked()
{
    gd::RoomMapFile f;
    // The position of a list is the number a cell stores, and each entry is {room, floor height}
    // with the highest floor first.
    f.lists = {{{1, 300}, {0, 0}}, {{0, 0}}, {{2, 0}}};
    f.width = 4;
    f.height = 3;
    f.tileSize = 100;
    // Rows of four cells, z growing with each row: 0 0 1 255, then 1 1 2 2, then 255 255 2 2. The
    // value 255 marks a tile without any list.
    f.cells = {0, 0, 1, 255, 1, 1, 2, 2, 255, 255, 2, 2};
    return f;
}

TEST(RoomMapTiles, PointsTruncateTowardTheTileWhoseCentreIsNearest)
{
    gd::RoomMapFile f = Stacked();
    f.width = 1000;
    SceneRoomMap map;
    ASSERT_TRUE(Load(map, gd::RoomMapBytes(f)));
    struct Case {
        float x;
        // Tile i is centred on i * 100, so 49 stays in tile 0 and 50 moves to tile 1. Below zero
        // the halves go the other way: -150 lies between tiles -2 and -1 and gets -2.
        int i;
    } const cases[] = {{-40.0f, 0}, {-60.0f, -1}, {-150.0f, -2}, {0.0f, 0}, {49.0f, 0}, {50.0f, 1}, {149.9f, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.x);
        int i = 99;
        int j = 99;
        map.WorldToTilePosition(vector3df(c.x, 0.0f, c.x), i, j);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.i);
    }
    EXPECT_EQ(map.TileToWorldPosition(2, -1), vector3df(200.0f, 0.0f, -100.0f));
}

TEST(RoomMapTiles, SnappingGoesToTheBoundaryOnThePointsSideOfItsTileCentre)
{
    SceneRoomMap map;
    ASSERT_TRUE(Load(map, gd::RoomMapBytes(Stacked())));
    struct Case {
        float in;
        // 120 and 80 both lie in tile 1, centred on 100: the first goes up to 150, the second down
        // to 50. A point exactly on the centre takes the lower boundary.
        float out;
    } const cases[] = {{120.0f, 150.0f}, {80.0f, 50.0f}, {100.0f, 50.0f}, {-30.0f, -50.0f}};
    for (Case const& c : cases) {
        vector3df p(c.in, 7.0f, c.in);
        map.SnapBetweenTilesX(p);
        // The X snap must leave Z alone, which is checked before the same point is snapped along
        // Z.
        EXPECT_FLOAT_EQ(p.X, c.out);
        EXPECT_FLOAT_EQ(p.Z, c.in);
        map.SnapBetweenTilesZ(p);
        EXPECT_FLOAT_EQ(p.Z, c.out);
    }
}

TEST(RoomMapLookup, APointGetsTheHighestFloorStrictlyBelowItOrTheLowestFloor)
{
    SceneRoomMap map;
    ASSERT_TRUE(Load(map, gd::RoomMapBytes(Stacked())));
    // At the origin the floors are 300 (room 1) and 0 (room 0). Height 350 gives room 1, but 300
    // is not strictly above its floor and gives room 0; -20 is under both and falls back to the
    // lowest. x = 280 is in empty tile 3, whose nearest filled neighbour is tile 2. Points off the
    // map, such as x = -60, give -1 even with the search on, and 1e30 must be turned away although
    // no int can hold its tile number.
    struct Case {
        float x, y, z;
        bool search;
        int room;
    } const cases[] = {
        {0, 350, 0, false, 1},     {0, 300, 0, false, 0},   {0, 100, 0, false, 0},   {0, -20, 0, false, 0},
        {200, 500, 0, false, 0},   {300, 0, 0, false, -1},  {280, 0, 0, true, 0},    {0, 0, 200, false, -1},
        {0, 0, 200, true, 0},      {-60, 0, 0, true, -1},   {400, 0, 0, true, -1},   {300, 1, 200, false, 2},
        {1e30f, 0, 0, true, -1},   {-1e30f, 0, 0, false, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << " search " << c.search);
        EXPECT_EQ(map.PickRoomIndex(vector3df(c.x, c.y, c.z), c.search), c.room);
    }
}

TEST(RoomMapLookup, NeighbourSearchTakesTheNearestNonEmptyNeighbourAndSkipsOnesOffTheMap)
{
    gd::RoomMapFile f;
    f.lists = {{{0, 0}}, {{1, 0}}};
    f.width = 3;
    f.height = 1;
    f.cells = {0, 255, 1};
    SceneRoomMap map;
    ASSERT_TRUE(Load(map, gd::RoomMapBytes(f)));
    // The point is in the empty middle tile, 90 from the centre of tile 0 and 110 from that of
    // tile 2. The next point mirrors it.
    EXPECT_EQ(map.PickRoomIndex(vector3df(90.0f, 0.0f, 0.0f), true), 0);
    EXPECT_EQ(map.PickRoomIndex(vector3df(110.0f, 0.0f, 0.0f), true), 1);
    // Tile (1, 0) has neighbours above and below it off the map: only the sides count.
    EXPECT_EQ(map.PickRoomIndex(vector3df(110.0f, 0.0f, 45.0f), true), 1);
}

TEST(RoomMapFile, TheToolsFileAndTheMapsOwnExportReadBackAlike)
{
    SceneRoomMap map;
    ASSERT_TRUE(Load(map, gd::RoomMapBytes(Stacked()), 3));
    EXPECT_EQ(map.GetWidth(), 4);
    EXPECT_EQ(map.GetHeight(), 3);
    EXPECT_EQ(map.GetTileSize(), 100);
    ASSERT_EQ(map.GetRoomIndex().GetCount(), 3);
    EXPECT_EQ(map.GetRoomIndex().GetIdList(0), (SceneRoomMap::RoomIdList{{1, 300}, {0, 0}}));
    SceneRoomMap again;
    ASSERT_TRUE(Load(again, Exported(map), 3));
    // The second export is compared with the first, not with the tool's bytes, so the map may lay
    // out its grid differently from the tool as long as its own output is stable.
    EXPECT_EQ(Exported(again), Exported(map));
    // The loops run one tile past each edge, so reads outside the map have to agree as well.
    for (int j = -1; j <= 3; ++j)
        for (int i = -1; i <= 4; ++i)
            EXPECT_EQ(again.GetCell(i, j), map.GetCell(i, j)) << i << "," << j;
    EXPECT_EQ(map.GetCell(3, 0), 255);
    EXPECT_EQ(map.GetCell(2, 1), 2);
}

TEST(RoomMapFile, ADamagedFileIsRefusedAndLeavesAnEmptyMap)
{
    std::string const good = gd::RoomMapBytes(Stacked());
    std::string listCount = good;
    listCount[0] = '\x00';
    listCount[1] = '\x01';  // 256 lists: more than a byte cell can name
    gd::RoomMapFile missingList = Stacked();
    // Cell 0 now names list 7, while the file holds lists 0 to 2.
    missingList.cells[0] = 7;
    gd::RoomMapFile emptyList = Stacked();
    emptyList.lists[1].clear();
    gd::RoomMapFile zeroTile = Stacked();
    zeroTile.tileSize = 0;
    std::string badKind = good;
    // Offset of the grid: 4 bytes of list count, then for each list one count byte and 8 bytes per
    // entry (two, one and one entries), then 24 more bytes, which makes 63. Changing Stacked()'s
    // lists means changing this sum.
    std::size_t const gridAt = 4 + (1 + 16) + (1 + 8) + (1 + 8) + 24;
    badKind[gridAt + 4] = '\x03';
    std::string negativeEntries = good;
    // Byte 4 is the entry count of the first list; 0xF0 is -16 when read as a signed byte.
    negativeEntries[4] = '\xF0';
    // A quad nesting deeper than any level would exhaust the stack.
    std::string deep = good.substr(0, gridAt);
    // Each round appends one five-byte node whose last byte announces another quad as its child.
    // The length argument is needed because the literal contains zero bytes.
    for (int k = 0; k < 10000; ++k)
        deep += std::string("\x01\x00\x01\x00\x02", 5);
    struct Case {
        char const* what;
        std::string bytes;
        int roomCount;
    } const cases[] = {
        {"truncated", good.substr(0, good.size() - 3), -1},
        {"no grid", good.substr(0, gridAt), -1},
        {"empty", "", -1},
        {"list count", listCount, -1},
        {"missing list", gd::RoomMapBytes(missingList), -1},
        {"empty list", gd::RoomMapBytes(emptyList), -1},
        {"zero tile size", gd::RoomMapBytes(zeroTile), -1},
        {"child kind", badKind, -1},
        {"negative entries", negativeEntries, -1},
        {"room out of range", good, 2},
        {"deep", deep, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        SceneRoomMap map;
        EXPECT_FALSE(Load(map, c.bytes, c.roomCount));
        EXPECT_FALSE(map.IsLoaded());
        // A lookup after a refused load must still answer, with no room, and not touch a half-read
        // grid.
        EXPECT_EQ(map.PickRoomIndex(vector3df(0.0f, 0.0f, 0.0f), true), -1);
    }
}

// Rooms as horizontal slabs: a vertical ray meets room r's floor at floors[r] inside its X range.
struct Slabs : SceneRoomMap::RoomGeometry {
    struct Slab {
        float minX, maxX, y;
        bool ordinary = true;
    };
    std::vector<Slab> slabs;
    int GetRoomCount() const override { return static_cast<int>(slabs.size()); }
    bool IsOrdinaryRoom(int r) const override { return slabs[static_cast<std::size_t>(r)].ordinary; }
    // The ray runs upwards from start, and dir carries its full length, not a unit direction. Only
    // X limits a slab, Z is ignored, and distance is left unwritten on a miss.
    bool CollideRay(int r, vector3df const& start, vector3df const& dir, float& distance) const override
    {
        Slab const& s = slabs[static_cast<std::size_t>(r)];
        if (start.X < s.minX || start.X > s.maxX || s.y < start.Y || s.y > start.Y + dir.Y)
            return false;
        distance = s.y - start.Y;
        return true;
    }
};

TEST(RoomMapBuilder, FloorsOfDifferentRoomsCloserThanAFloorSlotKeepOnlyTheHigher)
{
    struct Case {
        float upper;
        SceneRoomMap::RoomIdList list;
    } const cases[] = {
        {200.0f, {{1, 200}}},
        {300.0f, {{1, 300}, {0, 0}}},
        {-200.0f, {{0, 0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.upper);
        Slabs rooms;
        // The third slab is not an ordinary room, so its floor at 100 appears in no expected list.
        // Of the other two, floors 200 apart collapse into the higher one, while floors 300 apart
        // are both kept.
        rooms.slabs = {{-1000, 1000, 0.0f}, {-1000, 1000, c.upper}, {-1000, 1000, 100.0f, false}};
        SceneRoomMap map;
        int const cell = map.ComputeTile(0, 0, -500.5f, 500.5f, rooms);
        ASSERT_EQ(cell, 0);
        EXPECT_EQ(map.GetRoomIndex().GetIdList(0), c.list);
    }
}

TEST(RoomMapBuilder, CompatibleListsAreSharedAndKeepTheLowestFloor)
{
    using List = SceneRoomMap::RoomIdList;
    SceneRoomMap::RoomIndex index;
    EXPECT_EQ(index.FindIndex(List{{1, 0}, {0, 100}}), 0);
    // The same two rooms in another order match list 0. Room 0 takes the lower of its heights, 80
    // instead of 100, and the entries end up sorted from the highest floor down.
    EXPECT_EQ(index.FindIndex(List{{0, 80}, {1, 0}}), 0);
    EXPECT_EQ(index.GetIdList(0), (List{{0, 80}, {1, 0}}));
    SceneRoomMap::RoomIndex grow;
    EXPECT_EQ(grow.FindIndex(List{{0, 100}}), 0);
    EXPECT_EQ(grow.FindIndex(List{{0, 100}, {1, 0}}), 0);
    EXPECT_EQ(grow.GetIdList(0), (List{{0, 100}, {1, 0}}));
    EXPECT_EQ(grow.FindIndex(List{{2, 0}}), 1);
    // A candidate holding every entry of a list grows that list.
    EXPECT_EQ(grow.FindIndex(List{{1, 0}, {0, 100}, {2, 5}}), 0);
    EXPECT_EQ(grow.GetIdList(0), (List{{0, 100}, {2, 5}, {1, 0}}));
    // Neither this candidate nor list 0 holds all the other's rooms: room 3 is new and room 0 is
    // absent. One shared room is not enough, so a new list starts.
    EXPECT_EQ(grow.FindIndex(List{{3, 0}, {1, 0}}), 2);
}

TEST(RoomMapBuilder, ThereIsNeverA256thListItsTileStaysEmpty)
{
    Slabs rooms;
    // Each slab covers the centre of one tile only, so every tile asks for a list of its own.
    // Numbers 0 to 254 are usable because 255 means an empty cell; tile 255 is the first to go
    // without.
    for (int r = 0; r < 300; ++r)
        rooms.slabs.push_back({r * 100.0f - 50.0f, r * 100.0f + 49.0f, 0.0f});
    SceneRoomMap map;
    map.LoadFromRooms(100, lumora::core::aabbox3df(0, -10, 0, 30000, 10, 100), rooms);
    EXPECT_EQ(map.GetRoomIndex().GetCount(), 255);
    EXPECT_EQ(map.PickRoomIndex(vector3df(25400.0f, 20.0f, 0.0f), false), 254);
    EXPECT_EQ(map.PickRoomIndex(vector3df(25500.0f, 20.0f, 0.0f), false), -1);
}

TEST(RoomMapBuilder, ABlockIsStoredFlatWithFewerThan72EmptyCells)
{
    for (int empty : {71, 72}) {
        std::vector<std::uint8_t> cells(120, 0);  // a 10 x 10 block in rows of 12
        // Fills the block row by row and skips the two spare columns: 71 cells are seven full rows
        // and one cell of the eighth.
        for (int k = 0; k < empty; ++k)
            cells[static_cast<std::size_t>((k / 10) * 12 + k % 10)] = 255;
        auto node = HierarchicalGridNode_Quad::CreateNode(cells.data(), 12, 10, 10);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetType(), empty < 72 ? HierarchicalGridNode::k_grid : HierarchicalGridNode::k_quad) << empty;
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(node->Get(i, j), cells[static_cast<std::size_t>(j * 12 + i)]);
    }
    std::vector<std::uint8_t> none(16, 255);
    // A block with no filled cell gets no node at all, so null stands for empty.
    EXPECT_EQ(HierarchicalGridNode_Quad::CreateNode(none.data(), 4, 4, 4), nullptr);
}

TEST(RoomMapBuilder, AMapBuiltFromRoomsAnswersLikeTheRoomsAndSurvivesItsFile)
{
    Slabs rooms;
    rooms.slabs = {{-10, 390, 0.0f}, {-10, 190, 400.0f}, {410, 990, 0.0f}};
    SceneRoomMap map;
    map.LoadFromRooms(100, lumora::core::aabbox3df(0, -10, 0, 1000, 500, 300), rooms);
    EXPECT_EQ(map.GetWidth(), 10);
    EXPECT_EQ(map.GetHeight(), 3);
    SceneRoomMap read;
    ASSERT_TRUE(Load(read, Exported(map), 3));
    for (float x = 0.0f; x < 1000.0f; x += 37.0f) {
        // The heights lie below all floors, between the two stacked floors, and above both.
        for (float y : {-5.0f, 10.0f, 450.0f}) {
            vector3df const p(x, y, 120.0f);
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(read.PickRoomIndex(p, false), map.PickRoomIndex(p, false));
        }
    }
    EXPECT_EQ(map.PickRoomIndex(vector3df(100.0f, 450.0f, 100.0f), false), 1);
    EXPECT_EQ(map.PickRoomIndex(vector3df(100.0f, 10.0f, 100.0f), false), 0);
    // Room 0's tiles share the list of the stacked tiles, which holds every entry of theirs.
    EXPECT_EQ(map.PickRoomIndex(vector3df(300.0f, 450.0f, 100.0f), false), 1);
    EXPECT_EQ(map.GetRoomIndex().GetCount(), 2);
    EXPECT_EQ(map.PickRoomIndex(vector3df(500.0f, 10.0f, 100.0f), false), 2);
    // Tile 4 is centred on 400, in the gap between room 0's end at 390 and room 2's start at 410.
    EXPECT_EQ(map.PickRoomIndex(vector3df(400.0f, 10.0f, 100.0f), false), -1);
}

} // namespace
