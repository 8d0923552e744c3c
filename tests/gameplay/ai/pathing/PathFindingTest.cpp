// Path searches on maps drawn in text, checked against a plain shortest-path search written
// here with the same move rules: the same tiles are reached, every step of a found path is a
// legal move, and its cost is the sum of its steps and never far above the best.
#include "AsciiGrid.h"

#include "AI/PathFinding.h"

#include <gtest/gtest.h>

#include <climits>
#include <queue>

namespace {

using Grid = PathFindingGrid;
constexpr int k_maxStep = 15;

// The cost of one move on one grid as the search prices it; -1 when it cannot be made.
int StepCost(Grid& grid, int c0, int r0, int c1, int r1, bool useTileCost)
{
    std::uint32_t const from = grid.GetTile(c0, r0);
    std::uint32_t const to = grid.GetTile(c1, r1);
    if (!grid.InBounds(c1, r1) || !Grid::IsWalkable(to))
        return -1;
    int const base = (c0 != c1 && r0 != r1) ? 14 : 10;
    int step = base;
    if (!(Grid::IsJumpable(from) && Grid::Height(to) <= Grid::Height(from))) {
        int const d = std::abs(Grid::Height(to) - Grid::Height(from));
        if (d > k_maxStep)
            return -1;
        step += d * 10 / grid.GetTileSize();
    }
    return step + (useTileCost ? Grid::Cost(to) * 10 : 0);
}

// Dijkstra over one grid: the best cost to every tile from the start, INT_MAX where unreachable.
std::vector<int> BestCosts(Grid& grid, AsciiTile start, bool useTileCost)
{
    std::vector<int> cost(static_cast<std::size_t>(grid.Columns() * grid.Rows()), INT_MAX);
    using Entry = std::pair<int, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    auto index = [&](int c, int r) { return static_cast<std::size_t>(c + r * grid.Columns()); };
    cost[index(start.col, start.row)] = 0;
    open.push({0, static_cast<int>(index(start.col, start.row))});
    while (!open.empty()) {
        auto const [d, i] = open.top();
        open.pop();
        int const c = i % grid.Columns();
        int const r = i / grid.Columns();
        if (d > cost[static_cast<std::size_t>(i)])
            continue;
        for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((dc == 0 && dr == 0) || !grid.InBounds(c + dc, r + dr))
                    continue;
                int const step = StepCost(grid, c, r, c + dc, r + dr, useTileCost);
                if (step < 0 || d + step >= cost[index(c + dc, r + dr)])
                    continue;
                cost[index(c + dc, r + dr)] = d + step;
                open.push({d + step, static_cast<int>(index(c + dc, r + dr))});
            }
    }
    return cost;
}

// Checks the path's moves and returns its cost (-1 for an illegal move).
int WalkedCost(Grid& grid, AsciiTile start, Path const& path, bool useTileCost)
{
    int c = start.col;
    int r = start.row;
    int total = 0;
    for (int i = 0; i < path.count; ++i) {
        PathNode const& n = *path.nodes[i];
        if (std::abs(n.column - c) > 1 || std::abs(n.row - r) > 1)
            return -1;
        int const step = StepCost(grid, c, r, n.column, n.row, useTileCost);
        if (step < 0)
            return -1;
        total += step;
        c = n.column;
        r = n.row;
    }
    return total;
}

float Centre(int tile)
{
    return static_cast<float>(tile * 100);
}

struct MapCase {
    char const* name;
    std::vector<std::string> map;
    bool useTileCost;
};

class AsciiSearch : public testing::TestWithParam<MapCase> {};

// Every walkable tile as a goal: reached exactly when the reference reaches it, by legal moves
// whose cost is the reference's best or at most half again as much.
TEST_P(AsciiSearch, ReachesWhatTheReferenceReachesByLegalMoves)
{
    MapCase const& m = GetParam();
    AsciiGrid g = MakeAsciiGrid(m.map);
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    std::vector<int> const best = BestCosts(*g.grid, g.start, m.useTileCost);
    int reached = 0;
    for (int r = 0; r < g.grid->Rows(); ++r)
        for (int c = 0; c < g.grid->Columns(); ++c) {
            if (!Grid::IsWalkable(g.grid->Tile(c, r)))
                continue;
            Path path;
            int const result = finder.ComputePath(Centre(g.start.col), Centre(g.start.row), 0, Centre(c), Centre(r), 0, &path,
                                                  m.useTileCost);
            int const optimum = best[static_cast<std::size_t>(c + r * g.grid->Columns())];
            SCOPED_TRACE(testing::Message() << m.name << " goal " << c << "," << r);
            if (optimum == INT_MAX) {
                EXPECT_NE(result, PathFinding::k_reached);
                continue;
            }
            ASSERT_EQ(result, PathFinding::k_reached);
            ++reached;
            int const walked = WalkedCost(*g.grid, g.start, path, m.useTileCost);
            ASSERT_GE(walked, 0);
            if (path.count > 0) {
                EXPECT_EQ(path.nodes[path.count - 1]->column, c);
                EXPECT_EQ(path.nodes[path.count - 1]->row, r);
                EXPECT_EQ(path.nodes[path.count - 1]->cost, walked);
                EXPECT_EQ(finder.GetPathLength(path), walked * 100 / 10);
            }
            EXPECT_GE(walked, optimum);
            EXPECT_LE(walked * 2, optimum * 3);
        }
    EXPECT_GT(reached, 1);
}

INSTANTIATE_TEST_SUITE_P(Maps, AsciiSearch,
                         testing::Values(MapCase{"open",
                                                 {"S.........", "..........", "..........", "..........", ".........."},
                                                 false},
                                         MapCase{"walls",
                                                 {"S.#.......", "..#.####..", "..#....#..", "..####.#..", "......#..."},
                                                 false},
                                         MapCase{"walled_off_room",
                                                 {"S...#.....", "....#.###.", "....#.#.#.", "......###.", ".........."},
                                                 false},
                                         MapCase{"steps_and_ledges",
                                                 {"S.1234f...", "######.###", "..........", "....9....."},
                                                 false},
                                         MapCase{"costly_ground",
                                                 {"S.$$$$....", "..$$$$....", "..$$$$....", "..$$$$....", ".........."},
                                                 true}),
                         [](testing::TestParamInfo<MapCase> const& info) { return std::string(info.param.name); });

TEST(PathFinding, StartAndGoalInOneTileIsReachedWithAnEmptyPath)
{
    AsciiGrid g = MakeAsciiGrid({"..", ".."});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    Path path;
    EXPECT_EQ(finder.ComputePath(10, 10, 0, -20, 30, 0, &path, false), PathFinding::k_reached);
    EXPECT_EQ(path.count, 0);
    EXPECT_EQ(finder.GetPathLength(path), 0);
}

TEST(PathFinding, AGoalOffTheGroundIsReplacedByTheNearestWalkableTileTowardsTheStart)
{
    AsciiGrid g = MakeAsciiGrid({"S....##", "....###"});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    Path path;
    EXPECT_EQ(finder.ComputePath(0, 0, 0, Centre(6), 0, 0, &path, false), PathFinding::k_substitute);
    ASSERT_GT(path.count, 0);
    EXPECT_EQ(path.nodes[path.count - 1]->column, 4);
    EXPECT_EQ(path.nodes[path.count - 1]->row, 0);
    // Nothing walkable between: no path at all, and a goal off every grid finds the edge.
    AsciiGrid walled = MakeAsciiGrid({"S#####"});
    Grid* walledGrids[] = {walled.grid.get()};
    PathFinding walledFinder(1, walledGrids, k_maxStep);
    // Only the start itself is walkable on the line: it stands in for the goal.
    EXPECT_EQ(walledFinder.ComputePath(0, 0, 0, Centre(5), 0, 0, &path, false), PathFinding::k_substitute);
    EXPECT_EQ(path.count, 0);
    EXPECT_EQ(finder.ComputePath(0, 0, 0, Centre(3), 1e9f, 0, &path, false), PathFinding::k_substitute);
}

TEST(PathFinding, AnUnusableStartGivesNoPath)
{
    AsciiGrid g = MakeAsciiGrid({"#...", "...."});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    Path path;
    EXPECT_EQ(finder.ComputePath(0, 0, 0, Centre(3), 0, 0, &path, false), PathFinding::k_noPath);
    EXPECT_EQ(finder.ComputePath(-500, 0, 0, Centre(3), 0, 0, &path, false), PathFinding::k_noPath);
    EXPECT_EQ(finder.ComputePath(Centre(1), 0, 0, Centre(3), 0, 1, &path, false), PathFinding::k_noPath);
    EXPECT_EQ(finder.ComputePath(Centre(1), 0, -1, Centre(3), 0, 0, &path, false), PathFinding::k_noPath);
}

TEST(PathFinding, AnUnreachableGoalEndsAtTheNodeClosestToIt)
{
    AsciiGrid g = MakeAsciiGrid({"S..#.G", "...#..", "...#.."});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    Path path;
    EXPECT_EQ(finder.ComputePath(0, 0, 0, Centre(5), 0, 0, &path, false), PathFinding::k_partial);
    ASSERT_GT(path.count, 0);
    EXPECT_EQ(path.nodes[path.count - 1]->column, 2);
    EXPECT_EQ(path.nodes[path.count - 1]->row, 0);
}

TEST(PathFinding, ObstructedTilesAreClosedAndClearedObstaclesReopenThem)
{
    AsciiGrid g = MakeAsciiGrid({"S...G"});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    finder.SetZoneObstructed(Centre(2), 0, Centre(2), 0, 0, true);
    EXPECT_TRUE(finder.IsZoneObstructed(Centre(1), 0, Centre(3), 0, 0));
    Path path;
    EXPECT_EQ(finder.ComputePath(0, 0, 0, Centre(4), 0, 0, &path, false), PathFinding::k_partial);
    PathNode* blocked = finder.GetNode(2, 0, 0);
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->state, PathNode::k_closed);
    finder.SetZoneObstructed(Centre(2), 0, Centre(2), 0, 0, false);
    EXPECT_FALSE(finder.IsZoneObstructed(Centre(1), 0, Centre(3), 0, 0));
    EXPECT_EQ(finder.ComputePath(0, 0, 0, Centre(4), 0, 0, &path, false), PathFinding::k_reached);
    // Corners given the wrong way round touch nothing.
    finder.SetZoneObstructed(Centre(3), 0, Centre(1), 0, 0, true);
    EXPECT_FALSE(finder.IsZoneObstructed(Centre(0), 0, Centre(4), 0, 0));
    finder.SetZoneJumpable(Centre(3), 0, Centre(1), 0, 0, true);
    EXPECT_FALSE(Grid::IsJumpable(g.grid->Tile(2, 0)));
    finder.SetZoneJumpable(Centre(1), -1000, Centre(9), 1000, 0, true);
    EXPECT_TRUE(Grid::IsJumpable(g.grid->Tile(4, 0)));
    EXPECT_FALSE(Grid::IsJumpable(g.grid->Tile(0, 0)));
}

TEST(PathFinding, NodesAreMadeByTheFirstSearchOrLookUp)
{
    AsciiGrid g = MakeAsciiGrid({"S...G", "....."});
    Grid* grids[] = {g.grid.get()};
    // A look-up before any search makes its node; outside the grid there is none.
    PathFinding looked(1, grids, k_maxStep);
    PathNode* node = looked.GetNode(3, 1, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->column, 3);
    EXPECT_EQ(node->row, 1);
    EXPECT_EQ(looked.GetNode(5, 0, 0), nullptr);
    EXPECT_EQ(looked.GetNode(0, 0, 1), nullptr);
    Path path;
    EXPECT_EQ(looked.ComputePath(0, 0, 0, Centre(4), 0, 0, &path, false), PathFinding::k_reached);
    EXPECT_EQ(path.count, 4);
    // A first search on a fresh finder, and a finder with no grid at all.
    PathFinding searched(1, grids, k_maxStep);
    EXPECT_EQ(searched.ComputePath(0, 0, 0, Centre(4), Centre(1), 0, &path, false), PathFinding::k_reached);
    EXPECT_EQ(path.nodes[path.count - 1]->column, 4);
    PathFinding empty(0, nullptr, k_maxStep);
    EXPECT_EQ(empty.GetNodeCapacity(), 0);
    EXPECT_EQ(empty.ComputePath(0, 0, 0, Centre(4), 0, 0, &path, false), PathFinding::k_noPath);
    EXPECT_EQ(empty.GetNode(0, 0, 0), nullptr);
}

TEST(PathFinding, LongCostlyPathsDoNotWrapTheirCost)
{
    // 60 steps of 1210 each: far beyond what 16 bits hold.
    AsciiGrid g = MakeAsciiGrid({"S" + std::string(59, '$') + "G"});
    g.grid->UpdateTileCost(60, 0, 120);
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    Path path;
    ASSERT_EQ(finder.ComputePath(0, 0, 0, Centre(60), 0, 0, &path, true), PathFinding::k_reached);
    ASSERT_EQ(path.count, 60);
    EXPECT_EQ(path.nodes[59]->cost, 60 * 1210);
    EXPECT_EQ(finder.GetPathLength(path), 60 * 1210 * 10);
}

TEST(PathFinding, TheExpansionLimitEndsALongSearchAtTheBestNode)
{
    // The largest grid the pool covers whole, with a wall that forces a long way round.
    std::vector<std::string> rows(101, std::string(101, '.'));
    for (int r = 0; r < 100; ++r)
        rows[static_cast<std::size_t>(r)][50] = '#';
    AsciiGrid g = MakeAsciiGrid(rows);
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    EXPECT_EQ(finder.GetNodeCapacity(), 10201);
    Path path;
    int result = finder.ComputePath(Centre(0), Centre(0), 0, Centre(100), Centre(0), 0, &path, false);
    EXPECT_EQ(result, PathFinding::k_partial);
    EXPECT_EQ(finder.GetExpansions(), PathFinding::k_maxExpansions + 1);
    EXPECT_EQ(PathFinding::GetHighestCost() >= PathFinding::k_maxExpansions + 1, true);
    ASSERT_GT(path.count, 0);
    EXPECT_GE(WalkedCost(*g.grid, {0, 0}, path, false), 0);
    // The best node is as close as the wall allows: next to it.
    EXPECT_EQ(path.nodes[path.count - 1]->column, 49);

    // A grid far beyond the pool: the search still ends, by legal moves.
    std::vector<std::string> big(256, std::string(256, '.'));
    AsciiGrid large = MakeAsciiGrid(big);
    Grid* largeGrids[] = {large.grid.get()};
    PathFinding largeFinder(1, largeGrids, k_maxStep);
    EXPECT_EQ(largeFinder.GetNodeCapacity(), PathFinding::k_maxNodes);
    result = largeFinder.ComputePath(0, 0, 0, Centre(255), Centre(255), 0, &path, false);
    EXPECT_TRUE(result == PathFinding::k_reached || result == PathFinding::k_partial);
    EXPECT_GE(WalkedCost(*large.grid, {0, 0}, path, false), 0);
}

TEST(PathFinding, FloorsJoinThroughLinkedTilesAndJumpableLedges)
{
    // Floor 0 is cut in two by a gap; floor 1 is a bridge over the gap whose ends lie beside
    // floor 0's raised ground at the same height.
    AsciiGrid ground = MakeAsciiGrid({"S.1##1.G", "..1##1.."});
    AsciiGrid bridge = MakeAsciiGrid({"###..###", "########"}, 100, 10.0f);
    Grid* grids[] = {ground.grid.get(), bridge.grid.get()};
    PathFinding finder(2, grids, k_maxStep);
    EXPECT_EQ(Grid::Connection(ground.grid->Tile(2, 0)), 2);
    EXPECT_EQ(Grid::Connection(bridge.grid->Tile(3, 0)), 1);
    Path path;
    ASSERT_EQ(finder.ComputePath(0, 0, 0, Centre(7), 0, 0, &path, false), PathFinding::k_reached);
    bool crossed = false;
    for (int i = 0; i < path.count; ++i)
        crossed |= path.nodes[i]->grid == 1;
    EXPECT_TRUE(crossed);
    EXPECT_EQ(path.nodes[path.count - 1]->grid, 0);

    // Without the link the far side is out of reach.
    AsciiGrid cut = MakeAsciiGrid({"S.1##1.G"});
    Grid* cutGrids[] = {cut.grid.get()};
    PathFinding cutFinder(1, cutGrids, k_maxStep);
    EXPECT_EQ(cutFinder.ComputePath(0, 0, 0, Centre(7), 0, 0, &path, false), PathFinding::k_partial);
}

TEST(PathFinding, MarkedJointsAreResolvedToTheFloorBeside)
{
    AsciiGrid lower = MakeAsciiGrid({"..+.."});
    AsciiGrid upper = MakeAsciiGrid({"###+#"});
    AsciiGrid lonely = MakeAsciiGrid({"+...."});
    Grid* grids[] = {lower.grid.get(), upper.grid.get()};
    // Heights far apart so only the markers link the floors.
    upper.grid->GetRealTile(3, 0) = Grid::MakeTile(true, 900, 0, false, 15);
    PathFinding finder(2, grids, k_maxStep);
    EXPECT_EQ(Grid::Connection(lower.grid->Tile(2, 0)), 2);
    EXPECT_EQ(Grid::Connection(upper.grid->Tile(3, 0)), 1);
    Grid* alone[] = {lonely.grid.get()};
    PathFinding lonelyFinder(1, alone, k_maxStep);
    EXPECT_EQ(Grid::Connection(lonely.grid->Tile(0, 0)), 0);
}

TEST(PathFinding, TheGenerationWrapsAndClearsThePool)
{
    AsciiGrid g = MakeAsciiGrid({"S.G"});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    PathNode* out = nullptr;
    std::uint16_t const first = finder.GetGeneration();
    int searches = 0;
    while (finder.GetGeneration() != PathFinding::k_generationWrap - 1 && searches < 70000) {
        finder.ComputePathNode(0, 0, 0, 2, 0, 0, &out, false);
        ++searches;
    }
    EXPECT_EQ(searches, PathFinding::k_generationWrap - 1 - first);
    EXPECT_EQ(finder.ComputePathNode(0, 0, 0, 2, 0, 0, &out, false), PathFinding::k_reached);
    EXPECT_EQ(finder.GetGeneration(), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->column, 2);
}

TEST(PathFinding, CornersAreRoundedAndTheFarthestClearNodeIsChosen)
{
    AsciiGrid g = MakeAsciiGrid({"S.....", "......", "......", "......"});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    Path path;
    ASSERT_EQ(finder.ComputePath(0, 0, 0, Centre(3), Centre(3), 0, &path, false), PathFinding::k_reached);
    ASSERT_EQ(path.count, 3);
    PathNode* farthest = finder.FindFarthestClearNode(0, 0, 0, path);
    ASSERT_NE(farthest, nullptr);
    EXPECT_EQ(farthest->column, 3);
    EXPECT_EQ(farthest->row, 3);

    // A diagonal step beside one blocked corner goes round by the open one.
    AsciiGrid corner = MakeAsciiGrid({"S#", ".G"});
    Grid* cornerGrids[] = {corner.grid.get()};
    PathFinding cornerFinder(1, cornerGrids, k_maxStep);
    ASSERT_EQ(cornerFinder.ComputePath(0, 0, 0, Centre(1), Centre(1), 0, &path, false), PathFinding::k_reached);
    ASSERT_EQ(path.count, 1);
    PathNode* diagonal = path.nodes[0];
    cornerFinder.RoundPathCorners(0, 0, 0, path);
    EXPECT_EQ(diagonal->state, PathNode::k_replaced);
    EXPECT_EQ(path.nodes[0]->column, 0);
    EXPECT_EQ(path.nodes[0]->row, 1);
}

TEST(PathFinding, LineTestsHolesAndCostsAroundAPoint)
{
    AsciiGrid g = MakeAsciiGrid({".......", "...#...", ".......", "...9..."});
    Grid* grids[] = {g.grid.get()};
    PathFinding finder(1, grids, k_maxStep);
    EXPECT_TRUE(finder.IsPathClear(0, 0, 0, Centre(6), 0, 0));
    EXPECT_FALSE(finder.IsPathClear(0, Centre(1), 0, Centre(6), Centre(1), 0));
    EXPECT_FALSE(finder.IsPathClear(0, 0, 0, Centre(60), 0, 0));
    EXPECT_FALSE(finder.IsPathClear(0, 0, -1, Centre(6), 0, 0));
    // Width of similar ground around a point, along x and along z.
    EXPECT_FALSE(finder.IsHole(Centre(1), Centre(0), 0, 3));
    EXPECT_TRUE(finder.IsHole(Centre(3), Centre(2), 0, 5));
    EXPECT_TRUE(finder.IsHole(Centre(3), Centre(3), 0, 3));

    finder.UpdateTileCost(0, Centre(2), Centre(2), 50, 2, 20);
    EXPECT_EQ(Grid::Cost(g.grid->Tile(2, 2)), 50);
    EXPECT_EQ(Grid::Cost(g.grid->Tile(3, 3)), 30);
    EXPECT_EQ(Grid::Cost(g.grid->Tile(4, 0)), 10);
    EXPECT_EQ(Grid::Cost(g.grid->Tile(5, 2)), 0);
    finder.UpdateTileCost(0, Centre(2), Centre(2), -50, 2, 20);
    EXPECT_EQ(Grid::Cost(g.grid->Tile(2, 2)), 0);
    EXPECT_EQ(Grid::Cost(g.grid->Tile(4, 0)), 0);
}

TEST(PathFinding, AWalkBlockedOnOneFloorGoesOnOnTheNextAtAClimbableHeight)
{
    // Floor 0 has a gap at column 3; floor 1 (5 units higher) runs from the gap to the start, so
    // a walk stopped in the gap goes on there.
    AsciiGrid ground = MakeAsciiGrid({"...#..."});
    AsciiGrid bridge = MakeAsciiGrid({"....###"}, 100, 5.0f);
    AsciiGrid high = MakeAsciiGrid({"....###"}, 100, 500.0f);
    Grid* grids[] = {ground.grid.get(), bridge.grid.get()};
    PathFinding finder(2, grids, k_maxStep);
    int floor = -1;
    EXPECT_TRUE(finder.IsPathClearNextFloor(Centre(0), 0, 0, Centre(6), 0, floor));
    EXPECT_EQ(floor, 1);
    EXPECT_TRUE(finder.IsPathClear(Centre(0), 0, 0, Centre(6), 0, 1));
    // A bridge far above: its walk succeeds but the height does not match.
    Grid* highGrids[] = {ground.grid.get(), high.grid.get()};
    PathFinding highFinder(2, highGrids, k_maxStep);
    EXPECT_FALSE(highFinder.IsPathClearNextFloor(Centre(0), 0, 0, Centre(6), 0, floor));
    // On one floor the gap stops it.
    Grid* alone[] = {ground.grid.get()};
    PathFinding aloneFinder(1, alone, k_maxStep);
    EXPECT_FALSE(aloneFinder.IsPathClear(Centre(0), 0, 0, Centre(6), 0, 0));
}

} // namespace
