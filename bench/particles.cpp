// Updating and baking 100,000 billboard particles per frame (the particle-cloud composition:
// age, colour, size, motion, box and back-to-front order, then the bake into interleaved
// vertices) against a plain loop doing the same integration and billboard expansion over
// arrays. BM_Ratio times the two in turns and reports their ratio (the goal is 1.5 or less),
// and beside it the ratio to a plain loop that also sorts back to front; BM_DrawOrderSort
// times the system's back-to-front sort alone.
#include "lumora/core/Init.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/cloud/PCloudModels.h"
#include "lumora/video/driver/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

using namespace lumora;

namespace {

constexpr int Particles = 100000;
constexpr float Step = 0.016f;

struct SVertex {
    float Position[3];
    float TexCoord[2];
    float Normal[3];
    std::uint32_t Color;
};

// A particle-cloud system of Particles live billboards, baked into vertex memory of its own.
// They fly out of a sphere at speed, passing one another: the drawing order changes all over
// from one frame to the next (unless the speed is 0).
class CloudSystem {
public:
    explicit CloudSystem(float speed = 2.0f)
    {
        lumora::init();
        driver = new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr));
        manager.setMaxAllocatedParticleCount(Particles);
        system.reset(manager.createPCloudSystem(true, true));
        auto set = [&](const char* name, auto value) {
            *static_cast<decltype(value)*>(system->getParameter(name)) = value;
        };
        set("MaxParticles", Particles);
        set("BirthRate", 1e9f);
        set("Life", 1e9f);
        set("Speed", speed);
        set("TargetSize", 0.5f);
        set("EmitterType", 1);
        quad = ps::IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u);
        set("RenderMesh", static_cast<const scene::CMeshBuffer*>(quad.get()));
        system->init();
        system->update(Step, colour);
        // The vertex memory the scene node would take from the driver's process buffer.
        memory.resize(std::size_t{Particles} * 4 * sizeof(SVertex));
        buffer = driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, static_cast<unsigned>(memory.size()),
                                      memory.data(), false);
        system->getRenderVertexStreams()->setupStreams(buffer, 0x60003u);
    }
    ~CloudSystem()
    {
        system.reset();
        buffer.reset();
        quad.reset();
        ps::IParticleSystemSceneNode::deleteSharedBuffer();
        driver.reset();
        lumora::exit();
    }
    void frame()
    {
        update();
        bake();
    }
    // The two halves of a frame: the models' steps with the back-to-front order, and the bake.
    void update() { system->update(Step, colour); }
    void bake() { benchmark::DoNotOptimize(system->getRenderData(0)); }
    int count() const { return system->getParticleCount(); }
    // The distance keys the next update sorts: the particles in drawing order, each moved on
    // by a step (the eye is at the origin).
    std::vector<float> nextKeys() const
    {
        std::vector<float> keys(static_cast<std::size_t>(count()));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const ps::SParticle p = system->getDrawnParticle(i);
            keys[i] = (p.Position + p.Velocity * Step).getLengthSQ();
        }
        return keys;
    }

private:
    boost::intrusive_ptr<video::CNullDriver> driver;
    ps::PSManager manager;
    std::unique_ptr<ps::IParticleSystem<ps::SParticle>> system;
    boost::intrusive_ptr<scene::CMeshBuffer> quad;
    std::vector<unsigned char> memory;
    boost::intrusive_ptr<video::IBuffer> buffer;
    video::SColor colour{0xFFFFFFFFu};
};

// The anchor: the same integration and billboard expansion over plain arrays.
class PlainLoop {
public:
    PlainLoop() : position(Particles * 3), velocity(Particles * 3), age(Particles), size(Particles, 0.5f)
    {
        for (int i = 0; i < Particles; ++i) {
            velocity[i * 3] = 0.001f * static_cast<float>(i % 1000);
            velocity[i * 3 + 1] = 1.0f;
        }
        out.resize(std::size_t{Particles} * 4);
        byDistance.resize(Particles);
    }
    void frame()
    {
        for (int i = 0; i < Particles; ++i) {
            move(i);
            expand(i, i);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The same, and drawn back to front as the system must: each particle's squared distance
    // from the eye (the origin) taken while it moves, the indices ordered by decreasing distance
    // with std::sort, and the quads written in that order.
    void sortedFrame()
    {
        for (int i = 0; i < Particles; ++i) {
            move(i);
            const float* p = &position[std::size_t{static_cast<unsigned>(i)} * 3];
            byDistance[static_cast<unsigned>(i)] = {p[0] * p[0] + p[1] * p[1] + p[2] * p[2], i};
        }
        std::sort(byDistance.begin(), byDistance.end(),
                  [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first > b.first; });
        for (int i = 0; i < Particles; ++i)
            expand(i, byDistance[static_cast<unsigned>(i)].second);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }

private:
    void move(int i)
    {
        age[i] += Step;
        for (int c = 0; c < 3; ++c)
            position[i * 3 + c] += velocity[i * 3 + c] * Step;
    }
    // Quad number at, from particle i.
    void expand(int at, int i)
    {
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const float corner[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
        const float h = size[i] / 2.0f;
        for (int k = 0; k < 4; ++k) {
            SVertex& v = out[std::size_t{static_cast<unsigned>(at)} * 4 + k];
            v.Position[0] = position[i * 3] + corner[k][0] * h;
            v.Position[1] = position[i * 3 + 1] + corner[k][1] * h;
            v.Position[2] = position[i * 3 + 2];
            v.TexCoord[0] = uv[k][0];
            v.TexCoord[1] = uv[k][1];
            v.Normal[0] = 0.0f;
            v.Normal[1] = 0.0f;
            v.Normal[2] = 1.0f;
            v.Color = 0xFFFFFFFFu;
        }
    }

    std::vector<float> position, velocity, age, size;
    std::vector<std::pair<float, int>> byDistance;
    std::vector<SVertex> out;
};

void BM_ParticleSystem(benchmark::State& state)
{
    CloudSystem cloud;
    for (auto _ : state)
        cloud.frame();
    state.counters["particles"] = cloud.count();
}
BENCHMARK(BM_ParticleSystem)->Unit(benchmark::kMillisecond);

void BM_PlainLoop(benchmark::State& state)
{
    PlainLoop plain;
    for (auto _ : state)
        plain.frame();
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_PlainSortedLoop(benchmark::State& state)
{
    PlainLoop plain;
    for (auto _ : state)
        plain.sortedFrame();
}
BENCHMARK(BM_PlainSortedLoop)->Unit(benchmark::kMillisecond);

// The back-to-front sort of a frame on its own, from the keys of a system that has flown for
// a second: the share of the system's frame no layout of the records can take away.
void BM_DrawOrderSort(benchmark::State& state)
{
    std::vector<float> keys;
    {
        CloudSystem cloud;
        for (int frame = 0; frame < 60; ++frame)
            cloud.frame();
        keys = cloud.nextKeys();
    }
    std::vector<std::uint32_t> order;
    std::vector<std::uint64_t> a, b;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ps::detail::sortByDecreasingKey(keys, order, a, b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawOrderSort)->Unit(benchmark::kMillisecond);

// The same sort for the small systems a level holds many of: 1,000 systems of a few tens of
// particles each, their keys out of order.
void BM_DrawOrderSortFew(benchmark::State& state)
{
    constexpr int kSystems = 1000;
    std::vector<std::vector<float>> keys(kSystems);
    std::uint32_t seed = 1;
    for (int s = 0; s < kSystems; ++s) {
        keys[s].resize(static_cast<std::size_t>(8 + s % 57));
        for (float& k : keys[s]) {
            seed = seed * 1664525u + 1013904223u;
            k = static_cast<float>(seed >> 8) * 1e-4f;
        }
    }
    std::vector<std::uint32_t> order;
    std::vector<std::uint64_t> a, b;
    for (auto _ : state) {
        for (const std::vector<float>& k : keys)
            benchmark::DoNotOptimize(ps::detail::sortByDecreasingKey(k, order, a, b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawOrderSortFew)->Unit(benchmark::kMicrosecond);

// Both in turns within each iteration (which goes first alternates), so a busy machine slows
// both alike: the median of the per-iteration ratios of system over plain loop, and the ratio
// of the two fastest frames (what each costs when nothing else got in its way). The system's
// update and bake are also given apart, each as the median of its ratio to the plain loop.
// Beside them, the system against the plain loop that also draws back to front (what the
// plain loop leaves out of the system's work). Each is timed on the thread's own CPU clock,
// so time the thread spends waiting for a core on a busy machine counts for neither.
struct ThreadClock {
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
};

void ratio(benchmark::State& state, float speed)
{
    using Clock = ThreadClock;
    CloudSystem cloud(speed);
    PlainLoop plain;
    PlainLoop sortedPlain;
    std::vector<double> ratios, updates, bakes, overSorted, sortedOverPlain;
    double fastestSystem = 0.0;
    double fastestLoop = 0.0;
    bool systemFirst = true;
    auto seconds = [](Clock::time_point from, Clock::time_point to) { return to - from; };
    auto timedLoop = [&] {
        const auto t0 = Clock::now();
        plain.frame();
        return seconds(t0, Clock::now());
    };
    auto timedSorted = [&] {
        const auto t0 = Clock::now();
        sortedPlain.sortedFrame();
        return seconds(t0, Clock::now());
    };
    for (auto _ : state) {
        double update, bake, loop, sorted;
        auto timedSystem = [&] {
            const auto t0 = Clock::now();
            cloud.update();
            const auto t1 = Clock::now();
            cloud.bake();
            update = seconds(t0, t1);
            bake = seconds(t1, Clock::now());
        };
        if (systemFirst) {
            timedSystem();
            loop = timedLoop();
            sorted = timedSorted();
        } else {
            sorted = timedSorted();
            loop = timedLoop();
            timedSystem();
        }
        systemFirst = !systemFirst;
        const double system = update + bake;
        ratios.push_back(system / loop);
        updates.push_back(update / loop);
        bakes.push_back(bake / loop);
        overSorted.push_back(system / sorted);
        sortedOverPlain.push_back(sorted / loop);
        fastestSystem = ratios.size() == 1 ? system : std::min(fastestSystem, system);
        fastestLoop = ratios.size() == 1 ? loop : std::min(fastestLoop, loop);
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["system_over_plain"] = median(ratios);
    state.counters["update_over_plain"] = median(updates);
    state.counters["bake_over_plain"] = median(bakes);
    state.counters["system_over_sorted_plain"] = median(overSorted);
    state.counters["sorted_plain_over_plain"] = median(sortedOverPlain);
    state.counters["fastest_over_fastest"] = fastestLoop > 0.0 ? fastestSystem / fastestLoop : 0.0;
}
void BM_Ratio(benchmark::State& state) { ratio(state, 2.0f); }
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with particles that stay where they were born: the order is the one of the frame
// before.
void BM_RatioStill(benchmark::State& state) { ratio(state, 0.0f); }
BENCHMARK(BM_RatioStill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
