#pragma once
// Grids drawn as text for the path-finding tests, one character per tile, rows top to bottom:
//   '#' not walkable        '.' walkable, height 0
//   '0'..'9' walkable at 10 x digit   'a'..'j' jumpable, walkable at 10 x (letter - 'a')
//   '$' walkable, crossing cost 120    'S', 'G' walkable at 0, remembered as start and goal
//   '+' walkable at 0, asks to be joined to another floor (connection 15)
// Tiles are 100 units, base at 0; column 0's centre lies at the origin (0 unless given).
#include "AI/PathFindingGrid.h"

#include <memory>
#include <string>
#include <vector>

struct AsciiTile {
    int col = -1;
    int row = -1;
};

struct AsciiGrid {
    std::unique_ptr<PathFindingGrid> grid;
    AsciiTile start;
    AsciiTile goal;
};

inline AsciiGrid MakeAsciiGrid(std::vector<std::string> const& rows, int tileSize = 100, float baseY = 0.0f, float origin = 0.0f)
{
    AsciiGrid out;
    int const columns = rows.empty() ? 1 : static_cast<int>(rows.front().size());
    out.grid = std::make_unique<PathFindingGrid>(columns, static_cast<int>(rows.size()), tileSize, origin, baseY, origin);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < columns; ++c) {
            char const ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            std::uint32_t tile = 0;
            if (ch == '#')
                tile = 0;
            else if (ch >= '0' && ch <= '9')
                tile = PathFindingGrid::MakeTile(true, (ch - '0') * 10);
            else if (ch >= 'a' && ch <= 'j')
                tile = PathFindingGrid::MakeTile(true, (ch - 'a') * 10, 0, true);
            else if (ch == '$')
                tile = PathFindingGrid::MakeTile(true, 0, PathFindingGrid::k_maxCost);
            else if (ch == '+')
                tile = PathFindingGrid::MakeTile(true, 0, 0, false, 15);
            else
                tile = PathFindingGrid::MakeTile(true, 0);
            if (ch == 'S')
                out.start = {c, r};
            if (ch == 'G')
                out.goal = {c, r};
            out.grid->GetRealTile(c, r) = tile;
        }
    }
    return out;
}
