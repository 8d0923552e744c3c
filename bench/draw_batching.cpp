// Drawing through the OpenGL ES 2.0 driver on the system's implementation (a pbuffer).
// 1. 10,000 small static meshes (a quad each, own vertex buffer) sharing one material, drawn
//    through IVideoDriver::draw with batching off: the anchor.
// 2. The same with batching on: the draws are merged through the program's baker.
//    Counter "draws/s"; the ratio 2 / 1 is the batching gain.
// 3. Uniform calls per draw for 10,000 draws sharing one material, then alternating two.
#include <benchmark/benchmark.h>

#include "GLBenchContext.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::video;

// The meshes fill a grid of 100 columns, so this number also fixes the rows: 10,000 gives 100
// rows, and a larger value would place quads above the top edge of clip space.
constexpr int kMeshes = 10000;

// Kept at namespace scope, like gSystem, because the table entries are lambdas without captures,
// stored as plain function pointers that can carry no state of their own.
std::uint64_t gUniformCalls = 0;
const SGLDispatch* gSystem = nullptr;

// Builds the driver's GL table from the system's: uniform entries add one to the counter and then
// forward, and entries not replaced here stay the system's own.
SGLDispatch countingTable()
{
    // Must be set before any replaced entry runs, since each uniform wrapper forwards through it;
    // Scene::frame also uses it to call Finish.
    gSystem = &SGLDispatch::system();
    SGLDispatch t = *gSystem;
    // No framework here: this thread holds the context and is the one that draws.
    t.IsMainThread = [] { return true; };
    t.HasContext = [] { return true; };
    t.Uniform1f = [](GLint l, GLfloat v) { ++gUniformCalls; gSystem->Uniform1f(l, v); };
    t.Uniform1i = [](GLint l, GLint v) { ++gUniformCalls; gSystem->Uniform1i(l, v); };
    t.Uniform1fv = [](GLint l, GLsizei n, const GLfloat* v) { ++gUniformCalls; gSystem->Uniform1fv(l, n, v); };
    t.Uniform2fv = [](GLint l, GLsizei n, const GLfloat* v) { ++gUniformCalls; gSystem->Uniform2fv(l, n, v); };
    t.Uniform3fv = [](GLint l, GLsizei n, const GLfloat* v) { ++gUniformCalls; gSystem->Uniform3fv(l, n, v); };
    t.Uniform4fv = [](GLint l, GLsizei n, const GLfloat* v) { ++gUniformCalls; gSystem->Uniform4fv(l, n, v); };
    t.Uniform1iv = [](GLint l, GLsizei n, const GLint* v) { ++gUniformCalls; gSystem->Uniform1iv(l, n, v); };
    t.Uniform2iv = [](GLint l, GLsizei n, const GLint* v) { ++gUniformCalls; gSystem->Uniform2iv(l, n, v); };
    t.Uniform3iv = [](GLint l, GLsizei n, const GLint* v) { ++gUniformCalls; gSystem->Uniform3iv(l, n, v); };
    t.Uniform4iv = [](GLint l, GLsizei n, const GLint* v) { ++gUniformCalls; gSystem->Uniform4iv(l, n, v); };
    // As with the array forms above, one upload counts as one call however many elements n holds.
    t.UniformMatrix4fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
        ++gUniformCalls;
        gSystem->UniformMatrix4fv(l, n, tr, v);
    };
    return t;
}

// Holds the GL context and all that the benchmarks draw. Construction builds the meshes and runs
// the warm-up frames, so the timed loops only call frame().
class Scene {
public:
    Scene() : gl(countingTable()), driver(gl.driver)
    {
        // Without a driver, ready stays false and the benchmarks report an error instead of
        // drawing.
        if (!driver)
            return;
        const boost::intrusive_ptr<CMaterialRenderer> flat = gl.flatRenderer();
        const unsigned short tint = flat->getParameterID("tint");
        // The two materials differ only in the green part of tint, 0 for the first and 0.5 for the
        // second, so alternating them changes a uniform's value.
        for (int i = 0; i < 2; ++i) {
            materials[i] = CMaterial::allocate(flat, "flat");
            materials[i]->setParameter(tint, 0u, core::vector4d<float>(1.0f, 0.5f * i, 0.25f, 1.0f));
        }

        // Small quads spread over the screen, each with its own vertex buffer.
        const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        auto* indexData = new unsigned char[sizeof quad];
        std::memcpy(indexData, quad, sizeof quad);
        indices = driver->createBuffer(EBT_INDEX, EBU_STATIC, sizeof quad, indexData, true);
        meshes.reserve(kMeshes);
        for (int i = 0; i < kMeshes; ++i) {
            // Each cell is 0.02 wide and its quad 0.015, which leaves a gap of 0.005. Mesh 250 is
            // column 50, row 2, and starts at x = 0, y = -0.96; the last mesh ends at 0.995, still
            // inside the clip range.
            const float x = -1.0f + 0.02f * static_cast<float>(i % 100);
            const float y = -1.0f + 0.02f * static_cast<float>(i / 100);
            // Corners run lower left, lower right, upper left, upper right, so the indices 0 1 2
            // and 2 1 3 make two triangles sharing the edge between corners 1 and 2.
            const float corners[12] = {x, y, 0, x + 0.015f, y, 0, x, y + 0.015f, 0, x + 0.015f, y + 0.015f, 0};
            auto* data = new unsigned char[sizeof corners];
            std::memcpy(data, corners, sizeof corners);
            boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(EBT_VERTEX, EBU_STATIC, sizeof corners, data, true);
            boost::intrusive_ptr<CVertexStreams> s = CVertexStreams::allocate(0u);
            SVertexStream& position = *s->getStreamsBegin();
            position.Buffer = buffer;
            position.ValueType = EVAVT_FLOAT;
            position.ComponentCount = 3;
            // Three tightly packed floats make 12 bytes a vertex, and four vertices the 48 bytes
            // of corners.
            position.Stride = 12;
            s->setVertexCount(4);
            meshes.push_back(s);
        }
        // One set of 6 indices over 4 vertices serves every mesh, because each vertex buffer
        // begins at its own vertex 0.
        primitives = CPrimitiveStream(indices, 0, 6, 0, 4, EIT_16BIT, EPT_TRIANGLES);
        ready = true;
        // Buffers are uploaded and programs specialised on first use: neither run pays for it.
        frame(false);
        // Warms the batching path too, then the option goes back off, the state in which Draws
        // also leaves it.
        driver->setOption(EVDO_BATCHING, true);
        frame(false);
        driver->setOption(EVDO_BATCHING, false);
    }
    // Lets go of the meshes, indices and materials before the driver reference. The context member
    // gl is destroyed after this body, and after the members declared below it.
    ~Scene()
    {
        meshes.clear();
        indices.reset();
        materials[0].reset();
        materials[1].reset();
        driver.reset();
    }

    // One frame of every mesh; alternate switches between the two materials on every draw.
    void frame(bool alternate)
    {
        // Set once here, so a frame without alternation has a single material change for all its
        // draws; with alternation even meshes take material 0 and odd ones material 1.
        driver->setMaterial(materials[0], 0);
        for (int i = 0; i < kMeshes; ++i) {
            if (alternate)
                driver->setMaterial(materials[i & 1], 0);
            driver->draw(meshes[static_cast<std::size_t>(i)], primitives);
        }
        // The flush comes first so that draws still held for merging are issued; Finish then waits
        // until GL has completed them, which puts the rendering inside the timed iteration.
        driver->flush();
        gSystem->Finish();
    }

    bool ready = false;
    // Must stay declared before driver: members are initialised in declaration order, and driver
    // is copied from gl.driver.
    benchgl::Context gl;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CMaterial> materials[2];
    boost::intrusive_ptr<IBuffer> indices;
    std::vector<boost::intrusive_ptr<CVertexStreams>> meshes;
    CPrimitiveStream primitives;
};

std::unique_ptr<Scene> gScene;

void Draws(benchmark::State& state, bool batching)
{
    if (!gScene || !gScene->ready) {
        state.SkipWithError("no OpenGL ES 2 context");
        return;
    }
    gScene->driver->setOption(EVDO_BATCHING, batching);
    for (auto _ : state)
        gScene->frame(false);
    gScene->driver->setOption(EVDO_BATCHING, false);
    // kIsRate divides the total by the elapsed time: 50 frames in 2 seconds are 500,000 draws,
    // shown as 250,000 draws/s.
    state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMeshes,
                                                   benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

void UniformCalls(benchmark::State& state, bool alternate)
{
    if (!gScene || !gScene->ready) {
        state.SkipWithError("no OpenGL ES 2 context");
        return;
    }
    gScene->driver->setOption(EVDO_BATCHING, false);
    // Cleared after the setup so that uniforms sent by the warm-up frames or an earlier benchmark
    // are not counted. One frame with 20,000 calls would report 2 calls per draw.
    gUniformCalls = 0;
    for (auto _ : state)
        gScene->frame(alternate);
    state.counters["uniform calls/draw"] =
        static_cast<double>(gUniformCalls) / (static_cast<double>(state.iterations()) * kMeshes);
}

void BM_DrawBatchingOff(benchmark::State& state) { Draws(state, false); }
void BM_DrawBatchingOn(benchmark::State& state) { Draws(state, true); }
void BM_UniformCallsOneMaterial(benchmark::State& state) { UniformCalls(state, false); }
void BM_UniformCallsTwoMaterials(benchmark::State& state) { UniformCalls(state, true); }

// Wall time: the implementation rasterises on threads of its own.
BENCHMARK(BM_DrawBatchingOff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawBatchingOn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UniformCallsOneMaterial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UniformCallsTwoMaterials)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Written out instead of using BENCHMARK_MAIN because the scene has to be created after
// lumora::init and destroyed before lumora::exit.
int main(int argc, char** argv)
{
    lumora::init();
    gScene = std::make_unique<Scene>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // An explicit reset is needed: left to static destruction, the scene would release its GL
    // objects only after lumora::exit had run.
    gScene.reset();
    lumora::exit();
    return 0;
}
