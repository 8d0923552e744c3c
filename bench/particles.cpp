// Updating and baking 100,000 billboard particles per frame (the particle-cloud composition:
// age, colour, size, motion, box and back-to-front order, then the bake into interleaved
// vertices) against a plain loop doing the same integration and billboard expansion over
// arrays. Read the ratio of the two times.
#include "lumora/core/Init.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/cloud/PCloudModels.h"
#include "lumora/video/driver/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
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

void BM_ParticleSystem(benchmark::State& state)
{
    lumora::init();
    {
        boost::intrusive_ptr<video::CNullDriver> driver(new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr)));
        ps::PSManager manager;
        manager.setMaxAllocatedParticleCount(Particles);
        std::unique_ptr<ps::IParticleSystem<ps::SParticle>> system(manager.createPCloudSystem(true, true));
        auto set = [&](const char* name, auto value) {
            *static_cast<decltype(value)*>(system->getParameter(name)) = value;
        };
        set("MaxParticles", Particles);
        set("BirthRate", 1e9f);
        set("Life", 1e9f);
        set("Speed", 2.0f);
        set("TargetSize", 0.5f);
        set("EmitterType", 1);
        const boost::intrusive_ptr<scene::CMeshBuffer> quad =
            ps::IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u);
        set("RenderMesh", static_cast<const scene::CMeshBuffer*>(quad.get()));
        system->init();
        video::SColor colour(0xFFFFFFFFu);
        system->update(Step, colour);
        // The vertex memory the scene node would take from the driver's process buffer.
        std::vector<unsigned char> memory(std::size_t{Particles} * 4 * sizeof(SVertex));
        boost::intrusive_ptr<video::IBuffer> buffer = driver->createBuffer(
            video::EBT_VERTEX, video::EBU_NONE, static_cast<unsigned>(memory.size()), memory.data(), false);
        system->getRenderVertexStreams()->setupStreams(buffer, 0x60003u);
        for (auto _ : state) {
            system->update(Step, colour);
            benchmark::DoNotOptimize(system->getRenderData(0));
        }
        state.counters["particles"] = system->getParticleCount();
        system.reset();
        ps::IParticleSystemSceneNode::deleteSharedBuffer();
    }
    lumora::exit();
}
BENCHMARK(BM_ParticleSystem)->Unit(benchmark::kMillisecond);

// The anchor: the same integration and billboard expansion over plain arrays.
void BM_PlainLoop(benchmark::State& state)
{
    std::vector<float> position(Particles * 3), velocity(Particles * 3), age(Particles), size(Particles, 0.5f);
    for (int i = 0; i < Particles; ++i) {
        velocity[i * 3] = 0.001f * static_cast<float>(i % 1000);
        velocity[i * 3 + 1] = 1.0f;
    }
    std::vector<SVertex> out(std::size_t{Particles} * 4);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const float corner[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (auto _ : state) {
        for (int i = 0; i < Particles; ++i) {
            age[i] += Step;
            for (int c = 0; c < 3; ++c)
                position[i * 3 + c] += velocity[i * 3 + c] * Step;
            const float h = size[i] / 2.0f;
            for (int k = 0; k < 4; ++k) {
                SVertex& v = out[std::size_t{static_cast<unsigned>(i)} * 4 + k];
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
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
