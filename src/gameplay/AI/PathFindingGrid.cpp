/*
 * Stores one floor as a row-major array of 32-bit tile words and answers walking questions on it.
 * A word packs walkability, jumpability, a connection, a height above the grid's base, a cost and
 * a count of obstructions. Tiles come from a level stream, from blank construction or from probing
 * a floor's collision; a grid is marked valid only once its tile array is in place, and rejected
 * input leaves it without tiles. The setters change one field of a word in place, while WalkTiles
 * reads through GetTile, which answers for an obstructed tile with the shared scratch word.
 */
#include "AI/PathFindingGrid.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "World/LevelData/LevelDataReader.h"

#include "lumora/video/image/SColor.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Raised once per object: the delegating constructors leave it to the one they call, and a grid
// whose input was rejected still counts, since its destructor lowers it again.
int s_liveGrids = 0;

// A plain cast of a float outside the int range is undefined behaviour, so the conversions here go
// through the saturating one.
int Trunc(float v)
{
    return vnf::SaturateCast<int>(v);
}

// Builds from the physical map's floors go through the same probe as any other floor.
class PhysicalFloorProbe : public PathFindingFloor {
public:
    explicit PhysicalFloorProbe(PhysicalMap::Floor const& floor) : m_floor(floor) {}
    lumora::core::aabbox3df GetBox() const override { return m_floor.GetBox(); }
    bool Collide(lumora::core::vector3df const& probe, float& distance, bool previousHit) const override
    {
        return m_floor.Collide(probe, distance, m_triangle, previousHit);
    }

private:
    PhysicalMap::Floor const& m_floor;
    // Mutable because Collide is const while the floor's test takes the triangle as an argument.
    // It lives as long as the probe, so consecutive calls hand over the same one along with
    // previousHit.
    mutable lumora::core::triangle3df m_triangle{};
};

} // namespace

// Takes the connection as the raw field value, unlike SetTileConnection, which adds one to a grid
// index. Connection and height are masked after the shift, so a height of -1 fills its 12 bits
// with ones and does not spill into other fields; cost needs no mask because it is clamped first.
std::uint32_t PathFindingGrid::MakeTile(bool walkable, int height, int cost, bool jumpable, int connection)
{
    std::uint32_t tile = walkable ? k_walkable : 0u;
    if (jumpable)
        tile |= k_jumpable;
    tile |= (static_cast<std::uint32_t>(connection) << k_connectionShift) & k_connectionMask;
    height = std::clamp(height, -2048, k_maxHeight);
    tile |= (static_cast<std::uint32_t>(height) << k_heightShift) & k_heightMask;
    cost = std::clamp(cost, 0, k_maxCost);
    tile |= static_cast<std::uint32_t>(cost) << k_costShift;
    return tile;
}

PathFindingGrid::PathFindingGrid(DataStream& stream)
{
    ++s_liveGrids;
    LevelDataReader in(stream);
    Read(in);
}

PathFindingGrid::PathFindingGrid(LevelDataReader& in)
{
    ++s_liveGrids;
    Read(in);
}

PathFindingGrid::PathFindingGrid(int tileSize) : PathFindingGrid(1, 1, tileSize, 0.0f, 0.0f, 0.0f) {}

PathFindingGrid::PathFindingGrid(int columns, int rows, int tileSize, float originX, float baseY, float originZ)
{
    ++s_liveGrids;
    if (columns <= 0 || rows <= 0 || tileSize <= 0)
        return;
    m_columns = columns;
    m_rows = rows;
    SetTileSize(tileSize);
    m_originX = originX;
    m_baseY = baseY;
    m_originZ = originZ;
    m_tiles.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0u);
    m_valid = true;
}

PathFindingGrid::PathFindingGrid(PathFindingFloor const& floor, int tileSize)
{
    ++s_liveGrids;
    if (tileSize <= 0)
        return;
    lumora::core::aabbox3df const box = floor.GetBox();
    int const ts = tileSize;
    SetTileSize(ts);
    // Column 0 is centred one tile before the one the division finds. With ts 50 and a minimum of
    // 120 the centre is 25 + 100 - 50 = 75. For -120 the division truncates toward zero to -2,
    // giving -125, and that tile spans -150 to -100, so the extra tile is what covers a negative
    // minimum. The 64-bit terms keep a saturated coordinate from overflowing.
    m_originX = static_cast<float>(std::int64_t{ts / 2} + std::int64_t{ts} * (Trunc(box.MinEdge.X) / ts) - ts);
    m_originZ = static_cast<float>(std::int64_t{ts / 2} + std::int64_t{ts} * (Trunc(box.MinEdge.Z) / ts) - ts);
    // The base lies below the box's lowest point because SetTileHeight ignores any height under
    // it.
    m_baseY = static_cast<float>(Trunc(box.MinEdge.Y) - 2);
    int const columns = Trunc((box.MaxEdge.X - box.MinEdge.X) / static_cast<float>(ts)) + 2;
    int const rows = Trunc((box.MaxEdge.Z - box.MinEdge.Z) / static_cast<float>(ts)) + 2;
    // A floor larger than any level (or an inverted box) builds nothing.
    if (columns <= 0 || rows <= 0 || std::int64_t{columns} * rows > (std::int64_t{1} << 24))
        return;
    m_columns = columns;
    m_rows = rows;
    m_tiles.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0u);
    m_valid = true;
    ComputeGrid(floor);
}

PathFindingGrid::PathFindingGrid(PhysicalMap::Floor const& floor, int tileSize)
    : PathFindingGrid(PhysicalFloorProbe(floor), tileSize)
{
}

void PathFindingGrid::Read(LevelDataReader& in)
{
    // The first value is read and dropped; without this read every later field would be taken one
    // place too early.
    in.Int();
    int const columns = in.Int();
    int const rows = in.Int();
    int const tileSize = in.Int();
    int const originX = in.Int();
    int const baseY = in.Int();
    int const originZ = in.Int();
    if (in.Failed() || columns <= 0 || rows <= 0 || tileSize <= 0)
        return;
    std::int64_t const tiles = std::int64_t{columns} * rows;
    std::int64_t const remaining = in.Remaining();
    // Divided, not multiplied: two large counts would overflow the product's bytes.
    if (remaining < 0 || tiles > remaining / 4)
        return;
    if (!in.IntsAsList(m_tiles, static_cast<int>(tiles))) {
        m_tiles.clear();
        return;
    }
    // The members are set only after the tile words have been read, so a failed read cannot leave
    // dimensions that promise tiles the array lacks.
    m_columns = columns;
    m_rows = rows;
    SetTileSize(tileSize);
    m_originX = static_cast<float>(originX);
    m_baseY = static_cast<float>(baseY);
    m_originZ = static_cast<float>(originZ);
    m_valid = true;
}

PathFindingGrid::~PathFindingGrid()
{
    --s_liveGrids;
}

int PathFindingGrid::LiveCount()
{
    return s_liveGrids;
}

void PathFindingGrid::TileToWorldPosition(int col, int row, float& x, float& z) const
{
    // In floats: a file's tile size times a column can pass the int range.
    x = m_originX + static_cast<float>(col) * static_cast<float>(m_tileSize);
    z = m_originZ + static_cast<float>(row) * static_cast<float>(m_tileSize);
}

void PathFindingGrid::TileToVisualPosition(int col, int row, float& x, float& y, float& z) const
{
    TileToWorldPosition(col, row, x, z);
    y = m_baseY + static_cast<float>(Height(Tile(col, row)));
}

void PathFindingGrid::GetTileRect(int col, int row, float& x0, float& z0, float& x1, float& z1) const
{
    float cx = 0;
    float cz = 0;
    TileToWorldPosition(col, row, cx, cz);
    x0 = cx - static_cast<float>(m_tileSize / 2);
    z0 = cz - static_cast<float>(m_tileSize / 2);
    // Measured from x0 rather than the centre, so that odd sizes leave no gap: a size of 25 runs
    // from 12 before the centre to 13 after it.
    x1 = x0 + static_cast<float>(m_tileSize);
    z1 = z0 + static_cast<float>(m_tileSize);
}

// The tile's centre is carried through world space, so the two grids may differ in origin and tile
// size. col and row are both input and output.
void PathFindingGrid::ConvertTo(PathFindingGrid const& other, int& col, int& row) const
{
    float x = 0;
    float z = 0;
    TileToWorldPosition(col, row, x, z);
    other.WorldToTilePosition(x, z, col, row);
}

void PathFindingGrid::ConvertFrom(PathFindingGrid const& other, int& col, int& row) const
{
    other.ConvertTo(*this, col, row);
}

// Returns a reference for writing. Outside the grid that is the scratch word, with its obstruction
// count and the k_scratchNever bits cleared first; a write there changes no tile, but the word is
// shared, so what is written stays in it for later users.
std::uint32_t& PathFindingGrid::GetRealTile(int col, int row)
{
    if (!InBounds(col, row)) {
        m_scratch &= ~(k_obstructionMask | k_scratchNever);
        return m_scratch;
    }
    return m_tiles[Index(col, row)];
}

void PathFindingGrid::SetTileJumpable(int col, int row, bool jumpable)
{
    std::uint32_t& tile = m_tiles[Index(col, row)];
    tile = jumpable ? (tile | k_jumpable) : (tile & ~k_jumpable);
}

void PathFindingGrid::SetTileConnection(int col, int row, int gridIndex)
{
    std::uint32_t& tile = m_tiles[Index(col, row)];
    // The index is stored plus one, so zero can mean no connection: grid 0 is stored as 1, and an
    // index of -1 gives the same field as ClearTileConnection.
    tile = (tile & ~k_connectionMask) | ((static_cast<std::uint32_t>(gridIndex + 1) << k_connectionShift) & k_connectionMask);
}

void PathFindingGrid::ClearTileConnection(int col, int row)
{
    m_tiles[Index(col, row)] &= ~k_connectionMask;
}

namespace {

// Four tile words side by side; a comparison gives all ones or zero in each.
using Lanes = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(std::int32_t);

Lanes Splat(std::uint32_t v)
{
    auto const s = static_cast<std::int32_t>(v);
    return Lanes{s, s, s, s};
}

// The first n (at most four) words, the lanes past them zero.
Lanes LoadLanes(std::uint32_t const* words, std::size_t n)
{
    Lanes v = {};
    // Copying by bytes puts no alignment demand on the tile array and reads no word past n; with n
    // zero it leaves the lanes at zero.
    std::memcpy(&v, words, n * sizeof(std::uint32_t));
    return v;
}

void StoreLanes(std::uint32_t* words, Lanes v, std::size_t n)
{
    std::memcpy(words, &v, n * sizeof(std::uint32_t));
}

} // namespace

// Drops the connection of tiles still marked unresolved. Tiles that are not obstructed are judged
// by their own field, obstructed ones by the scratch word's.
void PathFindingGrid::ClearUnresolvedConnections()
{
    if (m_rows <= 0 || m_columns <= 0)
        return;
    std::size_t const count = Index(0, m_rows);
    // An obstructed tile answers through the scratch word, as GetTile gives it: with the
    // scratch's connection, which this walk leaves alone.
    std::uint32_t const unresolved = k_connectionUnresolved << k_connectionShift;
    std::uint32_t const scratchClears = (m_scratch & k_connectionMask) == unresolved ? k_connectionMask : 0u;
    std::uint32_t* const tiles = m_tiles.data();
    // Most grids have no word to change: a pass that only reads finds out, and the words are
    // written only when one changes. Both passes take four words at a time in a vector (an -O2
    // build does not make one of a plain loop); the last few go through a block padded with
    // zero words, which are neither obstructed nor asking.
    Lanes const connection = Splat(k_connectionMask), obstruction = Splat(k_obstructionMask);
    Lanes const unresolvedLanes = Splat(unresolved), scratchLanes = Splat(scratchClears), none = {};
    // Ten tiles, for example, give whole 8 and rest 2; a multiple of four gives rest 0, and the
    // final load and store then move no bytes.
    std::size_t const whole = count - count % kLanes;
    std::size_t const rest = count - whole;
    Lanes obstructedLanes = {}, unresolvedSeen = {};
    auto const look = [&](Lanes tile) {
        // Or-ing all the words together is enough, since the only question later asked of the
        // result is whether some tile had an obstruction bit.
        obstructedLanes |= tile;
        unresolvedSeen |= (tile & connection) == unresolvedLanes;
    };
    for (std::size_t i = 0; i < whole; i += kLanes)
        look(LoadLanes(tiles + i, kLanes));
    look(LoadLanes(tiles + whole, rest));
    std::uint32_t obstructed = 0;
    bool anyUnresolved = false;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        obstructed |= static_cast<std::uint32_t>(obstructedLanes[lane]);
        anyUnresolved = anyUnresolved || unresolvedSeen[lane] != 0;
    }
    // A write is needed if a tile asks for it itself, or if the scratch word asks and there is an
    // obstructed tile to apply it to. The first test can also be met by obstructed tiles alone;
    // the masks below then leave those as they are.
    bool const changes = anyUnresolved || (scratchClears != 0 && (obstructed & k_obstructionMask) != 0);
    if (changes) {
        // Masks instead of choices: an obstructed tile loses what the scratch word would, any
        // other its connection when it asks.
        auto const cleared = [&](Lanes tile) {
            Lanes const isObstructed = (tile & obstruction) != none;
            Lanes const isUnresolved = (tile & connection) == unresolvedLanes;
            return tile & ~((isObstructed & scratchLanes) | (~isObstructed & isUnresolved & connection));
        };
        for (std::size_t i = 0; i < whole; i += kLanes)
            StoreLanes(tiles + i, cleared(LoadLanes(tiles + i, kLanes)), kLanes);
        StoreLanes(tiles + whole, cleared(LoadLanes(tiles + whole, rest)), rest);
    }
    // Reading an obstructed tile leaves its height and count in the scratch word: the last one read.
    if ((obstructed & k_obstructionMask) == 0)
        return;
    // Going backwards finds the last obstructed tile first, so one GetTile call, made only for its
    // effect on the scratch word, stands for the whole walk. With 10 columns, index 23 is column
    // 3, row 2.
    for (std::size_t i = count; i-- > 0;) {
        if ((tiles[i] & k_obstructionMask) != 0) {
            GetTile(static_cast<int>(i % static_cast<std::size_t>(m_columns)),
                    static_cast<int>(i / static_cast<std::size_t>(m_columns)));
            break;
        }
    }
}

void PathFindingGrid::SetTileHeight(int col, int row, float y)
{
    // Written as a negated comparison so that a NaN is refused along with heights under the base;
    // the tile then keeps the height it had.
    if (!(y >= m_baseY))
        return;
    // Heights beyond the 12-bit field are held at its top rather than wrapping negative.
    int const height = std::min(Trunc(y - m_baseY), k_maxHeight);
    std::uint32_t& tile = m_tiles[Index(col, row)];
    tile = (tile & ~k_heightMask) | (static_cast<std::uint32_t>(height) << k_heightShift);
}

void PathFindingGrid::SetTileObstructed(int col, int row, bool obstructed)
{
    std::uint32_t& tile = m_tiles[Index(col, row)];
    if (!IsWalkable(tile))
        return;
    // The count is three bits wide, and adding 7 modulo 8 takes one away: 2 + 7 = 9, and 9 & 7 =
    // 1. Overlapping obstacles each add one, so a tile is free again only when all have been
    // released. Calls must be paired, with at most seven outstanding on a tile.
    std::uint32_t const count = (static_cast<std::uint32_t>(ObstructionCount(tile)) + (obstructed ? 1u : 7u)) & 7u;
    tile = (tile & ~k_obstructionMask) | (count << k_obstructionShift);
}

bool PathFindingGrid::IsTileObstructed(int col, int row) const
{
    return ObstructionCount(m_tiles[Index(col, row)]) != 0;
}

void PathFindingGrid::UpdateTileCost(int col, int row, int delta)
{
    if (!InBounds(col, row))
        return;
    std::uint32_t& tile = m_tiles[Index(col, row)];
    // Summed in 64 bits so that an extreme delta cannot overflow. A result out of range is dropped
    // whole, not clamped: cost 3 with delta -5 stays 3.
    std::int64_t const cost = std::int64_t{Cost(tile)} + delta;
    if (cost < 0 || cost > k_maxCost)
        return;
    tile = (tile & ~k_costMask) | (static_cast<std::uint32_t>(cost) << k_costShift);
}

// Walks the line of tiles to the goal, requiring walkable tiles in walkMode and unwalkable ones
// otherwise. col and row come back as the goal on success and as the place where the walk stopped
// on failure. A negative maxStep turns the height rule off.
bool PathFindingGrid::WalkTiles(int& col, int& row, int toCol, int toRow, int maxStep, bool includeStart, bool walkMode)
{
    bool const stepRule = walkMode && maxStep >= 0;
    bool havePrevious = false;
    std::uint32_t previous = 0;
    // The first move away from an untested start allows no jump.
    bool ignoreJump = false;

    auto passes = [&](int c, int r, std::uint32_t& word) {
        word = GetTile(c, r);
        return walkMode ? IsWalkable(word) : !IsWalkable(word);
    };
    auto stepAllowed = [&](std::uint32_t from, std::uint32_t to, bool noJump) {
        if (!stepRule)
            return true;
        int const hFrom = Height(from);
        int const hTo = Height(to);
        if (std::abs(hTo - hFrom) <= maxStep)
            return true;
        // A jumpable tile may be left downwards by more than maxStep, but not upwards. With
        // maxStep 20, going from a jumpable tile at 100 to one at 40 passes, while 40 to 100
        // fails.
        return !noJump && IsJumpable(from) && hTo <= hFrom;
    };
    // Tests one tile against the previous one and makes it the previous one.
    auto test = [&](int c, int r) {
        std::uint32_t word = 0;
        if (!passes(c, r, word))
            return false;
        if (havePrevious && !stepAllowed(previous, word, ignoreJump))
            return false;
        ignoreJump = false;
        previous = word;
        havePrevious = true;
        return true;
    };
    auto fail = [&](int c, int r) {
        col = c;
        row = r;
        return false;
    };

    if (includeStart) {
        if (!test(col, row))
            return fail(col, row);
    } else if (col != toCol || row != toRow) {
        // The start is not tested for passing, yet its height still limits the first step. When
        // start and goal are the same tile this is skipped and only the final goal test runs.
        previous = GetTile(col, row);
        havePrevious = stepRule;
        ignoreJump = true;
    }

    if (col == toCol || row == toRow) {
        int const dc = toCol > col ? 1 : (toCol < col ? -1 : 0);
        int const dr = toRow > row ? 1 : (toRow < row ? -1 : 0);
        int c = col + dc;
        int r = row + dr;
        while ((c != toCol || r != toRow) && (dc != 0 || dr != 0)) {
            if (!test(c, r))
                return fail(c, r);
            c += dc;
            r += dr;
        }
    } else {
        // The line advances one tile at a time along its longer axis, so the slope is at most 1 in
        // size; equal distances count as row-major.
        bool const columnMajor = std::abs(toCol - col) > std::abs(toRow - row);
        int const major0 = columnMajor ? col : row;
        int const minor0 = columnMajor ? row : col;
        int const major1 = columnMajor ? toCol : toRow;
        int const minor1 = columnMajor ? toRow : toCol;
        int const majorStep = major1 > major0 ? 1 : -1;
        float const slope = static_cast<float>(minor1 - minor0) / static_cast<float>(major1 - major0);
        float const intercept = static_cast<float>(minor0) - static_cast<float>(major0) * slope;
        auto tileAt = [columnMajor](int major, int minor, int& c, int& r) {
            c = columnMajor ? major : minor;
            r = columnMajor ? minor : major;
        };
        int m = minor0;
        int c = col;
        int r = row;
        for (int t = major0 + majorStep; t != major1; t += majorStep) {
            int const mt = Trunc(intercept + static_cast<float>(t) * slope);
            // When the line changes lane, both tiles beside the corner must pass, so it cannot
            // slip diagonally between two blocked ones. From (0,0) to (5,2) the slope is 0.4:
            // columns 1 and 2 stay in row 0, then at column 3 the value 1.2 gives row 1, and
            // (3,0), (2,1) and (3,1) are tested in that order. The order matters, as each height
            // is compared with the tile tested before it.
            if (mt != m) {
                tileAt(t, m, c, r);
                if (!test(c, r))
                    return fail(c, r);
                tileAt(t - majorStep, mt, c, r);
                if (!test(c, r))
                    return fail(c, r);
            }
            tileAt(t, mt, c, r);
            if (!test(c, r))
                return fail(c, r);
            m = mt;
        }
        tileAt(major1 - majorStep, m, c, r);
        // Here the change of column falls on the last step, which the loop does not reach. From
        // (0,0) to (1,3) the loop ends at (0,2), so (0,3) and (1,2) are tested before the goal. In
        // the other direction, from column 1 to 0, truncation changes column on the first row and
        // the loop has already tested that corner.
        if (!columnMajor && std::abs(toCol - col) == 1 && c != toCol) {
            int const rowStep = majorStep;
            int const c1 = c;
            if (!test(c1, toRow) || !test(toCol, toRow - rowStep))
                return fail(c1, toRow);
        }
    }

    if (!test(toCol, toRow))
        return fail(toCol, toRow);
    col = toCol;
    row = toRow;
    return true;
}

bool PathFindingGrid::FindClosestValidTile(int toCol, int toRow, int& col, int& row)
{
    // The walk runs with its test inverted, passing over unwalkable tiles and stopping when it
    // meets a walkable one, so a failed walk is a find. If it meets none, the result is false and
    // col and row hold the goal.
    return !WalkTiles(col, row, toCol, toRow, -1, false, false);
}

void PathFindingGrid::ComputeGrid(PathFindingFloor const& floor)
{
    ComputeZone(floor, 0, 0, m_columns - 1, m_rows - 1);
}

void PathFindingGrid::ComputeGrid(PhysicalMap::Floor const& floor)
{
    ComputeGrid(PhysicalFloorProbe(floor));
}

void PathFindingGrid::ComputeZone(PathFindingFloor const& floor, int col0, int row0, int col1, int row1)
{
    col0 = std::max(col0, 0);
    row0 = std::max(row0, 0);
    col1 = std::min(col1, m_columns - 1);
    row1 = std::min(row1, m_rows - 1);
    int const ts = m_tileSize;
    // Probes start 100 above the floor's highest point, and the distances they return are measured
    // down from this level.
    float const top = floor.GetBox().MaxEdge.Y + 100.0f;
    for (int r = row0; r <= row1; ++r) {
        for (int c = col0; c <= col1; ++c) {
            float cx = 0;
            float cz = 0;
            TileToWorldPosition(c, r, cx, cz);
            float sum = 0;
            int hits = 0;
            // Counts the probes that can still hit. The fourth miss brings it to 5, below the six
            // hits a walkable tile needs, so the remaining probes are skipped.
            int left = 9;
            bool previousHit = false;
            for (int j = 0; j < 3 && left > 5; ++j) {
                for (int i = 0; i < 3 && left > 5; ++i) {
                    // The nine probes form a 3 by 3 pattern a quarter tile apart: with ts 40 they
                    // lie at -10, 0 and 10 from the centre on both axes.
                    lumora::core::vector3df const probe(
                        cx - static_cast<float>(ts / 2) + static_cast<float>(ts / 4) + static_cast<float>(i * (ts / 4)), top,
                        cz - static_cast<float>(ts / 2) + static_cast<float>(ts / 4) + static_cast<float>(j * (ts / 4)));
                    float distance = 0;
                    previousHit = floor.Collide(probe, distance, previousHit);
                    if (previousHit) {
                        sum += distance;
                        ++hits;
                    } else {
                        --left;
                    }
                }
            }
            std::uint32_t& tile = m_tiles[Index(c, r)];
            // Recomputing a tile wipes its connection, jumpable flag, cost and obstruction count
            // as well, so these must be set again afterwards.
            tile = 0;
            if (hits < 6)
                continue;
            tile = k_walkable;
            // Averages the hits alone: with top at 200, six distances summing to 600 give a height
            // of 100. It must follow the assignment of k_walkable, which would overwrite the
            // height.
            SetTileHeight(c, r, top - sum / static_cast<float>(hits));
        }
    }
}

void PathFindingGrid::RenderDebug(CustomSceneManager& sceneManager, lumora::video::SColor const& colour)
{
    float const half = static_cast<float>(m_tileSize / 2);
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            // Reads the stored word instead of calling GetTile, under which an obstructed tile
            // counts as not walkable and would be skipped rather than drawn in red.
            std::uint32_t const tile = m_tiles[Index(c, r)];
            if (!IsWalkable(tile))
                continue;
            float x = 0;
            float y = 0;
            float z = 0;
            TileToVisualPosition(c, r, x, y, z);
            y += 5.0f;
            lumora::video::SColor drawn = colour;
            if (ObstructionCount(tile) != 0) {
                y += 2.0f;
                drawn = lumora::video::SColor(255, 255, 0, 0);
            } else if (IsJumpable(tile)) {
                drawn = lumora::video::SColor(255, 255, 0, 255);
            }
            CustomSceneManager::rect3df rect;
            rect.minimum = lumora::core::vector3df(x - half, y, z - half);
            rect.maximum = lumora::core::vector3df(x + half, y, z + half);
            sceneManager.RenderDebug(rect, drawn);
        }
    }
}
