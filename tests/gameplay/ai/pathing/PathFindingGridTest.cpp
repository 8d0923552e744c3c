// Path-finding grids: tile words, coordinates, obstruction and cost upkeep, the line walk in both
// modes, building from a floor, and the "_pf" reader refusing grids that do not fit their file.
#include "AsciiGrid.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "World/LevelData/LevelDataReader.h"
#include "vntools/LevelFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Grid = PathFindingGrid;

TEST(PathFindingGrid, TileFieldsRoundTripWithSignedHeights)
{
    struct Case {
        bool walkable;
        int height;
        int cost;
        bool jumpable;
        int connection;
    };
    for (Case const c : {Case{true, 0, 0, false, 0}, Case{true, -1, 120, true, 14}, Case{false, 2047, 7, false, 15},
                         Case{true, -2048, 0, true, 1}}) {
        std::uint32_t const tile = Grid::MakeTile(c.walkable, c.height, c.cost, c.jumpable, c.connection);
        EXPECT_EQ(Grid::IsWalkable(tile), c.walkable);
        EXPECT_EQ(Grid::Height(tile), c.height);
        EXPECT_EQ(Grid::Cost(tile), c.cost);
        EXPECT_EQ(Grid::IsJumpable(tile), c.jumpable);
        EXPECT_EQ(Grid::Connection(tile), c.connection);
        EXPECT_EQ(Grid::ObstructionCount(tile), 0);
    }
}

TEST(PathFindingGrid, WorldToTileTruncatesTowardZeroBeforeGoingNegative)
{
    Grid grid(4, 4, 100, 50.0f, 0.0f, 50.0f);
    struct Case {
        float x;
        int col;
    } const cases[] = {
        {50.0f, 0},   {0.0f, 0},     {-0.9f, 0},    {-1.0f, -1},  {-99.0f, -1},
        {-100.5f, -2}, {99.9f, 0},   {100.0f, 1},   {349.0f, 3},  {1e30f, Grid::k_maxTileCoordinate},
        {-1e30f, -Grid::k_maxTileCoordinate},
    };
    for (Case const c : cases) {
        int col = 0;
        int row = 0;
        grid.WorldToTilePosition(c.x, c.x, col, row);
        EXPECT_EQ(col, c.col) << c.x;
        EXPECT_EQ(row, c.col) << c.x;
    }
    float x = 0;
    float z = 0;
    grid.TileToWorldPosition(2, 3, x, z);
    EXPECT_EQ(x, 250.0f);
    EXPECT_EQ(z, 350.0f);
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    grid.GetTileRect(2, 3, x0, z0, x1, z1);
    EXPECT_EQ(x0, 200.0f);
    EXPECT_EQ(z1, 400.0f);
}

// Tile sizes from 1 to the int range's top, places at and beside multiples of them: the tile is
// the truncated quotient of the place past the half tile (a full tile lower once negative),
// whether the place is near or billions of units out.
TEST(PathFindingGrid, WorldToTileGivesTheTruncatedQuotientForEveryTileSize)
{
    int const sizes[] = {1, 2, 3, 7, 32, 50, 64, 100, 127, 1000, 65537, 1 << 30, INT_MAX};
    for (int const ts : sizes) {
        Grid const grid(4, 4, ts, 0.0f, 0.0f, 0.0f);
        std::vector<long long> places;
        for (long long k : {0LL, 1LL, 2LL, 3LL, 10LL, 4097LL, 1000003LL, 2147483647LL})
            for (long long d : {-1LL, 0LL, 1LL})
                for (long long sign : {-1LL, 1LL})
                    places.push_back(sign * (k * ts + d));
        for (long long const place : places) {
            // Places a float holds exactly.
            float const v = static_cast<float>(place);
            long long t = vnf::SaturateCast<int>(v + static_cast<float>(ts / 2));
            if (t < 0)
                t -= ts;
            long long const expected = std::clamp<long long>(t / ts, -Grid::k_maxTileCoordinate, Grid::k_maxTileCoordinate);
            int col = 0;
            int row = 0;
            grid.WorldToTilePosition(v, -v, col, row);
            ASSERT_EQ(col, expected) << "size " << ts << " at " << v;
            long long u = vnf::SaturateCast<int>(-v + static_cast<float>(ts / 2));
            if (u < 0)
                u -= ts;
            ASSERT_EQ(row, std::clamp<long long>(u / ts, -Grid::k_maxTileCoordinate, Grid::k_maxTileCoordinate))
                << "size " << ts << " at " << -v;
        }
    }
}

TEST(PathFindingGrid, ConvertsTilesBetweenGridsByTheirCentres)
{
    Grid a(10, 10, 100, 0.0f, 0.0f, 0.0f);
    Grid b(10, 10, 100, 200.0f, 0.0f, -100.0f);
    int col = 5;
    int row = 5;
    a.ConvertTo(b, col, row);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 6);
    b.ConvertFrom(a, col = 5, row = 5);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 6);
}

TEST(PathFindingGrid, ObstructedWalkableTileReadsBlockedButKeepsItsHeight)
{
    Grid grid(3, 1, 100, 0.0f, 10.0f, 0.0f);
    grid.GetRealTile(1, 0) = Grid::MakeTile(true, 40, 30, true, 2);
    grid.SetTileObstructed(1, 0, true);
    std::uint32_t const seen = grid.GetTile(1, 0);
    EXPECT_FALSE(Grid::IsWalkable(seen));
    EXPECT_FALSE(Grid::IsJumpable(seen));
    EXPECT_EQ(Grid::Connection(seen), 0);
    EXPECT_EQ(Grid::Cost(seen), 0);
    EXPECT_EQ(Grid::Height(seen), 40);
    EXPECT_TRUE(Grid::IsWalkable(grid.GetRealTile(1, 0)));
    EXPECT_EQ(grid.GetTileY(1, 0), 50.0f);
    // Twice obstructed, once cleared: still obstructed.
    grid.SetTileObstructed(1, 0, true);
    grid.SetTileObstructed(1, 0, false);
    EXPECT_TRUE(grid.IsTileObstructed(1, 0));
    grid.SetTileObstructed(1, 0, false);
    EXPECT_FALSE(grid.IsTileObstructed(1, 0));
    EXPECT_TRUE(Grid::IsWalkable(grid.GetTile(1, 0)));
    // A tile nobody may stand on cannot be obstructed.
    grid.SetTileObstructed(0, 0, true);
    EXPECT_EQ(grid.GetRealTile(0, 0), 0u);
    // Outside the grid: never walkable, heights at base.
    EXPECT_FALSE(Grid::IsWalkable(grid.GetTile(-1, 0)));
    EXPECT_EQ(Grid::ObstructionCount(grid.GetTile(3, 0)), 0);
    EXPECT_EQ(grid.GetTileY(7, 7), 10.0f);
}

// The floor test's look-up answers what converting the place and asking GetTileY and GetTile
// answer, and leaves the scratch word as they leave it: a walk over places inside, on the
// edges and outside, over plain, obstructed, jumpable and unwalkable tiles, with bits written
// into the scratch word between them.
TEST(PathFindingGrid, TheFloorLookUpAnswersAsTheTileAndItsHeightAskedApart)
{
    auto const make = [] {
        auto grid = std::make_unique<Grid>(4, 3, 64, -100.0f, 25.0f, 300.0f);
        grid->GetRealTile(0, 0) = Grid::MakeTile(true, 40, 3);
        grid->GetRealTile(1, 0) = Grid::MakeTile(true, -30, 0, true, 15);
        grid->GetRealTile(2, 0) = Grid::MakeTile(false, 70, 9, true, 4);
        grid->GetRealTile(3, 1) = Grid::MakeTile(true, 2047, 120, false, 7);
        grid->GetRealTile(1, 2) = Grid::MakeTile(true, -2048);
        grid->GetRealTile(2, 2) = Grid::MakeTile(true, 12, 5, true, 2);
        grid->SetTileObstructed(3, 1, true);
        grid->SetTileObstructed(2, 2, true);
        grid->SetTileObstructed(2, 2, true);
        return grid;
    };
    auto const fused = make();
    auto const apart = make();
    std::vector<std::pair<float, float>> places;
    for (float x : {-200.0f, -133.0f, -132.0f, -100.0f, -69.0f, -68.0f, 0.0f, 60.0f, 91.0f, 92.0f, 155.0f, 1e12f})
        for (float z : {-1e12f, 200.0f, 268.0f, 269.0f, 300.0f, 400.0f, 427.0f, 470.0f})
            places.emplace_back(x, z);
    std::uint32_t poke = 0;
    for (auto const& [x, z] : places) {
        SCOPED_TRACE(testing::Message() << "at " << x << ", " << z);
        int col = 0;
        int row = 0;
        apart->WorldToTilePosition(x, z, col, row);
        float const expectedY = apart->GetTileY(col, row);
        std::uint32_t const expected = apart->GetTile(col, row);
        float y = -1.0f;
        EXPECT_EQ(fused->GetTileAndY(x, z, y), expected);
        EXPECT_EQ(y, expectedY);
        // Both scratch words alike: the next blocked read shows what each kept.
        EXPECT_EQ(fused->GetTile(-1, -1), apart->GetTile(-1, -1));
        EXPECT_EQ(fused->GetTile(2, 2), apart->GetTile(2, 2));
        poke = poke * 2654435761u + 0x9e3779b9u;
        fused->GetTile(-1, 0) |= poke;
        apart->GetTile(-1, 0) |= poke;
    }
    // The stored words are untouched.
    auto const fresh = make();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(fused->GetRealTile(col, row), fresh->GetRealTile(col, row));
}

// The scratch word is handed out by reference: whatever a caller writes through it, a later
// read of a blocked or missing tile is neither walkable nor jumpable, and a walk stops there.
TEST(PathFindingGrid, TheScratchWordNeverAnswersWalkableWhateverWasWrittenThroughIt)
{
    struct Case {
        char const* name;
        std::uint32_t& (*writeThrough)(Grid&);
    };
    Case const cases[] = {
        {"outside through GetTile", [](Grid& g) -> std::uint32_t& { return g.GetTile(-1, 0); }},
        {"outside through GetRealTile", [](Grid& g) -> std::uint32_t& { return g.GetRealTile(9, 9); }},
        {"obstructed through GetTile", [](Grid& g) -> std::uint32_t& { return g.GetTile(1, 0); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid(3, 1, 100, 0.0f, 10.0f, 0.0f);
        for (int col = 0; col < 3; ++col)
            grid.GetRealTile(col, 0) = Grid::MakeTile(true, 40 + col);
        grid.SetTileObstructed(1, 0, true);
        c.writeThrough(grid) |= Grid::k_walkable | Grid::k_jumpable;

        std::uint32_t const obstructed = grid.GetTile(1, 0);
        EXPECT_FALSE(Grid::IsWalkable(obstructed));
        EXPECT_FALSE(Grid::IsJumpable(obstructed));
        EXPECT_EQ(Grid::Height(obstructed), 41);
        EXPECT_EQ(Grid::ObstructionCount(obstructed), 1);
        for (std::uint32_t const outside : {grid.GetTile(-1, 0), grid.GetTile(3, 0), grid.GetRealTile(0, 5)}) {
            EXPECT_FALSE(Grid::IsWalkable(outside));
            EXPECT_FALSE(Grid::IsJumpable(outside));
            EXPECT_EQ(Grid::ObstructionCount(outside), 0);
        }
        c.writeThrough(grid) |= Grid::k_walkable;
        int col = 0;
        int row = 0;
        EXPECT_FALSE(grid.WalkTiles(col, row, 2, 0, 15, true, true));
        EXPECT_EQ(col, 1);
        // The stored words are untouched.
        EXPECT_EQ(grid.GetRealTile(0, 0), Grid::MakeTile(true, 40));
        EXPECT_EQ(grid.GetRealTile(2, 0), Grid::MakeTile(true, 42));
    }
}

// A grid with no later floor drops every connection still asking to be resolved, each tile read
// as GetTile reads it: an obstructed one through the scratch word, whatever its own bits say.
TEST(PathFindingGrid, UnresolvedConnectionsAreClearedAsTheTilesReadAndTheScratchKeepsTheLastObstructed)
{
    for (int scratchConnection : {0, 15}) {
        Grid grid(5, 3, 100, 0.0f, 0.0f, 0.0f);
        Grid reference(5, 3, 100, 0.0f, 0.0f, 0.0f);
        for (Grid* g : {&grid, &reference}) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 5; ++c)
                    g->GetRealTile(c, r) = Grid::MakeTile((c + r) % 4 != 3, 10 * c + r, c, r == 1, (c * 7 + r) % 3 == 0 ? 15 : c);
            // Obstructed tiles, one asking to be resolved and one not; the scratch word is
            // read through them, so its own connection decides.
            g->GetRealTile(1, 1) = Grid::MakeTile(true, 70, 0, false, 15);
            g->GetRealTile(4, 0) = Grid::MakeTile(true, 90, 0, false, 3);
            g->GetRealTile(2, 2) = Grid::MakeTile(true, 33, 0, false, 15);
            g->SetTileObstructed(1, 1, true);
            g->SetTileObstructed(4, 0, true);
            g->SetTileObstructed(2, 2, true);
            g->SetTileObstructed(2, 2, true);
            g->GetTile(-1, 0) = Grid::MakeTile(false, 5, 0, false, scratchConnection);
        }
        // What the rule says, tile by tile in row order.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 5; ++c) {
                std::uint32_t const seen = reference.GetTile(c, r);
                if (Grid::Connection(seen) == 15)
                    reference.GetRealTile(c, r) &= ~Grid::k_connectionMask;
            }
        }
        grid.ClearUnresolvedConnections();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 5; ++c) {
                EXPECT_EQ(grid.GetRealTile(c, r), reference.GetRealTile(c, r)) << c << "," << r << " " << scratchConnection;
                if (!grid.IsTileObstructed(c, r)) {
                    EXPECT_NE(Grid::Connection(grid.GetRealTile(c, r)), 15) << c << "," << r;
                }
            }
        }
        // Tiles that asked to be resolved keep their other bits.
        EXPECT_EQ(grid.GetRealTile(3, 0), Grid::MakeTile(false, 30, 3, false, 0));
        EXPECT_EQ(grid.GetRealTile(1, 2), Grid::MakeTile(false, 12, 1, false, 0));
        EXPECT_EQ(Grid::Connection(grid.GetRealTile(1, 1)), scratchConnection == 15 ? 0 : 15);
        EXPECT_EQ(Grid::Connection(grid.GetRealTile(4, 0)), scratchConnection == 15 ? 0 : 3);
        // The scratch word holds the last obstructed tile read: (2, 2), height 33.
        std::uint32_t const scratch = grid.GetTile(-1, 0);
        EXPECT_EQ(scratch, reference.GetTile(-1, 0));
        EXPECT_EQ(Grid::Height(scratch), 33);
        EXPECT_EQ(Grid::Connection(scratch), scratchConnection);
    }
}

// The same rule on grids where no tile of its own asks to be resolved: with or without
// obstructed tiles, and with a scratch word that asks or not. Only obstructed tiles read through
// an asking scratch word change; every other word stays as it was.
TEST(PathFindingGrid, AGridWithNoTileAskingChangesOnlyWhereTheScratchWordAsks)
{
    struct Case {
        bool obstructed;
        int scratchConnection;
    };
    for (Case const c : {Case{false, 0}, Case{false, 15}, Case{true, 0}, Case{true, 15}}) {
        SCOPED_TRACE(::testing::Message() << "obstructed " << c.obstructed << " scratch " << c.scratchConnection);
        Grid grid(6, 4, 100, 0.0f, 0.0f, 0.0f);
        Grid reference(6, 4, 100, 0.0f, 0.0f, 0.0f);
        for (Grid* g : {&grid, &reference}) {
            for (int r = 0; r < 4; ++r)
                for (int col = 0; col < 6; ++col)
                    g->GetRealTile(col, r) = Grid::MakeTile((col + r) % 3 != 2, 5 * col + r, r, col == 2, (col + r) % 14);
            if (c.obstructed) {
                // Obstructed tiles, asking for nothing themselves: the scratch word answers for them.
                g->GetRealTile(3, 1) = Grid::MakeTile(true, 40, 0, false, 4);
                g->GetRealTile(5, 3) = Grid::MakeTile(true, 60, 0, false, 2);
                g->SetTileObstructed(3, 1, true);
                g->SetTileObstructed(5, 3, true);
            }
            g->GetTile(-1, 0) = Grid::MakeTile(false, 5, 0, false, c.scratchConnection);
        }
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 6; ++col)
                if (Grid::Connection(reference.GetTile(col, r)) == 15)
                    reference.GetRealTile(col, r) &= ~Grid::k_connectionMask;
        grid.ClearUnresolvedConnections();
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 6; ++col)
                EXPECT_EQ(grid.GetRealTile(col, r), reference.GetRealTile(col, r)) << col << "," << r;
        if (c.obstructed) {
            EXPECT_EQ(Grid::Connection(grid.GetRealTile(3, 1)), c.scratchConnection == 15 ? 0 : 4);
            EXPECT_EQ(Grid::Connection(grid.GetRealTile(5, 3)), c.scratchConnection == 15 ? 0 : 2);
        }
        EXPECT_EQ(grid.GetTile(-1, 0), reference.GetTile(-1, 0));
    }
}

TEST(PathFindingGrid, CostChangesLeavingTheRangeAreDroppedWhole)
{
    Grid grid(1, 1, 100, 0.0f, 0.0f, 0.0f);
    grid.UpdateTileCost(0, 0, 100);
    grid.UpdateTileCost(0, 0, 30);
    EXPECT_EQ(Grid::Cost(grid.GetRealTile(0, 0)), 100);
    grid.UpdateTileCost(0, 0, 20);
    EXPECT_EQ(Grid::Cost(grid.GetRealTile(0, 0)), 120);
    grid.UpdateTileCost(0, 0, -121);
    EXPECT_EQ(Grid::Cost(grid.GetRealTile(0, 0)), 120);
    grid.UpdateTileCost(5, 5, -10);
    grid.UpdateTileCost(0, 0, -120);
    EXPECT_EQ(grid.GetRealTile(0, 0), 0u);
}

TEST(PathFindingGrid, HeightsBelowBaseAreIgnoredAndTallOnesHeldAtTheTop)
{
    Grid grid(1, 1, 100, 0.0f, 100.0f, 0.0f);
    grid.SetTileHeight(0, 0, 150.7f);
    EXPECT_EQ(Grid::Height(grid.GetRealTile(0, 0)), 50);
    grid.SetTileHeight(0, 0, 99.0f);
    EXPECT_EQ(Grid::Height(grid.GetRealTile(0, 0)), 50);
    grid.SetTileHeight(0, 0, 100000.0f);
    EXPECT_EQ(Grid::Height(grid.GetRealTile(0, 0)), Grid::k_maxHeight);
}

struct WalkCase {
    char const* name;
    std::vector<std::string> map;
    int col, row, toCol, toRow;
    int maxStep;
    bool includeStart;
    bool walkMode;
    bool passes;
    int stopCol, stopRow;
};

class GridWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(GridWalk, StopsWhereTheLineFails)
{
    WalkCase const& c = GetParam();
    AsciiGrid g = MakeAsciiGrid(c.map);
    int col = c.col;
    int row = c.row;
    EXPECT_EQ(g.grid->WalkTiles(col, row, c.toCol, c.toRow, c.maxStep, c.includeStart, c.walkMode), c.passes);
    EXPECT_EQ(col, c.stopCol);
    EXPECT_EQ(row, c.stopRow);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GridWalk,
    testing::Values(
        WalkCase{"column_clear", {".", ".", ".", "."}, 0, 0, 0, 3, 15, true, true, true, 0, 3},
        WalkCase{"column_blocked_midway", {".", ".", "#", "."}, 0, 0, 0, 3, 15, true, true, false, 0, 2},
        WalkCase{"column_target_blocked", {".", ".", ".", "#"}, 0, 0, 0, 3, 15, true, true, false, 0, 3},
        WalkCase{"row_step_too_high", {"..3."}, 0, 0, 3, 0, 15, true, true, false, 2, 0},
        WalkCase{"row_gentle_steps", {"0123"}, 0, 0, 3, 0, 15, true, true, true, 3, 0},
        WalkCase{"no_step_rule", {"0909"}, 0, 0, 3, 0, -1, true, true, true, 3, 0},
        WalkCase{"diagonal_corner_blocked", {".#", ".."}, 0, 0, 1, 1, 15, true, true, false, 0, 1},
        WalkCase{"diagonal_other_corner_blocked", {"..", "#."}, 0, 0, 1, 1, 15, true, true, false, 0, 1},
        WalkCase{"diagonal_open", {"..", ".."}, 0, 0, 1, 1, 15, true, true, true, 1, 1},
        WalkCase{"long_line_clear", {"......", "......", "......"}, 0, 0, 5, 2, 15, true, true, true, 5, 2},
        WalkCase{"long_line_corner_blocked", {"..#...", "......", "......"}, 0, 0, 5, 2, 15, true, true, false, 2, 0},
        WalkCase{"drop_from_jumpable", {"f.", "#."}, 0, 0, 1, 0, 15, true, true, true, 1, 0},
        WalkCase{"climb_to_jumpable_refused", {".f"}, 0, 0, 1, 0, 15, true, true, false, 1, 0},
        WalkCase{"climb_from_jumpable_refused", {"a5"}, 0, 0, 1, 0, 15, true, true, false, 1, 0},
        WalkCase{"drop_from_plain_refused", {"5."}, 0, 0, 1, 0, 15, true, true, false, 1, 0},
        WalkCase{"start_untested", {"#.."}, 0, 0, 2, 0, 15, false, true, true, 2, 0},
        WalkCase{"start_tested", {"#.."}, 0, 0, 2, 0, 15, true, true, false, 0, 0},
        WalkCase{"first_step_from_jumpable_start_refused", {"f.."}, 0, 0, 2, 0, 15, false, true, false, 1, 0},
        WalkCase{"later_drop_from_jumpable_allowed", {"ff."}, 0, 0, 2, 0, 15, false, true, true, 2, 0},
        WalkCase{"same_tile_tests_target", {"#"}, 0, 0, 0, 0, 15, false, true, false, 0, 0},
        WalkCase{"seek_finds_first_walkable", {"##.#."}, 0, 0, 4, 0, -1, false, false, false, 2, 0},
        WalkCase{"seek_target_walkable", {"####."}, 0, 0, 4, 0, -1, false, false, false, 4, 0},
        WalkCase{"seek_nothing", {"#####"}, 0, 0, 4, 0, -1, false, false, true, 4, 0},
        WalkCase{"walk_leaves_grid", {"..."}, 1, 0, 5, 0, -1, true, true, false, 3, 0}),
    [](testing::TestParamInfo<WalkCase> const& info) { return std::string(info.param.name); });

TEST(PathFindingGrid, FindClosestValidTileNamesTheFirstWalkableTileOnTheLine)
{
    AsciiGrid g = MakeAsciiGrid({"#####", "###..", "....."});
    int col = 0;
    int row = 0;
    EXPECT_TRUE(g.grid->FindClosestValidTile(4, 2, col, row));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 1);
    col = 0;
    row = 0;
    EXPECT_FALSE(g.grid->FindClosestValidTile(2, 0, col, row));
}

// A floor that is a flat table at height 30 over x, z in [0, 300), with a hole where x and z are
// both in [100, 200), and a step up to 80 beyond x = 200.
class TableFloor : public PathFindingFloor {
public:
    lumora::core::aabbox3df GetBox() const override { return {{0, 30, 0}, {300, 80, 300}}; }
    bool Collide(lumora::core::vector3df const& p, float& distance, bool) const override
    {
        if (p.X < 0 || p.X >= 300 || p.Z < 0 || p.Z >= 300)
            return false;
        if (p.X >= 100 && p.X < 200 && p.Z >= 100 && p.Z < 200)
            return false;
        distance = p.Y - (p.X >= 200 ? 80.0f : 30.0f);
        return true;
    }
};

TEST(PathFindingGrid, BuildsFromAFloorWithABorderAndHoles)
{
    TableFloor floor;
    Grid grid(static_cast<PathFindingFloor const&>(floor), 100);
    ASSERT_TRUE(grid.Valid());
    EXPECT_EQ(grid.Columns(), 5);
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.OriginX(), -50.0f);
    EXPECT_EQ(grid.OriginZ(), -50.0f);
    EXPECT_EQ(grid.BaseY(), 28.0f);
    // Column c covers x from c x 100 - 100: the floor lies in columns 1 to 3.
    EXPECT_FALSE(Grid::IsWalkable(grid.Tile(0, 1)));
    EXPECT_TRUE(Grid::IsWalkable(grid.Tile(1, 1)));
    EXPECT_EQ(grid.GetTileY(1, 1), 30.0f);
    EXPECT_FALSE(Grid::IsWalkable(grid.Tile(2, 2)));
    EXPECT_EQ(grid.GetTileY(3, 1), 80.0f);
    EXPECT_FALSE(Grid::IsWalkable(grid.Tile(4, 4)));
}

// The grid file read from its bytes in memory, or through a stream.
std::unique_ptr<Grid> ReadGrid(std::string const& bytes, bool fromStream = false)
{
    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    if (fromStream) {
        BufferStream stream(1, static_cast<int>(data.size()), data.data());
        DataStream bytesIn(stream, DataStream::kLittleEndian);
        LevelDataReader in(bytesIn);
        in.Int();
        return std::make_unique<Grid>(in);
    }
    LevelDataReader in(data.data(), static_cast<int>(data.size()));
    in.Int();
    return std::make_unique<Grid>(in);
}

// Every stored tile word, row by row.
std::vector<std::uint32_t> StoredTiles(Grid const& grid)
{
    std::vector<std::uint32_t> tiles;
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Columns(); ++c)
            tiles.push_back(grid.Tile(c, r));
    return tiles;
}

TEST(PathFindingGrid, ReadsTheWritersGridAndRefusesOnesThatDoNotFit)
{
    vntools::gamedata::GridRecord record;
    record.columns = 3;
    record.rows = 2;
    record.tileSize = 50;
    record.originX = -100;
    record.baseY = 7;
    record.originZ = 200;
    record.tiles = {1, 0, Grid::MakeTile(true, -3), 0, 0, Grid::MakeTile(true, 9, 4, true, 15)};
    std::string const bytes = vntools::gamedata::GridFile({record});
    std::unique_ptr<Grid> grid = ReadGrid(bytes);
    ASSERT_TRUE(grid->Valid());
    EXPECT_EQ(grid->OriginX(), -100.0f);
    EXPECT_EQ(grid->BaseY(), 7.0f);
    EXPECT_EQ(grid->OriginZ(), 200.0f);
    EXPECT_EQ(grid->GetTileSize(), 50);
    EXPECT_EQ(grid->GetTileY(2, 0), 4.0f);
    EXPECT_EQ(Grid::Connection(grid->Tile(2, 1)), 15);
    // Every tile word as written, whether the bytes are in memory or come through a stream, and
    // with words of every byte set (the order of the file's bytes).
    vntools::gamedata::GridRecord wide = record;
    wide.tiles = {0x01020304u, 0xfffffffeu, 0x80000001u, 0x00ff00ffu, 0x7f000080u, 0xc1c2c3c4u};
    for (bool fromStream : {false, true}) {
        std::unique_ptr<Grid> read = ReadGrid(bytes, fromStream);
        ASSERT_TRUE(read->Valid()) << fromStream;
        ASSERT_EQ(read->Columns(), 3);
        ASSERT_EQ(read->Rows(), 2);
        EXPECT_EQ(StoredTiles(*read), record.tiles) << fromStream;
        std::unique_ptr<Grid> readWide = ReadGrid(vntools::gamedata::GridFile({wide}), fromStream);
        ASSERT_TRUE(readWide->Valid()) << fromStream;
        EXPECT_EQ(StoredTiles(*readWide), wide.tiles) << fromStream;
        EXPECT_FALSE(ReadGrid(bytes.substr(0, bytes.size() - 1), fromStream)->Valid()) << fromStream;
    }

    // Truncated tiles, a count past the file, and sizes that are not sizes.
    EXPECT_FALSE(ReadGrid(bytes.substr(0, bytes.size() - 1))->Valid());
    for (auto change : {+[](vntools::gamedata::GridRecord& r) { r.rows = 0x40000000; },
                        +[](vntools::gamedata::GridRecord& r) { r.columns = -3; },
                        +[](vntools::gamedata::GridRecord& r) { r.columns = r.rows = 0x5d5d5d5d; },
                        +[](vntools::gamedata::GridRecord& r) { r.tileSize = 0; }}) {
        vntools::gamedata::GridRecord bad = record;
        change(bad);
        EXPECT_FALSE(ReadGrid(vntools::gamedata::GridFile({bad}))->Valid());
    }
}

} // namespace
