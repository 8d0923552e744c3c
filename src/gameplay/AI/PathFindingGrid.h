#pragma once
// One floor's path-finding grid as the "_pf" resource stores it: a reserved int, columns, rows,
// tile size, origin x, base y, origin z (in that order), then the tile words row-major. A grid
// that claims more tiles than the stream holds, or a non-positive size, reads as invalid.
//
// Tile word: bit 0 walkable, bit 1 jumpable, bits 2-5 connection (grid index + 1; 15 in the file
// asks the path finder to resolve it), bits 6-8 obstruction count, bits 9-20 signed height above
// base y, bits 21-28 crossing cost 0..120. Lookups outside the grid, and obstructed tiles, read
// through GetTile as the scratch tile: never walkable. Walkable bits and heights never change
// after load; obstruction, jumpable, connection and cost bits do.
#include "Scene/Rooms/PhysicalMap.h"

#include "lumora/core/aabbox3d.h"
#include "lumora/core/vector3d.h"

#include "vnf/base/Saturate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class CustomSceneManager;
class DataStream;
class LevelDataReader;

namespace lumora::video {
class SColor;
}

// What building a grid needs of a floor: its box and a downward probe (previousHit: the last
// probe of the same tile hit, so the floor may retest its last triangle first).
class PathFindingFloor {
public:
    virtual ~PathFindingFloor() = default;
    virtual lumora::core::aabbox3df GetBox() const = 0;
    virtual bool Collide(lumora::core::vector3df const& probe, float& distance, bool previousHit) const = 0;
};

class PathFindingGrid {
public:
    static constexpr std::uint32_t k_walkable = 1u << 0;
    static constexpr std::uint32_t k_jumpable = 1u << 1;
    static constexpr int k_connectionShift = 2;
    static constexpr std::uint32_t k_connectionMask = 0xFu << k_connectionShift;
    static constexpr std::uint32_t k_connectionUnresolved = 15;
    static constexpr int k_obstructionShift = 6;
    static constexpr std::uint32_t k_obstructionMask = 0x7u << k_obstructionShift;
    static constexpr int k_heightShift = 9;
    static constexpr std::uint32_t k_heightMask = 0xFFFu << k_heightShift;
    static constexpr int k_costShift = 21;
    static constexpr std::uint32_t k_costMask = 0xFFu << k_costShift;
    static constexpr int k_maxCost = 120;
    static constexpr int k_maxHeight = 2047;

    static bool IsWalkable(std::uint32_t tile) { return (tile & k_walkable) != 0; }
    static bool IsJumpable(std::uint32_t tile) { return (tile & k_jumpable) != 0; }
    static int Connection(std::uint32_t tile) { return static_cast<int>((tile & k_connectionMask) >> k_connectionShift); }
    static int ObstructionCount(std::uint32_t tile)
    {
        return static_cast<int>((tile & k_obstructionMask) >> k_obstructionShift);
    }
    // Sign-extended from the 12-bit field.
    static int Height(std::uint32_t tile)
    {
        int const raw = static_cast<int>((tile & k_heightMask) >> k_heightShift);
        return raw >= 2048 ? raw - 4096 : raw;
    }
    static int Cost(std::uint32_t tile) { return static_cast<int>((tile & k_costMask) >> k_costShift); }
    // A tile word from its fields (the height kept to the field's range).
    static std::uint32_t MakeTile(bool walkable, int height, int cost = 0, bool jumpable = false, int connection = 0);

    explicit PathFindingGrid(DataStream& stream);
    explicit PathFindingGrid(LevelDataReader& in);
    // An empty grid of one tile, origin and base 0.
    explicit PathFindingGrid(int tileSize);
    // A grid over the floor's box, one tile of border around it, filled by ComputeGrid.
    PathFindingGrid(PathFindingFloor const& floor, int tileSize);
    PathFindingGrid(PhysicalMap::Floor const& floor, int tileSize);
    // A grid of the given shape with every tile zero (tools and tests fill it).
    PathFindingGrid(int columns, int rows, int tileSize, float originX, float baseY, float originZ);
    virtual ~PathFindingGrid();
    PathFindingGrid(PathFindingGrid const&) = delete;
    PathFindingGrid& operator=(PathFindingGrid const&) = delete;

    bool Valid() const { return m_valid; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int GetTileSize() const { return m_tileSize; }
    float OriginX() const { return m_originX; }
    float OriginZ() const { return m_originZ; }
    float BaseY() const { return m_baseY; }
    // The stored word, 0 outside the grid.
    std::uint32_t Tile(int col, int row) const;
    bool InBounds(int col, int row) const { return col >= 0 && row >= 0 && col < m_columns && row < m_rows; }

    void TileToWorldPosition(int col, int row, float& x, float& z) const;
    void TileToVisualPosition(int col, int row, float& x, float& y, float& z) const;
    // Positions below the origin give negative tiles; absurdly far positions are held to
    // +-k_maxTileCoordinate so a line walk towards them stays bounded.
    void WorldToTilePosition(float x, float z, int& col, int& row) const;
    void GetTileRect(int col, int row, float& x0, float& z0, float& x1, float& z1) const;
    void ConvertTo(PathFindingGrid const& other, int& col, int& row) const;
    void ConvertFrom(PathFindingGrid const& other, int& col, int& row) const;

    // The word to read: the stored one, or the scratch tile for an obstructed tile (its height
    // and obstruction count copied in) and for a tile outside the grid, never walkable nor
    // jumpable. The scratch reference stays valid until the next lookup.
    std::uint32_t& GetTile(int col, int row);
    std::uint32_t& GetRealTile(int col, int row);
    float GetTileY(int col, int row) const;
    // GetTile's word for the tile under a place, its GetTileY in y: the floor test's look-up,
    // the place converted and the tile read once.
    std::uint32_t GetTileAndY(float x, float z, float& y);

    // The setters take tiles inside the grid; the path finder clamps its zones.
    void SetTileJumpable(int col, int row, bool jumpable);
    void SetTileConnection(int col, int row, int gridIndex);
    void ClearTileConnection(int col, int row);
    // Every tile that asks for its connection to be resolved (as GetTile reads it) loses it:
    // what a grid with no later grid to link to is left with.
    void ClearUnresolvedConnections();
    void SetTileHeight(int col, int row, float y);
    // Counts obstacles (modulo 8) on walkable tiles only; pair every set with one clear.
    void SetTileObstructed(int col, int row, bool obstructed);
    bool IsTileObstructed(int col, int row) const;
    // A change that would leave 0..120 is dropped whole.
    void UpdateTileCost(int col, int row, int delta);

    // The line test from (col, row) to (toCol, toRow): in walk mode every tile must be walkable
    // and steps no higher than maxStep (maxStep < 0: any), in seek mode it stops at the first
    // walkable tile. False names the tile where it stopped in col, row.
    bool WalkTiles(int& col, int& row, int toCol, int toRow, int maxStep, bool includeStart, bool walkMode);
    // The first walkable tile on the line from (col, row) towards (toCol, toRow), start excluded.
    bool FindClosestValidTile(int toCol, int toRow, int& col, int& row);

    void ComputeGrid(PathFindingFloor const& floor);
    void ComputeGrid(PhysicalMap::Floor const& floor);
    void ComputeZone(PathFindingFloor const& floor, int col0, int row0, int col1, int row1);

    // Every walkable tile as a flat box 5 units over its surface: obstructed ones 2 higher in
    // red, jumpable ones in magenta, the rest in colour.
    void RenderDebug(CustomSceneManager& sceneManager, lumora::video::SColor const& colour);

    static int LiveCount();

    static constexpr int k_maxTileCoordinate = 1 << 20;

private:
    void Read(LevelDataReader& in);
    void SetTileSize(int tileSize)
    {
        m_tileSize = tileSize;
        // ceil(2^64 / d): the high word of its product with n is n / d for every 32-bit n and d;
        // 0 stands for a size of 1, whose reciprocal does not fit.
        std::uint64_t const d = static_cast<std::uint64_t>(std::max(1, tileSize));
        m_tileReciprocal = d == 1 ? 0 : UINT64_MAX / d + 1;
    }
    static std::uint64_t MultiplyHigh(std::uint64_t a, std::uint32_t b)
    {
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
    }
    std::size_t Index(int col, int row) const
    {
        return static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns);
    }

    float m_originX = 0;
    float m_originZ = 0;
    float m_baseY = 0;
    int m_tileSize = 0;
    std::uint64_t m_tileReciprocal = 0;
    int m_columns = 0;
    int m_rows = 0;
    // Sized without zeros: a grid read from a file has every tile written from its bytes at
    // once (a level's two grids zeroed first took as many instructions again as their copy).
    template <class T>
    struct UnsetAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UnsetAllocator<U>;
        };
        UnsetAllocator() = default;
        template <class U>
        UnsetAllocator(UnsetAllocator<U> const&) noexcept
        {
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            if constexpr (sizeof...(Args) == 0)
                ::new (static_cast<void*>(p)) U;
            else
                ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<std::uint32_t, UnsetAllocator<std::uint32_t>> m_tiles;
    // Bits the scratch word never answers with, whatever a caller wrote through an earlier
    // reference to it: a blocked or missing tile is neither stood on nor dropped from.
    static constexpr std::uint32_t k_scratchNever = k_walkable | k_jumpable;
    std::uint32_t m_scratch = 0;
    bool m_valid = false;
};

// The look-ups a floor test makes per object and per grid: inline.
inline std::uint32_t PathFindingGrid::Tile(int col, int row) const
{
    if (!InBounds(col, row))
        return 0;
    return m_tiles[Index(col, row)];
}

inline void PathFindingGrid::WorldToTilePosition(float x, float z, int& col, int& row) const
{
    int const ts = std::max(1, m_tileSize);
    auto convert = [this, ts](float v, float origin) {
        // Wide enough for a position far out and a tile size from the file together.
        long long t = vnf::SaturateCast<int>(v - origin + static_cast<float>(ts / 2));
        // Truncation toward zero: only a full unit left of the half tile turns negative.
        if (t < 0)
            t -= ts;
        // A place within 2^31 units (all of them in play) divides by a multiplication with the
        // tile size's reciprocal, exact for every 32-bit magnitude; farther ones divide.
        long long tile = 0;
        if (t >= INT32_MIN && t <= INT32_MAX) {
            std::uint32_t const magnitude = static_cast<std::uint32_t>(t < 0 ? -t : t);
            long long const q = m_tileReciprocal == 0 ? magnitude : static_cast<long long>(MultiplyHigh(m_tileReciprocal, magnitude));
            tile = t < 0 ? -q : q;
        } else {
            tile = t / ts;
        }
        return static_cast<int>(std::clamp<long long>(tile, -k_maxTileCoordinate, k_maxTileCoordinate));
    };
    col = convert(x, m_originX);
    row = convert(z, m_originZ);
}

inline std::uint32_t& PathFindingGrid::GetTile(int col, int row)
{
    if (!InBounds(col, row)) {
        m_scratch &= ~(k_obstructionMask | k_scratchNever);
        return m_scratch;
    }
    std::uint32_t& tile = m_tiles[Index(col, row)];
    if ((tile & k_obstructionMask) == 0)
        return tile;
    m_scratch = (m_scratch & ~(k_heightMask | k_obstructionMask | k_scratchNever)) | (tile & (k_heightMask | k_obstructionMask));
    return m_scratch;
}

inline float PathFindingGrid::GetTileY(int col, int row) const
{
    std::uint32_t const tile = Tile(col, row);
    if (!IsWalkable(tile))
        return m_baseY;
    return m_baseY + static_cast<float>(Height(tile));
}

inline std::uint32_t PathFindingGrid::GetTileAndY(float x, float z, float& y)
{
    int col = 0;
    int row = 0;
    WorldToTilePosition(x, z, col, row);
    if (!InBounds(col, row)) {
        y = m_baseY;
        m_scratch &= ~(k_obstructionMask | k_scratchNever);
        return m_scratch;
    }
    std::uint32_t const tile = m_tiles[Index(col, row)];
    y = IsWalkable(tile) ? m_baseY + static_cast<float>(Height(tile)) : m_baseY;
    if ((tile & k_obstructionMask) == 0)
        return tile;
    m_scratch = (m_scratch & ~(k_heightMask | k_obstructionMask | k_scratchNever)) | (tile & (k_heightMask | k_obstructionMask));
    return m_scratch;
}

