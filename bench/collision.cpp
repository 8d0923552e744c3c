// Ellipsoid collision steps (a walking move plus a gravity pass, as a character moves each
// frame) against a 20,000-triangle hilly level, through the octree selector the game builds
// for levels and, as the anchor, through the flat selector over the same triangles.
#include <benchmark/benchmark.h>

#include "../tests/lumora/scene/collision/GridMesh.h"
#include "lumora/scene/collision/COctTreeTriangleSelector.h"
#include "lumora/scene/collision/CSceneCollisionManager.h"
#include "lumora/scene/collision/CTriangleSelector.h"

#include <cmath>
#include <random>
#include <vector>

using namespace lumora;

namespace {

constexpr unsigned kCells = 100; // 2 x 100 x 100 = 20,000 triangles

const boost::intrusive_ptr<scene::IMesh>& level()
{
    static const boost::intrusive_ptr<scene::IMesh> mesh = selectortest::makeGridMesh(kCells, kCells, 1.0f, true);
    return mesh;
}

struct SMove {
    core::vector3df Position;
    core::vector3df Velocity;
};

std::vector<SMove> moves()
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> at(5.0f, kCells - 5.0f);
    std::uniform_real_distribution<float> step(-0.3f, 0.3f);
    std::vector<SMove> out;
    for (int i = 0; i < 256; ++i) {
        const float x = at(rng), z = at(rng);
        // Standing on the hills (the grid's height function), a little above the ground.
        const float ground = 2.0f * std::sin(x * 0.07f) * std::cos(z * 0.05f);
        out.push_back({{x, ground + 1.05f, z}, {step(rng), 0.0f, step(rng)}});
    }
    return out;
}

void runSteps(benchmark::State& state, const boost::intrusive_ptr<scene::ITriangleSelector>& selector)
{
    scene::CSceneCollisionManager collision(nullptr, nullptr);
    const std::vector<SMove> list = moves();
    const core::vector3df radius(0.4f, 1.0f, 0.4f);
    const core::vector3df gravity(0.0f, -0.5f, 0.0f);
    std::size_t i = 0;
    std::int64_t falling = 0;
    for (auto _ : state) {
        const SMove& m = list[i++ % list.size()];
        core::triangle3df triangle;
        bool fell = false;
        core::vector3df p = collision.getCollisionResultPosition(selector, m.Position, radius, m.Velocity, triangle,
                                                                 fell, 0.0005f, gravity);
        falling += fell ? 1 : 0;
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["falling_share"] =
        benchmark::Counter(static_cast<double>(falling) / static_cast<double>(state.iterations()));
}

void BM_EllipsoidStepFlat(benchmark::State& state)
{
    runSteps(state, new scene::CTriangleSelector(level(), nullptr, false));
}
BENCHMARK(BM_EllipsoidStepFlat);

void BM_EllipsoidStepOctTree(benchmark::State& state)
{
    runSteps(state, new scene::COctTreeTriangleSelector(level(), nullptr, 32, false));
}
BENCHMARK(BM_EllipsoidStepOctTree);

} // namespace

BENCHMARK_MAIN();
