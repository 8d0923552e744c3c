// Tile path searches across a 256 x 256 grid against a textbook A* written here over the same
// grid (binary heap, octile estimate, the same moves and step costs). The grid holds wall runs,
// raised blocks and costly patches laid by a seeded generator; start and goal pairs lie 10 to 40
// tiles apart so both searches reach the goal. Goal: the game's search takes at most 1.5 times
// the anchor's time (counter "ratio", the median over rounds of the same pairs).
#include "AI/PathFinding.h"
#include "AI/PathFindingGrid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kTile = 100;
// Both searches get this limit: the finder through its constructor, the anchor in Step. Change it
// here only, or the two would no longer search under the same rule.
constexpr int kMaxStep = 30;
constexpr int kPairs = 64;

using Grid = PathFindingGrid;

struct Pair {
    int c0, r0, c1, r1;
};

// Both searches run over the one grid and the one list of pairs, which the constructor settles
// before anything is timed.
struct Level {
    Level() : grid(kSize, kSize, kTile, 0.0f, 0.0f, 0.0f)
    {
        // The fixed seed gives the same level on every run. Each draw depends on those before it,
        // so adding, removing or reordering one changes everything laid afterwards, the pairs
        // included.
        std::mt19937 random(1234);
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c)
                grid.GetRealTile(c, r) = Grid::MakeTile(true, 0);
        for (int i = 0; i < 600; ++i) {
            int const c = static_cast<int>(random() % kSize);
            int const r = static_cast<int>(random() % kSize);
            int const length = 3 + static_cast<int>(random() % 12);
            bool const across = random() % 2 == 0;
            for (int k = 0; k < length; ++k) {
                int const tc = across ? c + k : c;
                int const tr = across ? r : r + k;
                // Runs that would cross the edge are cut short there.
                if (grid.InBounds(tc, tr))
                    grid.GetRealTile(tc, tr) = 0;
            }
        }
        for (int i = 0; i < 200; ++i) {
            int const c = static_cast<int>(random() % kSize);
            int const r = static_cast<int>(random() % kSize);
            int const height = 20 * static_cast<int>(random() % 4);
            for (int dc = 0; dc < 4; ++dc)
                for (int dr = 0; dr < 4; ++dr)
                    if (grid.InBounds(c + dc, r + dr) && Grid::IsWalkable(grid.Tile(c + dc, r + dr)))
                        grid.GetRealTile(c + dc, r + dr) = Grid::MakeTile(true, height, static_cast<int>(random() % 3) * 10);
        }
        Grid* grids[] = {&grid};
        finder = std::make_unique<PathFinding>(1, grids, kMaxStep);
        // Draws until kPairs candidates have passed, so the level must hold enough reachable pairs
        // for the loop to end.
        while (static_cast<int>(pairs.size()) < kPairs) {
            Pair p{static_cast<int>(random() % kSize), static_cast<int>(random() % kSize), 0, 0};
            // The draw is 0 to 60, giving an offset of -30 to 30. The cast comes before the
            // subtraction because the generator's type is unsigned and would wrap below zero.
            p.c1 = p.c0 + static_cast<int>(random() % 61) - 30;
            p.r1 = p.r0 + static_cast<int>(random() % 61) - 30;
            int const distance = std::max(std::abs(p.c1 - p.c0), std::abs(p.r1 - p.r0));
            // InBounds must come before the goal's Tile call; the start is inside by the way it is
            // drawn.
            if (distance < 10 || !grid.InBounds(p.c1, p.r1) || !Grid::IsWalkable(grid.Tile(p.c0, p.r0)) ||
                !Grid::IsWalkable(grid.Tile(p.c1, p.r1)))
                continue;
            PathNode* end = nullptr;
            if (finder->ComputePathNode(p.c0, p.r0, 0, p.c1, p.r1, 0, &end, true) != PathFinding::k_reached)
                continue;
            pairs.push_back(p);
        }
        anchorCost.assign(kSize * kSize, 0);
        anchorStamp.assign(kSize * kSize, 0);
    }

    // The step cost of the game's rules, -1 when the move is impossible.
    int Step(int c0, int r0, int c1, int r1) const
    {
        if (!grid.InBounds(c1, r1))
            return -1;
        std::uint32_t const to = grid.Tile(c1, r1);
        if (!Grid::IsWalkable(to))
            return -1;
        std::uint32_t const from = grid.Tile(c0, r0);
        int const base = (c0 != c1 && r0 != r1) ? 14 : 10;
        int const d = std::abs(Grid::Height(to) - Grid::Height(from));
        if (d > kMaxStep)
            return -1;
        // A diagonal step onto a tile 20 higher with no extra cost is 14 + 20 * 10 / 100 = 16. The
        // division drops fractions, so a difference under 10 adds nothing. Climbing and dropping
        // cost the same, and only the entered tile's cost counts.
        return base + d * 10 / kTile + Grid::Cost(to) * 10;
    }

    // Textbook A*: binary heap of (f, tile), best known costs by a stamp, octile estimate.
    int AStar(Pair const& p)
    {
        // A new stamp makes all costs of earlier searches stale without clearing 65,536 entries.
        // The stamps start at 0 and the first search uses 1, so no tile looks visited at first.
        ++stamp;
        auto index = [](int c, int r) { return static_cast<std::size_t>(c + r * kSize); };
        // The cost over open, level ground: for offsets 5 and 2 it is 50 + 8 = 58, the same as
        // three straight and two diagonal steps.
        auto estimate = [&](int c, int r) {
            int const dx = std::abs(c - p.c1);
            int const dz = std::abs(r - p.r1);
            return 10 * std::max(dx, dz) + 4 * std::min(dx, dz);
        };
        using Entry = std::pair<int, int>;
        // std::greater puts the smallest f on top; equal f values go by the smaller tile index.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        anchorCost[index(p.c0, p.r0)] = 0;
        anchorStamp[index(p.c0, p.r0)] = stamp;
        open.push({estimate(p.c0, p.r0), static_cast<int>(index(p.c0, p.r0))});
        while (!open.empty()) {
            auto const [f, i] = open.top();
            open.pop();
            int const c = i % kSize;
            int const r = i / kSize;
            int const g = anchorCost[static_cast<std::size_t>(i)];
            // The heap cannot lower an entry, so a better way pushes a second one. An entry pushed
            // at cost 40 whose tile has since come down to 34 yields 40 > 34 and is dropped.
            if (f - estimate(c, r) > g)
                continue;
            if (c == p.c1 && r == p.r1)
                return g;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    if (dc == 0 && dr == 0)
                        continue;
                    int const step = Step(c, r, c + dc, r + dr);
                    // This must precede index(), since a column of -1 would otherwise name a tile
                    // of the row before.
                    if (step < 0)
                        continue;
                    std::size_t const n = index(c + dc, r + dr);
                    // The stamp is tested first because an unstamped cost belongs to an earlier
                    // search. Ways of equal cost are not pushed again.
                    if (anchorStamp[n] == stamp && anchorCost[n] <= g + step)
                        continue;
                    anchorStamp[n] = stamp;
                    anchorCost[n] = g + step;
                    open.push({g + step + estimate(c + dc, r + dr), static_cast<int>(n)});
                }
        }
        return -1;
    }

    // Returns the finder's status, not a path cost, so it cannot be compared with AStar's result.
    int Game(Pair const& p)
    {
        PathNode* end = nullptr;
        return finder->ComputePathNode(p.c0, p.r0, 0, p.c1, p.r1, 0, &end, true);
    }

    // Declared before finder, which is given its address, so it is built first and destroyed last.
    Grid grid;
    std::unique_ptr<PathFinding> finder;
    std::vector<Pair> pairs;
    std::vector<int> anchorCost;
    std::vector<int> anchorStamp;
    int stamp = 0;
};

// Built on the first call and then shared. The benchmarks call it ahead of their loops, which
// keeps the set-up out of the timings.
Level& TheLevel()
{
    static Level level;
    return level;
}

void BM_GamePathSearch(benchmark::State& state)
{
    Level& level = TheLevel();
    for (auto _ : state)
        for (Pair const& p : level.pairs)
            benchmark::DoNotOptimize(level.Game(p));
    // One iteration runs all the pairs, so the item rate counts single searches.
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_AnchorAStar(benchmark::State& state)
{
    Level& level = TheLevel();
    for (auto _ : state)
        for (Pair const& p : level.pairs)
            benchmark::DoNotOptimize(level.AStar(p));
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_PathSearchRatio(benchmark::State& state)
{
    Level& level = TheLevel();
    std::vector<double> ratios;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        for (Pair const& p : level.pairs)
            benchmark::DoNotOptimize(level.AStar(p));
        auto const t1 = std::chrono::steady_clock::now();
        for (Pair const& p : level.pairs)
            benchmark::DoNotOptimize(level.Game(p));
        auto const t2 = std::chrono::steady_clock::now();
        // Game time over anchor time, taken back to back in one round: 5 ms against 4 ms gives
        // 1.25.
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count());
    }
    // Only the middle element needs its sorted place; with four rounds that is index 2, the third
    // smallest.
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

} // namespace

BENCHMARK(BM_GamePathSearch);
BENCHMARK(BM_AnchorAStar);
BENCHMARK(BM_PathSearchRatio);
BENCHMARK_MAIN();
