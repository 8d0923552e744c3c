/*
 * Loads a tile grid from a stream and answers lookups by column and row. Both constructors go
 * through Read, which stores the size and origin only after the tiles are in, so a grid that fails
 * to load keeps zero columns and rows and Tile gives 0 for any position.
 */
#include "World/PathFindingGrid.h"

#include "World/LevelDataReader.h"

namespace {

int s_liveGrids = 0;

} // namespace

PathFindingGrid::PathFindingGrid(DataStream& stream)
{
    LevelDataReader in(stream);
    Read(in);
}

PathFindingGrid::PathFindingGrid(LevelDataReader& in)
{
    Read(in);
}

void PathFindingGrid::Read(LevelDataReader& in)
{
    // Counted before the early returns, because the destructor counts down for invalid grids too.
    ++s_liveGrids;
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
    if (remaining < 0 || tiles * 4 > remaining)
        return;
    m_tiles.resize(static_cast<std::size_t>(tiles));
    for (std::uint32_t& tile : m_tiles)
        tile = static_cast<std::uint32_t>(in.Int());
    if (in.Failed()) {
        m_tiles.clear();
        return;
    }
    m_columns = columns;
    m_rows = rows;
    m_tileSize = tileSize;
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

std::uint32_t PathFindingGrid::Tile(int col, int row) const
{
    // A result of 0 can therefore mean outside the grid as well as a stored 0.
    if (col < 0 || row < 0 || col >= m_columns || row >= m_rows)
        return 0;
    // With 10 columns, column 3 of row 2 is word 23.
    return m_tiles[static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns)];
}
