// A box query holding about 1% of a 100,000-triangle mesh, answered by the flat selector (the
// anchor) and by the octree selector built as the game builds them (split threshold 32).
#include <benchmark/benchmark.h>

#include "../tests/lumora/scene/collision/GridMesh.h"
#include "lumora/scene/collision/COctTreeTriangleSelector.h"
#include "lumora/scene/collision/CTriangleSelector.h"

#include <random>
#include <vector>

using namespace lumora;

namespace {

constexpr unsigned kCells = 224; // 2 x 224 x 224 = 100,352 triangles
constexpr float kSide = 22.4f;   // a tenth of the side: about 1% of the triangles

// Argument 0: a flat floor. Argument 1: hills, whose surface crosses the octree's split planes
// everywhere, so many triangles stay in the upper nodes that every query visits.
const boost::intrusive_ptr<scene::IMesh>& benchMesh(std::int64_t hills)
{
    static const boost::intrusive_ptr<scene::IMesh> floor = selectortest::makeGridMesh(kCells, kCells, 1.0f, false);
    static const boost::intrusive_ptr<scene::IMesh> hilly = selectortest::makeGridMesh(kCells, kCells, 1.0f, true);
    return hills != 0 ? hilly : floor;
}

std::vector<core::aabbox3df> queryBoxes()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(0.0f, kCells - kSide);
    std::vector<core::aabbox3df> boxes;
    for (int i = 0; i < 64; ++i) {
        const core::vector3df p(at(rng), -3.0f, at(rng));
        boxes.emplace_back(p, p + core::vector3df(kSide, 6.0f, kSide));
    }
    return boxes;
}

void runBoxQueries(benchmark::State& state, const scene::ITriangleSelector& selector)
{
    const std::vector<core::aabbox3df> boxes = queryBoxes();
    std::vector<core::triangle3df> out(static_cast<std::size_t>(selector.getTriangleCount()));
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        int n = 0;
        selector.getTriangles(out.data(), static_cast<int>(out.size()), n, boxes[i++ % boxes.size()], nullptr);
        found += n;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles_per_query"] =
        benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void BM_BoxQueryFlat(benchmark::State& state)
{
    boost::intrusive_ptr<scene::CTriangleSelector> s(new scene::CTriangleSelector(benchMesh(state.range(0)), nullptr, false));
    runBoxQueries(state, *s);
}
BENCHMARK(BM_BoxQueryFlat)->Arg(0)->Arg(1);

void BM_BoxQueryOctTree(benchmark::State& state)
{
    boost::intrusive_ptr<scene::COctTreeTriangleSelector> s(
        new scene::COctTreeTriangleSelector(benchMesh(state.range(0)), nullptr, 32, false));
    runBoxQueries(state, *s);
}
BENCHMARK(BM_BoxQueryOctTree)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
