#pragma once
// The AI's movement questions over a level's grids (one per floor): a best-first tile search
// between two points on any floors, line-of-walk tests, corner rounding and shortcut choice on a
// found path, hole tests and the upkeep of obstructed, jumpable and costly tiles.
//
// A search allocates nothing: the node pool (the floors' tile count, at most k_maxNodes), the
// per-grid node index tables and the open list are sized once, by the first search. Each search
// starts a new generation, so the nodes and the path of one search stay readable only until the
// next. Costs are tenths of a tile step, kept in 32 bits so long costly paths cannot wrap. Grids
// are not owned; a null grid is an absent floor. Every grid is taken to have grid 0's tile size.
// Main thread only.
#include "AI/PathFindingGrid.h"
#include "Scene/Rooms/PhysicalMap.h"

#include <cstdint>
#include <vector>

class CustomSceneManager;

struct PathNode {
    enum State : std::int8_t { k_new = 0, k_open = 1, k_closed = 2, k_onPath = 3, k_pathStart = 4, k_clear = 5, k_replaced = 6 };
    PathNode* parent = nullptr;
    // The tile word as GetTile read it when the node was made (obstructed: not walkable).
    std::uint32_t tile = 0;
    std::uint16_t stamp = 0;
    std::int32_t cost = 0;
    std::int32_t estimate = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int8_t grid = 0;
    std::int8_t state = k_new;
};

struct Path {
    int count = 0;
    // count nodes after the start, start side first; valid until the next search.
    PathNode** nodes = nullptr;
};

class PathFinding : public PhysicalMap::TileGrid {
public:
    enum Result { k_noPath = 0, k_partial = 1, k_reached = 2, k_substitute = 3 };
    static constexpr int k_maxNodes = 10240;
    static constexpr int k_maxExpansions = 1500;
    static constexpr std::uint16_t k_generationWrap = 64000;

    PathFinding(int gridCount, PathFindingGrid* const* grids, int maxStep);
    virtual ~PathFinding();
    PathFinding(PathFinding const&) = delete;
    PathFinding& operator=(PathFinding const&) = delete;

    int ComputePath(float x0, float z0, int grid0, float x1, float z1, int grid1, Path* path, bool useTileCost);
    int ComputePathNode(int col0, int row0, int grid0, int col1, int row1, int grid1, PathNode** out, bool useTileCost);
    int EstimateCost(int col, int row, int height, int grid, int goalCol, int goalRow, int goalHeight, int goalGrid) const;
    int GetPathLength(Path const& path) const;

    void RoundPathCorners(float x, float z, int grid, Path& path);
    PathNode* FindFarthestClearNode(float x, float z, int grid, Path const& path);

    bool WalkTiles(int grid, float& x, float& z, float toX, float toZ, bool includeStart, bool walkMode);
    bool IsPathClear(float ax, float az, int aGrid, float bx, float bz, int bGrid);
    bool IsPathClearNextFloor(float ax, float az, int aGrid, float bx, float bz, int& grid);
    bool IsHole(float x, float z, int grid, int n);
    // 0 (not walkable) on an absent grid.
    std::uint32_t GetTile(int grid, float x, float z) override;
    std::uint32_t GetRealTile(int grid, float x, float z);
    float GetTileY(int grid, float x, float z);
    // GetTile and GetTileY of one place from one look-up of its tile.
    std::uint32_t GetTileAndY(int grid, float x, float z, float& y);
    bool IsInBounds(int grid, float x, float z) const;
    void GetNodePosition(PathNode const& node, float& x, float& z) const;

    void UpdateTileCost(int grid, float x, float z, int cost, int radius, int falloff);
    void SetZoneObstructed(float x0, float z0, float x1, float z1, int grid, bool obstructed);
    bool IsZoneObstructed(float x0, float z0, float x1, float z1, int grid);
    void SetZoneJumpable(float x0, float z0, float x1, float z1, int grid, bool jumpable);
    void SetTileJumpable(float x, float z, int grid, bool jumpable);

    int GetGridCount() const { return static_cast<int>(m_grids.size()); }
    PathFindingGrid* GetGrid(int grid) const;
    int GetTileSize() const override { return m_tileSize; }
    int GetNodeCapacity() const { return m_capacity; }
    int GetExpansions() const { return m_expansions; }
    std::uint16_t GetGeneration() const { return m_generation; }
    // The node of a tile in the current search (made when missing); null outside the grid or
    // when the pool is spent.
    PathNode* GetNode(int col, int row, int grid);

    static void ResetDebugStats();
    static int GetNumPathRequests() { return s_numPathRequests; }
    static int GetNumInvestigatedNodes() { return s_numInvestigatedNodes; }
    static int GetHighestCost() { return s_highestCost; }

    // A cross over each tile of the grid that has a node, by state; returns the expansion count
    // of the last search and zeroes it.
    virtual int RenderDebug(CustomSceneManager& sceneManager, int grid);
    virtual void RenderDebugGrid(CustomSceneManager& sceneManager, int grid);

private:
    void ResolveGridConnections();
    void InitNodes();
    void MakeNodes();
    // Visits the zone's tile rectangle, clamped into the grid, until visit answers true (then
    // true); swapped corners or no grid visit nothing.
    template <class F>
    bool ForZoneTiles(float x0, float z0, float x1, float z1, int grid, F&& visit) const;
    // The grid and the tile of a point on it (null: no such grid).
    PathFindingGrid* TileOf(int grid, float x, float z, int& c, int& r) const;
    int NodeEstimate(PathNode const& node, PathNode const& goal) const;
    void Examine(PathNode& current, int col, int row, int grid, int baseCost, bool useTileCost, PathNode const& goal);

    std::vector<PathFindingGrid*> m_grids;
    int m_maxStep = 0;
    int m_tileSize = 1;
    int m_capacity = 0;
    bool m_nodesMade = false;
    std::vector<std::vector<std::uint16_t>> m_nodeIndex;
    std::vector<PathNode> m_pool;
    int m_nodesUsed = 0;
    std::vector<PathNode*> m_open;
    int m_openCount = 0;
    std::vector<PathNode*> m_pathStorage;
    PathNode m_substituteGoal;
    std::uint16_t m_generation = 0;
    int m_expansions = 0;

    static int s_numPathRequests;
    static int s_numInvestigatedNodes;
    static int s_highestCost;
};

// The floor tests' look-ups, made per object and per grid: inline.
inline PathFindingGrid* PathFinding::GetGrid(int grid) const
{
    if (grid < 0 || grid >= GetGridCount())
        return nullptr;
    return m_grids[static_cast<std::size_t>(grid)];
}

inline PathFindingGrid* PathFinding::TileOf(int grid, float x, float z, int& c, int& r) const
{
    PathFindingGrid* g = GetGrid(grid);
    if (g != nullptr)
        g->WorldToTilePosition(x, z, c, r);
    return g;
}

inline std::uint32_t PathFinding::GetTileAndY(int grid, float x, float z, float& y)
{
    PathFindingGrid* g = GetGrid(grid);
    if (g == nullptr) {
        y = 0.0f;
        return 0u;
    }
    return g->GetTileAndY(x, z, y);
}

