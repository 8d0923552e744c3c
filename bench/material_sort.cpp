// Draw-list sorting by material: 5,000 materials of one renderer over 50 textures and 20 colours.
// 1. Anchor: std::sort of the same number of plain (64-bit key, index) pairs.
// 2. std::sort of the materials with operator< while every key is cached.
// 3. The same after every material changed a value, so every key is hashed again.
// 4. Anchor: the engine's heap sort of the same plain pairs.
// 5. The scene manager's sort of its solid draw list: 5,000 entries, one node each, over those
//    materials (keys taken into the entries, then the heap sort).
#include <benchmark/benchmark.h>

#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/core/heapsort.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/ISceneNode.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::video;

constexpr int kMaterials = 5000;

// A program whose two parameters can both be bound to material values.
class BenchShader : public IShader {
public:
    BenchShader() : IShader(1, "bench", nullptr)
    {
        Uniforms.emplace_back("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0u, 0xFF);
        Uniforms.emplace_back("tint", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1, 0u, 0xFF);
        // Taken only after both parameters are in: a further emplace_back could move the vector's
        // storage and leave the stage pointing at freed memory.
        Stages[ESS_VERTEX].Parameters = Uniforms.data();
        Stages[ESS_VERTEX].ParameterCount = static_cast<std::uint16_t>(Uniforms.size());
    }
    void releaseDriverSpecificResources() override {}

private:
    std::vector<SShaderParameterDef> Uniforms;
};

struct Scene {
    Scene()
    {
        SShaderParameterDef diffuse("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0u, 0xFF);
        // The fifth argument puts tint right behind the sampler in the value block; the block's
        // size below is the same sampler size plus 16 bytes for tint's four floats.
        SShaderParameterDef tint("tint", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1,
                                 detail::elementSize(ESPVT_SAMPLER2D), 0xFF);
        const SShaderParameterDef* defs[] = {&diffuse, &tint};
        SRenderPass pass;
        pass.Shader = boost::intrusive_ptr<const IShader>(new BenchShader());
        std::uint16_t listed = 0;
        pass.ParameterList = &listed;
        STechnique technique;
        technique.Name = core::SSharedString("base");
        technique.PassCount = 1;
        technique.Passes = &pass;
        const std::uint16_t bindings[] = {0, 1};
        renderer = CMaterialRenderer::allocate(driver.get(), 0, "bench", {technique}, 2, defs,
                                               detail::elementSize(ESPVT_SAMPLER2D) + 16, 2, bindings);

        STextureDesc desc;
        desc.Type = ETT_2D;
        desc.Format = EPF_R8G8B8A8;
        desc.Size = {4, 4};
        for (int i = 0; i < 50; ++i)
            textures.push_back(driver->createTexture(std::string("t").append(std::to_string(i)).c_str(), desc));
        // The fixed seed gives the same materials on each run. 50 textures by 20 colours allow
        // 1,000 combinations, so the 5,000 materials share them about five apiece and the sorts
        // meet many equal keys.
        std::mt19937 random(7);
        for (int i = 0; i < kMaterials; ++i) {
            boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, nullptr);
            m->setParameter(0, 0u, textures[random() % textures.size()]);
            m->setParameter(1, 0u, core::vector4df(static_cast<float>(random() % 20), 1.0f, 1.0f, 1.0f));
            materials.push_back(m);
        }
    }

    // Declared first: members are destroyed in reverse order, so the materials, textures and
    // renderer let go of their references before the driver pointer does.
    boost::intrusive_ptr<CNullDriver> driver{new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    std::vector<boost::intrusive_ptr<ITexture>> textures;
    std::vector<boost::intrusive_ptr<CMaterial>> materials;
};

// Built once and shared by the benchmarks, so the tints that BM_SortMaterialsDirty writes stay in
// place for whatever runs after it.
Scene& scene()
{
    static Scene s;
    return s;
}

// Seeding the generator anew gives the same order on each call, so the sorts of materials, plain
// keys and draw entries start from the same arrangement. The raw pointers stay valid because
// scene() holds the references.
std::vector<CMaterial*> shuffled()
{
    std::vector<CMaterial*> list;
    for (const auto& m : scene().materials)
        list.push_back(m.get());
    std::shuffle(list.begin(), list.end(), std::mt19937(11));
    return list;
}

// The shuffled materials' keys with their places: the anchor's input.
std::vector<std::pair<std::uint64_t, int>> plainKeys()
{
    std::vector<std::pair<std::uint64_t, int>> keys;
    const std::vector<CMaterial*> list = shuffled();
    // Pairs compare by key and then by place, so materials with equal keys still have a definite
    // order and no two elements are equal.
    for (int i = 0; i < kMaterials; ++i)
        keys.emplace_back(list[i]->getHashCode(), i);
    return keys;
}

void BM_SortPlainKeys(benchmark::State& state)
{
    const std::vector<std::pair<std::uint64_t, int>> keys = plainKeys();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a new unsorted copy, or from the second one on the sort would run
        // over sorted input. The copy is made with the timer stopped.
        std::vector<std::pair<std::uint64_t, int>> work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_SortPlainKeys);

void BM_SortMaterialsCached(benchmark::State& state)
{
    const std::vector<CMaterial*> list = shuffled();
    // Asks for every key once before the timed loop, so that the hashing falls outside it.
    for (CMaterial* m : list)
        m->getHashCode();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CMaterial*> work = list;
        state.ResumeTiming();
        // The lambda compares the materials themselves; without it std::sort would order the list
        // by address.
        std::sort(work.begin(), work.end(), [](const CMaterial* a, const CMaterial* b) { return *a < *b; });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_SortMaterialsCached);

void BM_SortMaterialsDirty(benchmark::State& state)
{
    const std::vector<CMaterial*> list = shuffled();
    float flip = 2.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternates between 1 and 2 (3 - 2 = 1, 3 - 1 = 2), so an iteration writes a different
        // value from the one before it.
        flip = 3.0f - flip;
        for (CMaterial* m : list) {
            // The whole vector is read first so that X, which holds one of the 20 colours,
            // survives the write. All materials get the same Y, so the number of distinct tints
            // stays as it was.
            core::vector4df tint;
            m->getParameter(1, 0u, tint);
            tint.Y = flip;
            m->setParameter(1, 0u, tint);
        }
        std::vector<CMaterial*> work = list;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), [](const CMaterial* a, const CMaterial* b) { return *a < *b; });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_SortMaterialsDirty);

void BM_HeapsortPlainKeys(benchmark::State& state)
{
    const std::vector<std::pair<std::uint64_t, int>> keys = plainKeys();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::pair<std::uint64_t, int>> work = keys;
        state.ResumeTiming();
        // The input is the same as in BM_SortPlainKeys, so the two times compare the algorithms
        // alone.
        core::heapsort(work.data(), static_cast<int>(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_HeapsortPlainKeys);

// A drawn node of some size: entries with equal material keys go by its vertex count.
class CountNode : public scene::ISceneNode {
public:
    explicit CountNode(int vertices) : Vertices(vertices) {}
    void render(void*) override {}
    int getRenderVertexCount(void*) const override { return Vertices; }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    boost::intrusive_ptr<scene::ISceneNode> clone() const override { return new CountNode(Vertices); }

private:
    int Vertices;
    core::aabbox3df Box;
};

void BM_SortDrawEntries(benchmark::State& state)
{
    using Entry = scene::CSceneManager::SDefaultNodeEntry;
    // Keeps the nodes alive: the entries and their copies hold bare pointers from get(), so this
    // vector has to outlast the loop.
    std::vector<boost::intrusive_ptr<scene::ISceneNode>> nodes;
    std::vector<Entry> entries;
    const std::vector<CMaterial*> list = shuffled();
    std::mt19937 random(13);
    for (CMaterial* m : list) {
        nodes.push_back(new CountNode(static_cast<int>(random() % 1000)));
        entries.push_back(Entry{nodes.back().get(), nullptr, m, 0});
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The sort takes the keys into this copy and not into entries, so each iteration pays for
        // fetching them again within the timed part.
        std::vector<Entry> work = entries;
        state.ResumeTiming();
        scene::CSceneManager::sortDefaultEntries(work.data(), static_cast<int>(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_SortDrawEntries);

} // namespace

BENCHMARK_MAIN();
