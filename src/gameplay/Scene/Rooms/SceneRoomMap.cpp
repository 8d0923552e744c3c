/*
 * Turns world points into tiles and tiles into rooms, and builds, reads and writes the data behind
 * that. LoadFromRooms shoots a vertical ray per tile through ComputeTile, and RoomIndex::FindIndex
 * merges the resulting room lists so that many tiles share one. LoadFromFile parses into local
 * objects and installs them after the last check. PickRoomIndex then goes from point to tile, to
 * cell byte, to list, to the first floor below the point. Tile (i, j) is centred on the origin
 * plus i and j tile sizes, and the conversions both ways depend on that.
 */
#include "Scene/Rooms/SceneRoomMap.h"

#include "Core/Sys.h"
#include "Data/DataStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using lumora::core::vector3df;

namespace {

// The neighbour tiles tried when a point's own tile is empty.
constexpr std::array<std::array<int, 2>, 4> k_alternativeDIDJ = {{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

// Far points give tiles far outside any map instead of an undefined conversion.
int TruncateToInt(double v)
{
    // NaN is the one value unequal to itself. It would pass both range tests below and reach the
    // cast, which is undefined for it.
    if (!(v == v))
        return std::numeric_limits<int>::min();
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Adding half a size centres tile 0 on the origin. With size 100 and origin 0, p = 49 gives 99 /
// 100 = 0 and p = 50 gives 100 / 100 = 1.
int TileCoordinate(float p, float origin, int size)
{
    long long a = TruncateToInt(static_cast<double>(p) - static_cast<double>(origin) + static_cast<double>(size / 2));
    // Integer division rounds toward zero and would put -1 in tile 0. Moved down one size, p = -51
    // gives a = -1, then -101 / 100 = -1.
    if (a < 0)
        a -= size;
    long long const t = a / size;
    // With size 1 and a at the lowest int, t is one below the int range, so it is clamped before
    // narrowing.
    return static_cast<int>(std::clamp<long long>(t, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

bool SceneRoomMap::RoomIdListDoesContain(RoomIdList const& list, int roomIndex)
{
    return std::any_of(list.begin(), list.end(), [roomIndex](RoomId const& e) { return e.m_roomIndex == roomIndex; });
}

// The first entry for the same room decides: its height must match exactly.
bool SceneRoomMap::RoomIdListDoesContain(RoomIdList const& list, RoomId const& entry)
{
    for (RoomId const& e : list)
        if (e.m_roomIndex == entry.m_roomIndex)
            return e.m_y == entry.m_y;
    return false;
}

// True for an empty other list, whatever list holds.
bool SceneRoomMap::RoomIdListDoesContain(RoomIdList const& list, RoomIdList const& other)
{
    return std::all_of(other.begin(), other.end(), [&list](RoomId const& e) { return RoomIdListDoesContain(list, e); });
}

// Tries to make one list serve the tiles of both. Lists of equal length must name the same rooms
// in the same order, while their heights may differ; lists of different length fit when one holds
// all of the other's rooms at identical heights. So {(3,500)} grows to {(3,500),(1,0)}, but
// {(3,510)} is refused against it. A refusal leaves existing untouched. Tiles that already name
// existing see the merged list too.
bool SceneRoomMap::RoomIndex::MakeRoomListCompatible(RoomIdList& existing, RoomIdList const& candidate)
{
    if (existing.size() == candidate.size()) {
        for (std::size_t k = 0; k < existing.size(); ++k)
            if (existing[k].m_roomIndex != candidate[k].m_roomIndex)
                return false;
    } else if (RoomIdListDoesContain(existing, candidate)) {
    } else if (RoomIdListDoesContain(candidate, existing)) {
        for (RoomId const& c : candidate)
            if (!RoomIdListDoesContain(existing, c.m_roomIndex))
                existing.push_back(c);
    } else {
        return false;
    }
    // The lower height of a shared room wins: 500 and 480 become 480. A point just above the lower
    // floor then still counts as above it in PickRoomIndex.
    for (RoomId& e : existing) {
        for (RoomId const& c : candidate) {
            if (c.m_roomIndex == e.m_roomIndex) {
                e.m_y = std::min(e.m_y, c.m_y);
                break;
            }
        }
    }
    // Appended rooms and lowered heights can break the highest-first order that PickRoomIndex
    // relies on.
    std::stable_sort(existing.begin(), existing.end(), CompareRoomIdY);
    return true;
}

// Sorted first, because lists of equal length are compared place by place. The first compatible
// list takes the merge, so the numbering depends on the order in which tiles are visited.
int SceneRoomMap::RoomIndex::FindIndex(RoomIdList list)
{
    std::stable_sort(list.begin(), list.end(), CompareRoomIdY);
    for (std::size_t k = 0; k < m_lists.size(); ++k)
        if (MakeRoomListCompatible(m_lists[k], list))
            return static_cast<int>(k);
    // Tested after the merge attempts, so a full index still accepts lists that fit an existing
    // one.
    if (static_cast<int>(m_lists.size()) >= k_maxLists)
        return -1;
    m_lists.push_back(std::move(list));
    return static_cast<int>(m_lists.size()) - 1;
}

// The index exists from the start and Clear replaces it with a new one, so Export and GetRoomIndex
// can dereference it on an empty map.
SceneRoomMap::SceneRoomMap() : m_roomIndex(std::make_unique<RoomIndex>()) {}

SceneRoomMap::~SceneRoomMap() = default;

void SceneRoomMap::Clear()
{
    m_origin = vector3df(0.0f, 0.0f, 0.0f);
    m_tileSize = 0;
    m_width = 0;
    m_height = 0;
    m_grid.reset();
    m_roomIndex = std::make_unique<RoomIndex>();
}

// Reads, in order, the lists with their entries, six geometry ints and the grid. The order and
// widths must stay in step with Export.
bool SceneRoomMap::LoadFromFile(DataStream& in, int roomCount)
{
    Clear();
    auto index = std::make_unique<RoomIndex>();
    int const lists = in.ReadInt();
    if (in.Failed() || lists < 0 || lists > k_maxLists) {
        sys::println("room map: bad list count %d", lists);
        return false;
    }
    for (int l = 0; l < lists; ++l) {
        int const n = in.ReadByte();
        std::int64_t const left = in.Remaining();
        // An entry takes 8 bytes, so a count of 20 needs 160 bytes left. Testing this before the
        // reserve stops a damaged count early; a negative Remaining() skips the test.
        if (in.Failed() || n < 0 || (left >= 0 && std::int64_t{n} * 8 > left)) {
            sys::println("room map: list %d damaged", l);
            return false;
        }
        RoomIdList list;
        list.reserve(static_cast<std::size_t>(n));
        for (int e = 0; e < n; ++e) {
            RoomId id{};
            id.m_roomIndex = in.ReadInt();
            id.m_y = in.ReadInt();
            if (id.m_roomIndex < 0 || (roomCount >= 0 && id.m_roomIndex >= roomCount)) {
                sys::println("room map: list %d names room %d of %d", l, id.m_roomIndex, roomCount);
                return false;
            }
            list.push_back(id);
        }
        index->Append(std::move(list));
    }
    int const width = in.ReadInt();
    int const height = in.ReadInt();
    int const tileSize = in.ReadInt();
    int const ox = in.ReadInt();
    int const oy = in.ReadInt();
    int const oz = in.ReadInt();
    // A tile size of zero would divide by zero in every lookup.
    if (in.Failed() || width < 0 || height < 0 || tileSize <= 0) {
        sys::println("room map: bad geometry %d x %d, tile %d", width, height, tileSize);
        return false;
    }
    std::unique_ptr<HierarchicalGridNode_Quad> grid = HierarchicalGridNode_Quad::ReadQuad(in, 0);
    if (!grid || in.Failed()) {
        sys::println("room map: damaged grid");
        return false;
    }
    // Every cell must name an existing list that holds a room: a lookup takes a list's last entry.
    struct Check {
        RoomIndex const* index;
        bool ok;
    } check{index.get(), true};
    // The callback captures nothing, so the index and the verdict travel through check. It
    // compares the cell with the count first because GetIdList does not check its index.
    grid->ForEachCell(
        [](std::uint8_t cell, void* context) {
            auto* c = static_cast<Check*>(context);
            if (cell != HierarchicalGridNode::k_empty && (cell >= c->index->GetCount() || c->index->GetIdList(cell).empty()))
                c->ok = false;
        },
        &check);
    if (!check.ok) {
        sys::println("room map: a tile names a missing or empty list");
        return false;
    }
    // Members change here, past the last return false; until then the map stays as Clear left it.
    m_roomIndex = std::move(index);
    m_width = width;
    m_height = height;
    m_tileSize = tileSize;
    m_origin = vector3df(static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(oz));
    m_grid = std::move(grid);
    return true;
}

void SceneRoomMap::Export(DataStream& out) const
{
    out.WriteInt(m_roomIndex->GetCount());
    for (int l = 0; l < m_roomIndex->GetCount(); ++l) {
        RoomIdList const& list = m_roomIndex->GetIdList(l);
        out.WriteByte(static_cast<int>(list.size()));
        for (RoomId const& e : list) {
            out.WriteInt(e.m_roomIndex);
            out.WriteInt(e.m_y);
        }
    }
    out.WriteInt(m_width);
    out.WriteInt(m_height);
    out.WriteInt(m_tileSize);
    // The origin is stored in whole units, so 12.75 is written as 12.
    out.WriteInt(static_cast<int>(m_origin.X));
    out.WriteInt(static_cast<int>(m_origin.Y));
    out.WriteInt(static_cast<int>(m_origin.Z));
    if (m_grid) {
        m_grid->Export(out);
    } else {
        HierarchicalGridNode_Quad(0, 0).Export(out);
    }
}

void SceneRoomMap::WorldToTilePosition(vector3df const& p, int& i, int& j) const
{
    // Without a tile size there is nothing to divide by; GetCell and PickRoomIndex both treat -1
    // as outside the map.
    if (m_tileSize <= 0) {
        i = j = -1;
        return;
    }
    i = TileCoordinate(p.X, m_origin.X, m_tileSize);
    j = TileCoordinate(p.Z, m_origin.Z, m_tileSize);
}

// Gives the tile's centre at height 0. With origin 1000 and size 100, tile 3 is at 1300, and
// WorldToTilePosition maps 1250 up to just under 1350 back to 3. The product is taken in long long
// so that it cannot overflow an int.
vector3df SceneRoomMap::TileToWorldPosition(int i, int j) const
{
    return vector3df(m_origin.X + static_cast<float>(static_cast<long long>(i) * m_tileSize), 0.0f,
                     m_origin.Z + static_cast<float>(static_cast<long long>(j) * m_tileSize));
}

void SceneRoomMap::SnapBetweenTiles(vector3df& p, bool alongX) const
{
    int i = 0;
    int j = 0;
    WorldToTilePosition(p, i, j);
    vector3df const t = TileToWorldPosition(i, j);
    float const half = static_cast<float>(m_tileSize / 2);
    float& coordinate = alongX ? p.X : p.Z;
    float const centre = alongX ? t.X : t.Z;
    // With origin 0 and size 100, both 130 and 80 lie in tile 1, centred on 100: 130 moves to 150
    // and 80 to 50. A point exactly on the centre goes to the lower boundary.
    coordinate = centre < coordinate ? centre + half : centre - half;
}

std::uint8_t SceneRoomMap::GetCell(int i, int j) const
{
    // Tiles off the map read as empty, which lets the neighbour search step over an edge without
    // tests of its own.
    if (!m_grid || i < 0 || j < 0 || i >= m_width || j >= m_height)
        return HierarchicalGridNode::k_empty;
    return m_grid->Get(i, j);
}

int SceneRoomMap::PickRoomIndex(vector3df const& p, bool searchNeighbours) const
{
    if (!m_grid)
        return -1;
    int i = 0;
    int j = 0;
    WorldToTilePosition(p, i, j);
    // A point off the map gets -1 even when neighbours may be searched.
    if (i < 0 || i >= m_width || j < 0 || j >= m_height)
        return -1;
    std::uint8_t v = GetCell(i, j);
    if (v == HierarchicalGridNode::k_empty) {
        if (!searchNeighbours)
            return -1;
        struct Neighbour {
            int i;
            int j;
            long long d;
        };
        std::array<Neighbour, 4> near{};
        // Neighbours are tried by distance from p to their centres. With size 100 and origin 0, p
        // at X 230, Z 200 is in tile (2,2): tile (3,2) scores 4900, (2,1) and (2,3) 10900, (1,2)
        // 16900. The stable sort leaves ties in table order.
        for (std::size_t k = 0; k < k_alternativeDIDJ.size(); ++k) {
            int const ni = i + k_alternativeDIDJ[k][0];
            int const nj = j + k_alternativeDIDJ[k][1];
            vector3df const t = TileToWorldPosition(ni, nj);
            double const dx = static_cast<double>(t.X) - p.X;
            double const dz = static_cast<double>(t.Z) - p.Z;
            near[k] = {ni, nj, TruncateToInt(dx * dx + dz * dz)};
        }
        std::stable_sort(near.begin(), near.end(), [](Neighbour const& a, Neighbour const& b) { return a.d < b.d; });
        for (Neighbour const& n : near) {
            std::uint8_t const c = GetCell(n.i, n.j);
            if (c != HierarchicalGridNode::k_empty) {
                v = c;
                break;
            }
        }
        if (v == HierarchicalGridNode::k_empty)
            return -1;
    }
    // Loading checked that v names a list with at least one entry.
    RoomIdList const& list = m_roomIndex->GetIdList(v);
    // For {(3,500),(1,0)}, Y 600 gives room 3, while 200 and exactly 500 give room 1. A point
    // below all floors falls through to the last entry, again room 1.
    for (RoomId const& e : list)
        if (static_cast<float>(e.m_y) < p.Y)
            return e.m_roomIndex;
    return list.back().m_roomIndex;
}

// Shoots upward from lowY through the tile's centre, so a room's first hit is taken as its floor.
// TileToWorldPosition needs the origin and tile size set beforehand.
int SceneRoomMap::ComputeTile(int i, int j, float lowY, float highY, RoomGeometry const& rooms)
{
    vector3df start = TileToWorldPosition(i, j);
    start.Y = lowY;
    vector3df const dir(0.0f, highY - lowY, 0.0f);
    RoomIdList list;
    for (int r = 0; r < rooms.GetRoomCount(); ++r) {
        if (!rooms.IsOrdinaryRoom(r))
            continue;
        float distance = 0.0f;
        if (!rooms.CollideRay(r, start, dir, distance))
            continue;
        RoomId const candidate{r, TruncateToInt(static_cast<double>(lowY) + distance)};
        // Floors of 0 and 100 share a slot and the higher one stays; a third at 400 is 300 away
        // from 100 and gets its own. The subtraction is done in long long because heights may sit
        // at the int limits.
        auto same = std::find_if(list.begin(), list.end(), [&candidate](RoomId const& e) {
            return e.m_roomIndex != candidate.m_roomIndex &&
                   std::llabs(static_cast<long long>(e.m_y) - candidate.m_y) < k_floorSlotHeight;
        });
        if (same == list.end())
            list.push_back(candidate);
        else if (candidate.m_y > same->m_y)
            *same = candidate;
    }
    if (list.empty())
        return HierarchicalGridNode::k_empty;
    int const index = m_roomIndex->FindIndex(std::move(list));
    if (index < 0) {
        // A 256th list would read as an empty tile or as another list: say so and leave it empty.
        sys::println("room map: tile %d,%d needs more than %d room lists; left empty", i, j, k_maxLists);
        return HierarchicalGridNode::k_empty;
    }
    // At most 254, so it fits the byte cell and cannot be taken for the empty mark.
    return index;
}

void SceneRoomMap::LoadFromRooms(int tileSize, lumora::core::aabbox3df const& levelBox, RoomGeometry const& rooms)
{
    Clear();
    if (tileSize <= 0)
        return;
    // Set before the loop, because ComputeTile places its rays by them.
    m_tileSize = tileSize;
    m_origin = levelBox.MinEdge;
    // A partial tile at the far edge is dropped: 1050 units at size 100 give 10 tiles. An inverted
    // box gives none.
    m_width = std::max(0, TruncateToInt((static_cast<double>(levelBox.MaxEdge.X) - levelBox.MinEdge.X) / tileSize));
    m_height = std::max(0, TruncateToInt((static_cast<double>(levelBox.MaxEdge.Z) - levelBox.MinEdge.Z) / tileSize));
    // The extra half unit lets the ray cross floors that lie exactly on the box's bottom or top
    // face.
    float const low = levelBox.MinEdge.Y - 0.5f;
    float const high = levelBox.MaxEdge.Y + 0.5f;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (int j = 0; j < m_height; ++j)
        for (int i = 0; i < m_width; ++i)
            cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(ComputeTile(i, j, low, high, rooms));
    // An empty level still gets a root, so the map counts as loaded.
    m_grid = cells.empty() ? std::make_unique<HierarchicalGridNode_Quad>(0, 0)
                           : HierarchicalGridNode_Quad::CreateQuad(cells.data(), m_width, m_width, m_height);
}
