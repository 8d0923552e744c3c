// Static batching of a 100,000-triangle scene of 1,000 segments (100 triangles each, every
// segment with its own vertex buffer) on the system's OpenGL ES 2.0 implementation (a pbuffer).
// 1. Each segment drawn on its own through the driver: the anchor.
// 2. The segments merged once through the batch driver (5 MiB / 1 MiB buffers, as a level load
//    does) into a few batch meshes, which each frame then draws.
//    Counters "draw calls/frame" (GL draw calls counted in the dispatch table); the time ratio
//    1 / 2 is the batching gain.
// 3. Both again with the draw calls counted but not handed to the implementation: the frame's
//    submission cost (state, uniforms, buffer binds, draw calls), which batching cuts. A
//    software rasteriser spends most of a full frame shading and binning the 100,000
//    triangles, the same work either way; a tablet's GPU does that work in parallel.
// 4. The merge itself: one compile pass of the scene through a new batch driver.
#include <benchmark/benchmark.h>

#include "GLBenchContext.h"

#include "lumora/core/Init.h"
#include "lumora/video/batch/IBatchCompiler.h"
#include "lumora/video/batch/CBatchDriver.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::video;

constexpr int kSegments = 1000;
// A grid of 10 x 5 quads: 66 vertices, 100 triangles.
constexpr int kColumns = 10;
constexpr int kRows = 5;

std::uint64_t gDrawCalls = 0;
bool gSubmitOnly = false;
const SGLDispatch* gSystem = nullptr;

SGLDispatch countingTable()
{
    gSystem = &SGLDispatch::system();
    SGLDispatch t = *gSystem;
    t.IsMainThread = [] { return true; };
    t.HasContext = [] { return true; };
    t.DrawElements = [](GLenum m, GLsizei n, GLenum type, const void* p) {
        ++gDrawCalls;
        if (!gSubmitOnly)
            gSystem->DrawElements(m, n, type, p);
    };
    t.DrawArrays = [](GLenum m, GLint first, GLsizei n) {
        ++gDrawCalls;
        if (!gSubmitOnly)
            gSystem->DrawArrays(m, first, n);
    };
    return t;
}

struct SBatchMesh {
    boost::intrusive_ptr<CVertexStreams> Streams;
    CPrimitiveStream Primitives;
};

// What a level's batch compiler does with a closed batch: copies it into buffers of its own.
class BatchCollector : public scene::IEndOfBatchCallback {
public:
    explicit BatchCollector(IVideoDriver* driver) : Driver(driver) {}
    void operator()(const scene::CAppendMeshBuffer& buffer, const boost::intrusive_ptr<CMaterial>& material) override
    {
        const std::uint32_t vertexBytes = buffer.getUsedVertexBytes();
        const std::uint32_t indexBytes = buffer.getUsedIndexBytes();
        auto* vertices = new unsigned char[vertexBytes];
        auto* indices = new unsigned char[indexBytes];
        std::memcpy(vertices, buffer.getVertexBuffer()->getData(), vertexBytes);
        std::memcpy(indices, buffer.getIndexBuffer()->getData(), indexBytes);
        SBatchMesh mesh;
        mesh.Streams = buffer.allocateConfiguredVertexStreams(
            Driver->createBuffer(EBT_VERTEX, EBU_STATIC, vertexBytes, vertices, true));
        const std::uint32_t vertexCount = vertexBytes / buffer.getVertexStride();
        mesh.Streams->setVertexCount(vertexCount);
        mesh.Primitives = CPrimitiveStream(Driver->createBuffer(EBT_INDEX, EBU_STATIC, indexBytes, indices, true), 0,
                                           indexBytes / 2, 0, vertexCount, EIT_16BIT, EPT_TRIANGLES);
        Meshes.push_back(mesh);
        Material = material;
    }

    IVideoDriver* Driver;
    std::vector<SBatchMesh> Meshes;
    boost::intrusive_ptr<CMaterial> Material;
};

class Scene {
public:
    Scene() : gl(countingTable()), driver(gl.driver)
    {
        if (!driver)
            return;
        const boost::intrusive_ptr<CMaterialRenderer> flat = gl.flatRenderer();
        material = CMaterial::allocate(flat, "flat");
        material->setParameter(flat->getParameterID("tint"), 0u, core::vector4d<float>(1.0f, 0.5f, 0.25f, 1.0f));

        // Each segment a small grid somewhere on the screen, with its own buffers.
        std::vector<std::uint16_t> grid;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const auto a = static_cast<std::uint16_t>(r * (kColumns + 1) + c);
                const auto b = static_cast<std::uint16_t>(a + kColumns + 1);
                const std::uint16_t quad[6] = {a, static_cast<std::uint16_t>(a + 1), b, b, static_cast<std::uint16_t>(a + 1),
                                               static_cast<std::uint16_t>(b + 1)};
                grid.insert(grid.end(), quad, quad + 6);
            }
        const unsigned vertexCount = (kColumns + 1) * (kRows + 1);
        for (int i = 0; i < kSegments; ++i) {
            const float x = -1.0f + 0.06f * static_cast<float>(i % 32);
            const float y = -1.0f + 0.06f * static_cast<float>(i / 32);
            std::vector<float> corners;
            for (int r = 0; r <= kRows; ++r)
                for (int c = 0; c <= kColumns; ++c) {
                    corners.push_back(x + 0.004f * static_cast<float>(c));
                    corners.push_back(y + 0.008f * static_cast<float>(r));
                    corners.push_back(0.0f);
                }
            auto* data = new unsigned char[corners.size() * 4];
            std::memcpy(data, corners.data(), corners.size() * 4);
            auto* indexData = new unsigned char[grid.size() * 2];
            std::memcpy(indexData, grid.data(), grid.size() * 2);
            SBatchMesh segment;
            segment.Streams = CVertexStreams::allocate(0u);
            SVertexStream& position = *segment.Streams->getStreamsBegin();
            position.Buffer = driver->createBuffer(EBT_VERTEX, EBU_STATIC, static_cast<unsigned>(corners.size() * 4), data, true);
            position.ValueType = EVAVT_FLOAT;
            position.ComponentCount = 3;
            position.Stride = 12;
            segment.Streams->setVertexCount(vertexCount);
            segment.Primitives = CPrimitiveStream(
                driver->createBuffer(EBT_INDEX, EBU_STATIC, static_cast<unsigned>(grid.size() * 2), indexData, true), 0,
                static_cast<std::uint32_t>(grid.size()), 0, vertexCount, EIT_16BIT, EPT_TRIANGLES);
            segments.push_back(segment);
        }
        batches = compile();
        ready = !batches->Meshes.empty();
        // Buffers are uploaded and programs specialised on first use: neither run pays for it.
        frameOneByOne();
        frameBatched();
    }
    ~Scene()
    {
        batches.reset();
        segments.clear();
        material.reset();
        driver.reset();
    }

    // One compile pass: every segment through a new batch driver, the batches collected.
    std::unique_ptr<BatchCollector> compile()
    {
        auto collector = std::make_unique<BatchCollector>(driver.get());
        boost::intrusive_ptr<CBatchDriver> batch(new CBatchDriver(5u << 20, 1u << 20, driver.get(), nullptr));
        batch->setEndOfBatchCallback(collector.get());
        batch->setMaterial(material, 0);
        for (const SBatchMesh& s : segments)
            batch->draw(s.Streams, s.Primitives);
        batch->flush();
        return collector;
    }

    void frameOneByOne()
    {
        driver->setMaterial(material, 0);
        for (const SBatchMesh& s : segments)
            driver->draw(s.Streams, s.Primitives);
        driver->flush();
        gSystem->Finish();
    }

    void frameBatched()
    {
        driver->setMaterial(batches->Material, 0);
        for (const SBatchMesh& b : batches->Meshes)
            driver->draw(b.Streams, b.Primitives);
        driver->flush();
        gSystem->Finish();
    }

    bool ready = false;
    benchgl::Context gl;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CMaterial> material;
    std::vector<SBatchMesh> segments;
    std::unique_ptr<BatchCollector> batches;
};

std::unique_ptr<Scene> gScene;

void Frames(benchmark::State& state, bool batched, bool submitOnly = false)
{
    if (!gScene || !gScene->ready) {
        state.SkipWithError("no OpenGL ES 2 context");
        return;
    }
    gSubmitOnly = submitOnly;
    gDrawCalls = 0;
    for (auto _ : state) {
        if (batched)
            gScene->frameBatched();
        else
            gScene->frameOneByOne();
    }
    gSubmitOnly = false;
    state.counters["draw calls/frame"] = static_cast<double>(gDrawCalls) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSegments * kColumns * kRows * 2);
}

void BM_SegmentsOneByOne(benchmark::State& state) { Frames(state, false); }
void BM_SegmentsBatched(benchmark::State& state) { Frames(state, true); }
void BM_SubmitSegmentsOneByOne(benchmark::State& state) { Frames(state, false, true); }
void BM_SubmitSegmentsBatched(benchmark::State& state) { Frames(state, true, true); }

void BM_CompileBatches(benchmark::State& state)
{
    if (!gScene || !gScene->ready) {
        state.SkipWithError("no OpenGL ES 2 context");
        return;
    }
    std::size_t meshes = 0;
    for (auto _ : state)
        meshes = gScene->compile()->Meshes.size();
    state.counters["batches"] = static_cast<double>(meshes);
}

// Wall time: the implementation rasterises on threads of its own.
BENCHMARK(BM_SegmentsOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SegmentsBatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubmitSegmentsOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubmitSegmentsBatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompileBatches)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    lumora::init();
    gScene = std::make_unique<Scene>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gScene.reset();
    lumora::exit();
    return 0;
}
