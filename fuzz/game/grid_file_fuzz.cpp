// Path-finding grid files over arbitrary bytes: every grid either reads whole or is refused, and
// the path finder built over what was read resolves its floor joints and searches within bounds.
#include "GameFuzz.h"
#include "AI/PathFinding.h"
#include "AI/PathFindingGrid.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Reads a leading count and then up to eight grids one after another from the same reader,
// stopping at the first that is not valid and keeping those before it. With at least one kept, a
// path finder is built over them and computes a route from the first grid's origin to the last
// grid. Corner rounding and the farthest clear node search then work on that same path, and a
// broken bound aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    fuzzsupport::LevelInput input(data, size);
    LevelDataReader& in = input.reader();
    int const count = in.Int();
    std::vector<std::unique_ptr<PathFindingGrid>> grids;
    for (int i = 0; i < count && i < 8 && !in.Failed(); ++i) {
        auto grid = std::make_unique<PathFindingGrid>(in);
        if (!grid->Valid())
            break;
        // Four input bytes per cell is the least a grid may cost, so 10 columns by 10 rows need an
        // input of at least 400 bytes. The 64-bit product keeps large dimensions from overflowing.
        if (std::int64_t{grid->Columns()} * grid->Rows() * 4 > static_cast<std::int64_t>(size))
            std::abort();
        grids.push_back(std::move(grid));
    }
    if (grids.empty())
        return 0;
    std::vector<PathFindingGrid*> table;
    for (auto const& grid : grids)
        table.push_back(grid.get());
    PathFinding finder(static_cast<int>(table.size()), table.data(), 20);
    PathFindingGrid const& first = *grids.front();
    float const span = static_cast<float>(first.GetTileSize()) * static_cast<float>(first.Columns());
    Path path;
    int const result = finder.ComputePath(first.OriginX(), first.OriginZ(), 0, first.OriginX() + span, first.OriginZ() + span,
                                          static_cast<int>(table.size()) - 1, &path, true);
    if (result < 0 || result > 3 || path.count > finder.GetNodeCapacity())
        std::abort();
    if (finder.GetExpansions() > PathFinding::k_maxExpansions + 1)
        std::abort();
    finder.RoundPathCorners(first.OriginX(), first.OriginZ(), 0, path);
    finder.FindFarthestClearNode(first.OriginX(), first.OriginZ(), 0, path);
    finder.IsHole(first.OriginX(), first.OriginZ(), 0, 4);
    return 0;
}
