#pragma once
// One floor's path-finding grid as the "_pf" resource stores it: a reserved int, columns, rows,
// tile size, origin x, base y, origin z (in that order), then the tile words row-major. A grid
// that claims more tiles than the stream holds, or a non-positive size, reads as invalid.
#include <cstdint>
#include <vector>

class DataStream;
class LevelDataReader;

class PathFindingGrid {
public:
    explicit PathFindingGrid(DataStream& stream);
    explicit PathFindingGrid(LevelDataReader& in);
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
    std::uint32_t Tile(int col, int row) const;

    static int LiveCount();

private:
    void Read(LevelDataReader& in);

    float m_originX = 0;
    float m_originZ = 0;
    float m_baseY = 0;
    int m_tileSize = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::uint32_t> m_tiles;
    bool m_valid = false;
};
