/*
 * Searches for walking routes over several floor grids of tiles and answers questions about the
 * ground between two points. The constructor keeps the usable grids and links their touching
 * tiles; after that a search expands pooled nodes by lowest cost plus estimate, stepping to
 * another floor where tiles are linked. ComputePath turns world positions into tiles, runs the
 * search and lists the nodes it found. Those nodes and the list live in storage the next search
 * reuses, so smoothing, measuring and following a path must come before another search. The zone
 * and cost setters change the grids, which later searches then read.
 */
#include "AI/PathFinding.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "AI/PathFindingGrid.h"

#include "lumora/core/line3d.h"
#include "lumora/video/image/SColor.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

// These three are shared by all PathFinding objects. s_highestCost is the largest number of nodes
// expanded in one request, not a path's cost, and it runs on when ResetDebugStats clears the other
// two.
int PathFinding::s_numPathRequests = 0;
int PathFinding::s_numInvestigatedNodes = 0;
int PathFinding::s_highestCost = 0;

namespace {

using Grid = PathFindingGrid;

// Costs stay far below the 32-bit limit whatever the path's length.
constexpr std::int32_t k_costLimit = std::numeric_limits<std::int32_t>::max() / 4;

// The sum is made in 64 bits before it is capped, so it cannot overflow on the way. A capped cost
// plus a capped estimate is still below the 32-bit limit.
std::int32_t AddCost(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{a} + b, k_costLimit));
}

// Connection fields hold grid index + 1 in four bits, with 15 reserved.
constexpr int k_maxConnectedGrid = 13;
// A node stores its grid number in a std::int8_t; 127 grids give numbers up to 126, which fit.
constexpr int k_maxGrids = 127;

} // namespace

// A missing or invalid grid keeps its slot as a null pointer, so the callers' grid numbers still
// match the array they passed. Connections are resolved before any search, because nodes copy the
// tile words, links included.
PathFinding::PathFinding(int gridCount, PathFindingGrid* const* grids, int maxStep) : m_maxStep(maxStep)
{
    gridCount = std::clamp(gridCount, 0, k_maxGrids);
    m_grids.assign(static_cast<std::size_t>(gridCount), nullptr);
    for (int g = 0; g < gridCount; ++g) {
        PathFindingGrid* grid = grids != nullptr ? grids[g] : nullptr;
        m_grids[static_cast<std::size_t>(g)] = grid != nullptr && grid->Valid() ? grid : nullptr;
    }
    // The first usable grid's tile size serves all floors when heights and path lengths are
    // converted.
    m_tileSize = 0;
    for (PathFindingGrid* grid : m_grids)
        if (grid != nullptr && m_tileSize == 0)
            m_tileSize = grid->GetTileSize();
    // The tile size is a divisor in EstimateCost and Examine, so it must not be zero, even with no
    // usable grid.
    if (m_tileSize <= 0)
        m_tileSize = 1;
    for (PathFindingGrid* grid : m_grids) {
        if (grid == nullptr)
            continue;
        // Widened before multiplying, so a big grid cannot overflow. The total is capped at
        // k_maxNodes because m_nodeIndex holds pool positions plus one in 16 bits.
        std::int64_t const tiles = std::int64_t{grid->Columns()} * grid->Rows();
        // All floors' tiles, not the largest floor's: a search that crosses floors must not run
        // out of nodes before it has seen every tile it may reach.
        m_capacity = static_cast<int>(std::min<std::int64_t>(std::int64_t{m_capacity} + tiles, k_maxNodes));
    }
    ResolveGridConnections();
    InitNodes();
}

// Sizes the pool, the open list and the path storage to the same capacity. A node enters the open
// list once per search, so neither list needs more room than the pool.
void PathFinding::MakeNodes()
{
    // Made by the first search, not with the grids: a level loads them whether or not anything
    // searches, and filling them was a tenth of a level's load.
    m_nodesMade = true;
    // One entry per tile: 0 for no node, otherwise the pool position plus one. A null grid keeps
    // an empty list.
    m_nodeIndex.resize(m_grids.size());
    for (std::size_t g = 0; g < m_grids.size(); ++g)
        if (m_grids[g] != nullptr)
            m_nodeIndex[g].assign(static_cast<std::size_t>(std::int64_t{m_grids[g]->Columns()} * m_grids[g]->Rows()), 0);
    m_pool.assign(static_cast<std::size_t>(m_capacity), PathNode{});
    m_open.assign(static_cast<std::size_t>(m_capacity), nullptr);
    m_pathStorage.assign(static_cast<std::size_t>(m_capacity), nullptr);
}

PathFinding::~PathFinding() = default;

// Links tiles of different floors by writing each one's grid number into the other. Pairs are
// found from the lower-numbered grid and written on both sides at once. Tiles marked unresolved
// link to neighbours that already carry a connection; other walkable tiles link where the two
// floors are nearly level. A tile has one connection field, so if several neighbours fit, the last
// one visited stays.
void PathFinding::ResolveGridConnections()
{
    int const count = GetGridCount();
    static constexpr int k_near[4][2] = {{-1, 0}, {0, 1}, {0, -1}, {1, 0}};
    // The four neighbours, on every later grid a connection can name, of the tile's centre.
    auto forLaterNeighbours = [&](int g, Grid& grid, int c, int r, auto&& visit) {
        // Both numbers must be at most 13, as grid 13 is stored as 14 and 15 is reserved. Grids
        // above that get no links, and their unresolved marks are cleared below.
        for (int h = g + 1; h < count && g <= k_maxConnectedGrid && h <= k_maxConnectedGrid; ++h) {
            Grid* other = m_grids[static_cast<std::size_t>(h)];
            if (other == nullptr)
                continue;
            // Copies, because ConvertTo rewrites them as the other grid's column and row.
            int oc = c;
            int orow = r;
            grid.ConvertTo(*other, oc, orow);
            for (auto const& d : k_near)
                if (other->InBounds(oc + d[0], orow + d[1]))
                    visit(h, *other, oc + d[0], orow + d[1]);
        }
    };
    for (int g = 0; g < count; ++g) {
        Grid* grid = m_grids[static_cast<std::size_t>(g)];
        if (grid == nullptr)
            continue;
        bool later = false;
        for (int h = g + 1; h < count && g <= k_maxConnectedGrid && h <= k_maxConnectedGrid && !later; ++h)
            later = m_grids[static_cast<std::size_t>(h)] != nullptr;
        // Nothing to link to (a level's last or only floor): a walk over the tile words, not a
        // look-up per tile.
        if (!later) {
            grid->ClearUnresolvedConnections();
            continue;
        }
        for (int r = 0; r < grid->Rows(); ++r) {
            for (int c = 0; c < grid->Columns(); ++c) {
                std::uint32_t const tile = grid->GetTile(c, r);
                if (static_cast<std::uint32_t>(Grid::Connection(tile)) == Grid::k_connectionUnresolved) {
                    bool linked = false;
                    forLaterNeighbours(g, *grid, c, r, [&](int h, Grid& other, int nc, int nr) {
                        // The neighbour must be marked as a joint itself or be linked already.
                        // Once it is linked its mark is gone, so it is not treated as unresolved
                        // when its own grid's turn comes.
                        if (Grid::Connection(other.GetTile(nc, nr)) == 0)
                            return;
                        other.SetTileConnection(nc, nr, g);
                        grid->SetTileConnection(c, r, h);
                        linked = true;
                    });
                    // The search reads a nonzero field as grid number plus one, so a mark left
                    // without a partner must not stay behind.
                    if (!linked)
                        grid->ClearTileConnection(c, r);
                } else if (Grid::IsWalkable(tile)) {
                    int const height = Grid::Height(tile);
                    forLaterNeighbours(g, *grid, c, r, [&](int h, Grid& other, int nc, int nr) {
                        std::uint32_t const near = other.GetTile(nc, nr);
                        if (!Grid::IsWalkable(near))
                            return;
                        // Heights are relative to each grid's base, so the bases are added before
                        // comparing. A tile of height 20 on a floor based at 300 and one of height
                        // 310 on a floor based at 0 differ by 10, and link if the maximum step is
                        // 50. A difference equal to the maximum step does not link here, though
                        // Examine accepts it within a floor.
                        std::int64_t const diff = std::int64_t{Grid::Height(near)} + static_cast<std::int64_t>(other.BaseY()) -
                                                  static_cast<std::int64_t>(grid->BaseY()) - height;
                        if (std::llabs(diff) >= m_maxStep)
                            return;
                        grid->SetTileConnection(c, r, h);
                        other.SetTileConnection(nc, nr, g);
                    });
                }
            }
        }
    }
}

// Starts a new search without clearing the pool: raising the generation makes all nodes with an
// older stamp stale, and the pool is filled again from the front. Nodes of an earlier path may
// therefore be overwritten from here on.
void PathFinding::InitNodes()
{
    m_openCount = 0;
    m_nodesUsed = 0;
    m_expansions = 0;
    m_generation = static_cast<std::uint16_t>((m_generation + 1) % k_generationWrap);
    // After the counter wraps, old stamps could equal new generations and stale nodes would pass
    // as current, so the pool is wiped and counting starts again at 1.
    if (m_generation == 0 && m_nodesMade) {
        m_generation = 1;
        std::fill(m_pool.begin(), m_pool.end(), PathNode{});
    }
}

// Gives the current search's node for a tile, making it on first use. Null means no such grid, a
// tile out of bounds or a full pool, so callers must check.
PathNode* PathFinding::GetNode(int col, int row, int grid)
{
    Grid* g = GetGrid(grid);
    if (g == nullptr || !g->InBounds(col, row))
        return nullptr;
    if (!m_nodesMade)
        MakeNodes();
    std::size_t const index = static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * static_cast<std::size_t>(g->Columns());
    std::uint16_t& entry = m_nodeIndex[static_cast<std::size_t>(grid)][index];
    if (entry != 0) {
        PathNode& node = m_pool[entry - 1u];
        // An entry may be left from an earlier search, and its slot may since have gone to another
        // tile. Position, grid and stamp must all match before the node is reused.
        if (node.column == col && node.row == row && node.grid == grid && node.stamp == m_generation)
            return &node;
    }
    // Slots already stamped in this generation are stepped over, so a live node is not
    // overwritten.
    while (m_nodesUsed < m_capacity && m_pool[static_cast<std::size_t>(m_nodesUsed)].stamp == m_generation)
        ++m_nodesUsed;
    if (m_nodesUsed >= m_capacity) {
        entry = 0;
        return nullptr;
    }
    PathNode& node = m_pool[static_cast<std::size_t>(m_nodesUsed)];
    ++m_nodesUsed;
    entry = static_cast<std::uint16_t>(m_nodesUsed);
    node = PathNode{};
    node.stamp = m_generation;
    node.state = PathNode::k_new;
    // The tile word is copied once; changes to the grid during the node's generation do not reach
    // it.
    node.tile = g->GetTile(col, row);
    node.column = col;
    node.row = row;
    node.grid = static_cast<std::int8_t>(grid);
    return &node;
}

// Estimates the remaining cost as columns plus rows plus height in tile sizes, times 10. With 3
// columns, 2 rows, a height difference of 250 and a tile size of 100 that is (3 + 2 + 2) * 10 =
// 70. A diagonal neighbour counts 20 although the step costs 14, so the search leans towards the
// goal and the cheapest path is not guaranteed.
int PathFinding::EstimateCost(int col, int row, int height, int grid, int goalCol, int goalRow, int goalHeight, int goalGrid) const
{
    Grid const* from = GetGrid(grid);
    Grid const* to = GetGrid(goalGrid);
    // Columns and rows of different floors cannot be compared directly, so the position is first
    // expressed in the goal's grid.
    if (from != nullptr && to != nullptr && from != to)
        from->ConvertTo(*to, col, row);
    std::int64_t const estimate =
        (std::llabs(std::int64_t{goalCol} - col) + std::llabs(std::int64_t{goalRow} - row) +
         std::llabs(std::int64_t{goalHeight} - height) / m_tileSize) *
        10;
    return static_cast<int>(std::min<std::int64_t>(estimate, k_costLimit));
}

int PathFinding::NodeEstimate(PathNode const& node, PathNode const& goal) const
{
    return EstimateCost(node.column, node.row, Grid::Height(node.tile), node.grid, goal.column, goal.row, Grid::Height(goal.tile),
                        goal.grid);
}

// Tries the step from current to one neighbour and opens the neighbour, or gives it a cheaper
// parent. With base cost 14, a height difference of 30, a tile size of 100 and a tile cost of 2,
// the step costs 14 + 3 + 20 = 37. Closed nodes are not opened again.
void PathFinding::Examine(PathNode& current, int col, int row, int grid, int baseCost, bool useTileCost, PathNode const& goal)
{
    PathNode* next = GetNode(col, row, grid);
    if (next == nullptr || next->state == PathNode::k_closed)
        return;
    if (!Grid::IsWalkable(next->tile)) {
        // Closing an unwalkable tile lets later looks at it end at the first test.
        next->state = PathNode::k_closed;
        return;
    }
    int const hCurrent = Grid::Height(current.tile);
    int const hNext = Grid::Height(next->tile);
    // From a jumpable tile a step to the same height or lower is allowed whatever the drop; it
    // skips the step limit, the height cost and the need for a link.
    bool const drop = Grid::IsJumpable(current.tile) && hNext <= hCurrent;
    std::int32_t step = baseCost;
    if (grid == current.grid) {
        if (!drop) {
            int const d = std::abs(hNext - hCurrent);
            if (d > m_maxStep)
                return;
            step = baseCost + d * 10 / m_tileSize;
        }
    } else if (!drop && Grid::Connection(next->tile) != current.grid + 1) {
        // Without a drop, the tile on the other floor must link back to this one. The field holds
        // grid number plus one, hence the + 1.
        return;
    }
    if (useTileCost)
        step += Grid::Cost(next->tile) * 10;
    std::int32_t const cost = AddCost(current.cost, step);
    if (next->state == PathNode::k_open) {
        if (cost < next->cost) {
            // The node is already in the open list, which is scanned afresh at each pick, so
            // changing its cost needs no reordering. The estimate depends on position alone and
            // stays.
            next->cost = cost;
            next->parent = &current;
        }
        return;
    }
    if (next->state != PathNode::k_new || m_openCount >= m_capacity)
        return;
    next->cost = cost;
    next->estimate = NodeEstimate(*next, goal);
    next->parent = &current;
    next->state = PathNode::k_open;
    m_open[static_cast<std::size_t>(m_openCount++)] = next;
}

// Runs the search on tiles and hands back the last node, whose parent links lead to the start.
// k_reached means the asked tile, k_substitute a walkable tile chosen in its place, and k_partial
// the closest node found when the goal was not reached. For k_noPath out stays null.
int PathFinding::ComputePathNode(int col0, int row0, int grid0, int col1, int row1, int grid1, PathNode** out, bool useTileCost)
{
    if (out != nullptr)
        *out = nullptr;
    InitNodes();
    PathNode* start = GetNode(col0, row0, grid0);
    if (start == nullptr)
        return k_noPath;
    if (!Grid::IsWalkable(start->tile)) {
        // A start off its own floor's walkable ground may stand on a floor joint of another.
        Grid const* startGrid = GetGrid(grid0);
        float x = 0;
        float z = 0;
        startGrid->TileToWorldPosition(col0, row0, x, z);
        start = nullptr;
        // Floors are tried in number order, the start's own included; the first with a linked tile
        // at this world position becomes the start.
        for (int g = 0; g < GetGridCount() && start == nullptr; ++g) {
            Grid const* grid = GetGrid(g);
            if (grid == nullptr)
                continue;
            int c = 0;
            int r = 0;
            grid->WorldToTilePosition(x, z, c, r);
            PathNode* node = GetNode(c, r, g);
            if (node != nullptr && Grid::Connection(node->tile) != 0)
                start = node;
        }
        if (start == nullptr)
            return k_noPath;
    }

    Grid* goalGrid = GetGrid(grid1);
    if (goalGrid == nullptr)
        return k_noPath;
    PathNode* const firstGoal = GetNode(col1, row1, grid1);
    PathNode* goal = firstGoal;
    if (goal == nullptr) {
        // A goal without a node, such as one beyond the grid's edge, gets this node outside the
        // pool, so the walkable test below has something to read.
        m_substituteGoal = PathNode{};
        m_substituteGoal.tile = 0;
        m_substituteGoal.column = col1;
        m_substituteGoal.row = row1;
        m_substituteGoal.grid = static_cast<std::int8_t>(grid1);
        m_substituteGoal.stamp = m_generation;
        goal = &m_substituteGoal;
    }
    if (!Grid::IsWalkable(goal->tile)) {
        int c = col1;
        int r = row1;
        // The start's column and row are passed in, and c and r carry the goal in and the chosen
        // tile out. The new goal differs from firstGoal, which is what later makes the result
        // k_substitute.
        if (!goalGrid->FindClosestValidTile(start->column, start->row, c, r))
            return k_noPath;
        goal = GetNode(c, r, grid1);
        if (goal == nullptr)
            return k_noPath;
    }

    start->cost = 0;
    start->parent = nullptr;
    start->estimate = NodeEstimate(*start, *goal);
    start->state = PathNode::k_open;
    m_open[static_cast<std::size_t>(m_openCount++)] = start;
    PathNode* best = start;

    // Column step, row step and cost: 10 for a straight step and 14, about 10 times the square
    // root of 2, for a diagonal.
    static constexpr int k_around[8][3] = {{-1, 1, 14}, {-1, 0, 10}, {-1, -1, 14}, {0, 1, 10},
                                           {0, -1, 10}, {1, 1, 14},  {1, 0, 10},   {1, -1, 14}};
    static constexpr int k_near[4][2] = {{-1, 0}, {0, 1}, {0, -1}, {1, 0}};
    while (m_openCount > 0) {
        // The open list is unsorted, so it is scanned whole for the lowest sum; on a tie the
        // earlier slot wins. The picked slot is refilled with the last entry, which is why the
        // order is not kept.
        int pick = 0;
        std::int64_t pickSum = std::int64_t{m_open[0]->cost} + m_open[0]->estimate;
        for (int i = 1; i < m_openCount; ++i) {
            std::int64_t const sum = std::int64_t{m_open[static_cast<std::size_t>(i)]->cost} + m_open[static_cast<std::size_t>(i)]->estimate;
            if (sum < pickSum) {
                pick = i;
                pickSum = sum;
            }
        }
        PathNode& current = *m_open[static_cast<std::size_t>(pick)];
        m_open[static_cast<std::size_t>(pick)] = m_open[static_cast<std::size_t>(m_openCount - 1)];
        --m_openCount;
        current.state = PathNode::k_closed;

        // The goal is tested when picked, not when first seen, so a cheaper parent found in the
        // meantime still counts.
        if (&current == goal) {
            if (out != nullptr)
                *out = goal;
            return goal == firstGoal ? k_reached : k_substitute;
        }
        // Remembers the node nearest the goal by estimate, the cheaper one on a tie, for a partial
        // result.
        if (current.estimate < best->estimate || (current.estimate == best->estimate && current.cost < best->cost))
            best = &current;

        for (auto const& a : k_around)
            Examine(current, current.column + a[0], current.row + a[1], current.grid, a[2], useTileCost, *goal);
        int const link = Grid::Connection(current.tile);
        if (link != 0 && GetGrid(link - 1) != nullptr) {
            int c = current.column;
            int r = current.row;
            // On the linked floor the four straight neighbours of the matching tile are tried, the
            // same pattern ResolveGridConnections uses to make links.
            GetGrid(current.grid)->ConvertTo(*GetGrid(link - 1), c, r);
            for (auto const& d : k_near)
                Examine(current, c + d[0], r + d[1], link - 1, 10, useTileCost, *goal);
        }
        // Bounds the time of one search; the best node so far is then returned as a partial path.
        if (++m_expansions > k_maxExpansions)
            break;
    }
    if (best == start)
        return k_noPath;
    if (out != nullptr)
        *out = best;
    return k_partial;
}

// Finds a path between world positions and lists its nodes in walking order, leaving out the start
// tile. If start and goal share a tile the result can be k_reached with a count of 0 and null
// nodes, so check both. The list points into m_pathStorage, which the next call overwrites. With a
// null path the result alone is returned.
int PathFinding::ComputePath(float x0, float z0, int grid0, float x1, float z1, int grid1, Path* path, bool useTileCost)
{
    if (path != nullptr)
        *path = Path{};
    Grid const* from = GetGrid(grid0);
    Grid const* to = GetGrid(grid1);
    if (from == nullptr || to == nullptr)
        return k_noPath;
    int c0 = 0;
    int r0 = 0;
    int c1 = 0;
    int r1 = 0;
    from->WorldToTilePosition(x0, z0, c0, r0);
    to->WorldToTilePosition(x1, z1, c1, r1);
    PathNode* end = nullptr;
    int const result = ComputePathNode(c0, r0, grid0, c1, r1, grid1, &end, useTileCost);
    ++s_numPathRequests;
    s_numInvestigatedNodes += m_expansions;
    s_highestCost = std::max(s_highestCost, m_expansions);
    if (path == nullptr || end == nullptr)
        return result;
    int count = 0;
    for (PathNode* node = end; node != nullptr && node->parent != nullptr; node = node->parent)
        ++count;
    count = std::min(count, m_capacity);
    // Parents lead backwards, so the storage is filled from its end. With a capacity of 100 and 3
    // nodes, slots 99, 98 and 97 are written, and the path begins at slot 97.
    int slot = m_capacity;
    PathNode* node = end;
    while (node != nullptr && node->parent != nullptr && slot > m_capacity - count) {
        node->state = PathNode::k_onPath;
        m_pathStorage[static_cast<std::size_t>(--slot)] = node;
        node = node->parent;
    }
    if (node != nullptr)
        node->state = PathNode::k_pathStart;
    path->count = count;
    path->nodes = count > 0 ? &m_pathStorage[static_cast<std::size_t>(slot)] : nullptr;
    return result;
}

// Turns the last node's cost plus estimate into world units: cost 34, estimate 20 and tile size
// 100 give 540. At the goal the estimate is 0; for a partial path it adds the guessed rest. Tile
// costs used in the search count as length too. If RoundPathCorners has swapped the last entry,
// the swapped-in node is read.
int PathFinding::GetPathLength(Path const& path) const
{
    if (path.count <= 0 || path.nodes == nullptr)
        return 0;
    PathNode const& last = *path.nodes[path.count - 1];
    std::int64_t const length = (std::int64_t{last.cost} + last.estimate) * m_tileSize / 10;
    return static_cast<int>(std::min<std::int64_t>(length, std::numeric_limits<int>::max()));
}

// Replaces diagonal steps by a straight neighbour without changing the count. Going from (2,2) to
// (3,3), the candidates are (2,3) and (3,2). If one is walkable it takes the entry's place; if
// both are, the one whose height alone lies between the two ends does, and otherwise the diagonal
// stays. It must run before the next search, since it takes nodes of the current generation.
void PathFinding::RoundPathCorners(float x, float z, int grid, Path& path)
{
    Grid const* g = GetGrid(grid);
    if (g == nullptr)
        return;
    int c = 0;
    int r = 0;
    g->WorldToTilePosition(x, z, c, r);
    PathNode* previous = GetNode(c, r, grid);
    for (int i = 0; i < path.count && previous != nullptr; ++i) {
        PathNode* entry = path.nodes[i];
        if (std::abs(entry->column - previous->column) == 1 && std::abs(entry->row - previous->row) == 1) {
            PathNode* a = GetNode(previous->column, entry->row, entry->grid);
            PathNode* b = GetNode(entry->column, previous->row, entry->grid);
            bool const aWalkable = a != nullptr && Grid::IsWalkable(a->tile);
            bool const bWalkable = b != nullptr && Grid::IsWalkable(b->tile);
            PathNode* replacement = nullptr;
            if (aWalkable && !bWalkable) {
                replacement = a;
            } else if (bWalkable && !aWalkable) {
                replacement = b;
            } else if (aWalkable && bWalkable) {
                int const hEntry = Grid::Height(entry->tile);
                int const hPrevious = Grid::Height(previous->tile);
                auto between = [&](PathNode const* n) {
                    std::int64_t const h = Grid::Height(n->tile);
                    // The product is not negative when h lies between the two heights, ends
                    // included. For entry 100 and previous 140, h = 120 gives 20 * 20, while h =
                    // 150 gives 50 * -10 and fails.
                    return (h - hEntry) * (hPrevious - h) >= 0;
                };
                bool const aBetween = between(a);
                bool const bBetween = between(b);
                if (aBetween && !bBetween)
                    replacement = a;
                else if (bBetween && !aBetween)
                    replacement = b;
            }
            if (replacement != nullptr) {
                entry->state = PathNode::k_replaced;
                replacement->state = PathNode::k_onPath;
                path.nodes[i] = replacement;
            }
        }
        // Reads the list again, so after a swap the next step is judged from the new tile. If
        // (3,3) became (2,3), a following (4,4) is two columns away and no longer counts as a
        // diagonal.
        previous = path.nodes[i];
    }
}

// Picks the node to head for directly, skipping those before it. An entry is accepted if it is
// within one tile of the last accepted one, farther from the first node, and reachable in a clear
// line from the given point. The first node is taken without a test, so a path with nodes never
// gives null.
PathNode* PathFinding::FindFarthestClearNode(float x, float z, int grid, Path const& path)
{
    if (path.count <= 0 || path.nodes == nullptr)
        return nullptr;
    PathNode* first = path.nodes[0];
    PathNode* accepted = first;
    first->state = PathNode::k_clear;
    auto manhattan = [first](PathNode const* n) { return std::abs(n->column - first->column) + std::abs(n->row - first->row); };
    for (int i = 1; i < path.count; ++i) {
        PathNode* entry = path.nodes[i];
        if (std::abs(entry->column - accepted->column) > 1 || std::abs(entry->row - accepted->row) > 1)
            continue;
        if (manhattan(entry) <= manhattan(accepted))
            continue;
        float ex = 0;
        float ez = 0;
        GetNodePosition(*entry, ex, ez);
        if (!IsPathClear(x, z, grid, ex, ez, entry->grid))
            continue;
        entry->state = PathNode::k_clear;
        accepted = entry;
    }
    return accepted;
}

// Walks in a straight line on one floor and writes the tile position where it ended back to x and
// z, also when the walk fails. If both points share a tile it returns true at once, leaving x and
// z alone and the tile unread.
bool PathFinding::WalkTiles(int grid, float& x, float& z, float toX, float toZ, bool includeStart, bool walkMode)
{
    Grid* g = GetGrid(grid);
    if (g == nullptr)
        return false;
    int c = 0;
    int r = 0;
    int tc = 0;
    int tr = 0;
    g->WorldToTilePosition(x, z, c, r);
    g->WorldToTilePosition(toX, toZ, tc, tr);
    if (c == tc && r == tr)
        return true;
    bool const result = g->WalkTiles(c, r, tc, tr, m_maxStep, includeStart, walkMode);
    g->TileToWorldPosition(c, r, x, z);
    return result;
}

// The walk runs from b back to a. The coordinates are parameters by value, so the caller's points
// do not move.
bool PathFinding::IsPathClear(float ax, float az, int aGrid, float bx, float bz, int bGrid)
{
    if (GetGrid(aGrid) == nullptr || GetGrid(bGrid) == nullptr)
        return false;
    if (aGrid == bGrid) {
        if (!IsInBounds(aGrid, bx, bz))
            return false;
        return WalkTiles(aGrid, bx, bz, ax, az, false, true);
    }
    if (!IsInBounds(bGrid, bx, bz))
        return false;
    int grid = bGrid;
    return IsPathClearNextFloor(ax, az, aGrid, bx, bz, grid);
}

// Walks from b towards a, changing floors where needed. bx and bz keep the place where the last
// walk ended, so the next floor continues from there instead of starting over. grid is written on
// success alone.
bool PathFinding::IsPathClearNextFloor(float ax, float az, int aGrid, float bx, float bz, int& grid)
{
    if (GetGrid(aGrid) == nullptr)
        return false;
    float const reference = GetTileY(aGrid, ax, az);
    if (WalkTiles(aGrid, bx, bz, ax, az, true, true)) {
        grid = aGrid;
        return true;
    }
    int const count = GetGridCount();
    for (int i = 0; i < count; ++i) {
        // Starts at a's own floor and wraps round: with 3 grids and aGrid 1 the order is 1, 2, 0.
        int const f = (aGrid + i) % count;
        if (GetGrid(f) == nullptr || !Grid::IsWalkable(GetTile(f, ax, az)))
            continue;
        if (!WalkTiles(f, bx, bz, ax, az, true, true))
            continue;
        // A floor above or below may also be walkable at a, so the end must lie within a step of
        // a's own ground height.
        if (std::abs(GetTileY(f, bx, bz) - reference) < static_cast<float>(m_maxStep)) {
            grid = f;
            return true;
        }
    }
    return false;
}

// True when the level ground through the point is shorter than n tiles along columns or along
// rows, or when there is no such grid. The point's own tile is counted in both directions, so n =
// 4 is met by three tiles in a row.
bool PathFinding::IsHole(float x, float z, int grid, int n)
{
    Grid* g = GetGrid(grid);
    if (g == nullptr)
        return true;
    int c = 0;
    int r = 0;
    g->WorldToTilePosition(x, z, c, r);
    int const h0 = Grid::Height(g->Tile(c, r));
    // Tiles of similar height from the point's own tile outwards; the grid's edge ends the run.
    auto run = [&](int dc, int dr, int limit) {
        int count = 0;
        for (int k = 0; count < limit; ++k) {
            int const tc = c + dc * k;
            int const tr = r + dr * k;
            if (!g->InBounds(tc, tr) || std::abs(Grid::Height(g->Tile(tc, tr)) - h0) > m_maxStep)
                break;
            ++count;
        }
        return count;
    };
    int const i = run(1, 0, n);
    // The second direction needs to supply just what the first left over, which saves tile reads.
    int const j = run(-1, 0, n - i);
    int const k = run(0, 1, n);
    int const l = run(0, -1, n - k);
    return i + j < n || k + l < n;
}

std::uint32_t PathFinding::GetTile(int grid, float x, float z)
{
    int c = 0;
    int r = 0;
    Grid* g = TileOf(grid, x, z, c, r);
    return g != nullptr ? g->GetTile(c, r) : 0u;
}

std::uint32_t PathFinding::GetRealTile(int grid, float x, float z)
{
    int c = 0;
    int r = 0;
    Grid* g = TileOf(grid, x, z, c, r);
    return g != nullptr ? g->GetRealTile(c, r) : 0u;
}

float PathFinding::GetTileY(int grid, float x, float z)
{
    int c = 0;
    int r = 0;
    Grid const* g = TileOf(grid, x, z, c, r);
    return g != nullptr ? g->GetTileY(c, r) : 0.0f;
}

bool PathFinding::IsInBounds(int grid, float x, float z) const
{
    int c = 0;
    int r = 0;
    Grid const* g = TileOf(grid, x, z, c, r);
    return g != nullptr && g->InBounds(c, r);
}

// Leaves x and z unchanged if the node's grid is missing, so callers set them first.
void PathFinding::GetNodePosition(PathNode const& node, float& x, float& z) const
{
    Grid const* g = GetGrid(node.grid);
    if (g != nullptr)
        g->TileToWorldPosition(node.column, node.row, x, z);
}

// Changes tile costs in a square around a point, weakening by falloff per ring until nothing is
// left. Cost 10 with falloff 4 gives 10, 6, 2 and then no change; cost -10 gives the same amounts
// negated.
void PathFinding::UpdateTileCost(int grid, float x, float z, int cost, int radius, int falloff)
{
    Grid* g = GetGrid(grid);
    if (g == nullptr || radius < 0)
        return;
    int c = 0;
    int r = 0;
    g->WorldToTilePosition(x, z, c, r);
    // Keeps the loops to at most 129 by 129 tiles.
    radius = std::min(radius, 64);
    for (int dc = -radius; dc <= radius; ++dc) {
        for (int dr = -radius; dr <= radius; ++dr) {
            int const d = std::max(std::abs(dc), std::abs(dr));
            std::int64_t v = 0;
            if (cost > 0) {
                v = std::int64_t{cost} - std::int64_t{falloff} * d;
                if (v <= 0)
                    continue;
            } else {
                v = std::int64_t{cost} + std::int64_t{falloff} * d;
                if (v >= 0)
                    continue;
            }
            g->UpdateTileCost(c + dc, r + dr, static_cast<int>(std::clamp<std::int64_t>(v, -1000, 1000)));
        }
    }
}

// Calls visit for the tiles of a world rectangle, both borders included, until it returns true;
// the result tells whether it did. Corners are clamped to the grid, so a zone wholly outside still
// visits tiles at the edge.
template <class F>
bool PathFinding::ForZoneTiles(float x0, float z0, float x1, float z1, int grid, F&& visit) const
{
    Grid* g = GetGrid(grid);
    // Written as negated comparisons so that a NaN coordinate is refused as well as a reversed
    // rectangle.
    if (g == nullptr || !(x0 <= x1) || !(z0 <= z1))
        return false;
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    g->WorldToTilePosition(x0, z0, c0, r0);
    g->WorldToTilePosition(x1, z1, c1, r1);
    c0 = std::clamp(c0, 0, g->Columns() - 1);
    c1 = std::clamp(c1, 0, g->Columns() - 1);
    r0 = std::clamp(r0, 0, g->Rows() - 1);
    r1 = std::clamp(r1, 0, g->Rows() - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (visit(*g, c, r))
                return true;
    return false;
}

void PathFinding::SetZoneObstructed(float x0, float z0, float x1, float z1, int grid, bool obstructed)
{
    ForZoneTiles(x0, z0, x1, z1, grid, [obstructed](Grid& g, int c, int r) {
        g.SetTileObstructed(c, r, obstructed);
        // Returning false keeps the walk going, so the whole zone is marked.
        return false;
    });
}

// Stops at the first obstructed tile. A missing grid or a reversed rectangle also gives false.
bool PathFinding::IsZoneObstructed(float x0, float z0, float x1, float z1, int grid)
{
    return ForZoneTiles(x0, z0, x1, z1, grid, [](Grid& g, int c, int r) { return g.IsTileObstructed(c, r); });
}

void PathFinding::SetZoneJumpable(float x0, float z0, float x1, float z1, int grid, bool jumpable)
{
    ForZoneTiles(x0, z0, x1, z1, grid, [jumpable](Grid& g, int c, int r) {
        g.SetTileJumpable(c, r, jumpable);
        return false;
    });
}

void PathFinding::SetTileJumpable(float x, float z, int grid, bool jumpable)
{
    int c = 0;
    int r = 0;
    Grid* g = TileOf(grid, x, z, c, r);
    if (g != nullptr && g->InBounds(c, r))
        g->SetTileJumpable(c, r, jumpable);
}

void PathFinding::ResetDebugStats()
{
    s_numPathRequests = 0;
    s_numInvestigatedNodes = 0;
}

// Crosses out the tiles the latest search touched: green for open, red for closed, blue for
// replaced corners and white for other states. It returns the expansions counted since the last
// search began and sets them to zero, so a second call before another search returns 0.
int PathFinding::RenderDebug(CustomSceneManager& sceneManager, int grid)
{
    // Before the first search m_nodeIndex is empty and must not be indexed.
    Grid const* g = m_nodesMade ? GetGrid(grid) : nullptr;
    if (g != nullptr) {
        float const half = static_cast<float>(m_tileSize / 2);
        for (int r = 0; r < g->Rows(); ++r) {
            for (int c = 0; c < g->Columns(); ++c) {
                std::size_t const index = static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * static_cast<std::size_t>(g->Columns());
                std::uint16_t const entry = m_nodeIndex[static_cast<std::size_t>(grid)][index];
                // The same staleness test as in GetNode, done by hand because GetNode would make
                // nodes for untouched tiles.
                if (entry == 0 || m_pool[entry - 1u].stamp != m_generation || m_pool[entry - 1u].column != c ||
                    m_pool[entry - 1u].row != r || m_pool[entry - 1u].grid != grid)
                    continue;
                PathNode const& node = m_pool[entry - 1u];
                lumora::video::SColor colour(255, 255, 255, 255);
                if (node.state == PathNode::k_open)
                    colour = lumora::video::SColor(255, 0, 255, 0);
                else if (node.state == PathNode::k_closed)
                    colour = lumora::video::SColor(255, 255, 0, 0);
                else if (node.state == PathNode::k_replaced)
                    colour = lumora::video::SColor(255, 0, 0, 255);
                float x = 0;
                float y = 0;
                float z = 0;
                g->TileToVisualPosition(c, r, x, y, z);
                sceneManager.RenderDebug(lumora::core::line3df(x - half, y, z - half, x + half, y, z + half), colour);
                sceneManager.RenderDebug(lumora::core::line3df(x - half, y, z + half, x + half, y, z - half), colour);
            }
        }
    }
    int const expansions = m_expansions;
    m_expansions = 0;
    return expansions;
}

void PathFinding::RenderDebugGrid(CustomSceneManager& sceneManager, int grid)
{
    static constexpr std::uint32_t k_colours[6] = {0x8000FF00u, 0x800000FFu, 0x80FFFF00u, 0x8000FFFFu, 0x80FF8000u, 0x80FFFFFFu};
    Grid* g = GetGrid(grid);
    if (g != nullptr)
        g->RenderDebug(sceneManager, lumora::video::SColor(k_colours[grid % 6]));
}
