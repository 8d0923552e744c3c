// A static scene of 2,000 mesh nodes (a quad each, one material, as a level's atlased static
// geometry) drawn by the scene manager
// through the OpenGL ES 2.0 driver on the system's implementation (a pbuffer):
// 1. uncompiled, node by node, the driver's run-time batching off: the anchor;
// 2. compiled into a batch mesh drawn by one batch scene node.
// Counters "GL draws/frame" (glDrawElements and glDrawArrays calls) and the frame time; the
// ratios 1 / 2 of both are the gain of compiling. Both run in the same process on the same
// scene.
#include <benchmark/benchmark.h>

#include "GLBenchContext.h"

#include "lumora/core/Init.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/batch/CBatchSceneNode.h"
#include "lumora/scene/batch/SBatchMeshCompiler.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/mesh/CMesh.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::video;
using namespace lumora::scene;

constexpr int kNodes = 2000;

std::uint64_t gDrawCalls = 0;
// The replacement functions capture nothing, so they reach the real table through this pointer.
// countingTable must have run before they or frame() use it.
const SGLDispatch* gSystem = nullptr;

// Copies the system's table and replaces the two draw entries with ones that count and then
// forward. The thread and context checks answer true; the other entries go straight to the
// implementation.
SGLDispatch countingTable()
{
    gSystem = &SGLDispatch::system();
    SGLDispatch t = *gSystem;
    t.IsMainThread = [] { return true; };
    t.HasContext = [] { return true; };
    t.DrawArrays = [](GLenum m, GLint f, GLsizei c) { ++gDrawCalls; gSystem->DrawArrays(m, f, c); };
    t.DrawElements = [](GLenum m, GLsizei c, GLenum ty, const void* i) { ++gDrawCalls; gSystem->DrawElements(m, c, ty, i); };
    return t;
}

class World {
public:
    World() : gl(countingTable()), driver(gl.driver)
    {
        // Without a driver the world stays empty and ready stays false, which makes Frames skip
        // with an error.
        if (!driver)
            return;
        const boost::intrusive_ptr<CMaterialRenderer> flat = gl.flatRenderer();
        const unsigned short tint = flat->getParameterID("tint");
        for (int i = 0; i < 4; ++i) {
            materials[i] = CMaterial::allocate(flat, "flat");
            materials[i]->setParameter(tint, 0u, core::vector4d<float>(0.25f * i, 1.0f, 0.5f, 1.0f));
        }
        manager = new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr);
        camera = new CCameraSceneNode(-1, core::vector3df(0, 0, -60), core::vector3df(0, 0, 0), false);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
        const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < kNodes; ++i) {
            const float corners[12] = {0, 0, 0, 0.8f, 0, 0, 0.8f, 0.8f, 0, 0, 0.8f, 0};
            // corners is gone when the iteration ends, so each buffer gets a heap copy of its own,
            // as does the index data below.
            auto* v = new unsigned char[sizeof corners];
            std::memcpy(v, corners, sizeof corners);
            auto* ix = new unsigned char[sizeof quad];
            std::memcpy(ix, quad, sizeof quad);
            boost::intrusive_ptr<IBuffer> vb = driver->createBuffer(EBT_VERTEX, EBU_STATIC, sizeof corners, v, true);
            boost::intrusive_ptr<IBuffer> ib = driver->createBuffer(EBT_INDEX, EBU_STATIC, sizeof quad, ix, true);
            boost::intrusive_ptr<CVertexStreams> s = CVertexStreams::allocate(1u << EVA_POSITION);
            // The mask above asks for positions alone, so the first stream is the position stream.
            // Its stride of 12 is three 4-byte floats.
            SVertexStream& position = *s->getStreamsBegin();
            position.Buffer = vb;
            position.ValueType = EVAVT_FLOAT;
            position.ComponentCount = 3;
            position.Stride = 12;
            s->setVertexCount(4);
            boost::intrusive_ptr<CMeshBuffer> mb(new CMeshBuffer(s, CPrimitiveStream(ib, 0, 6, 0, 4, EIT_16BIT, EPT_TRIANGLES)));
            boost::intrusive_ptr<CMesh> mesh(new CMesh);
            mesh->addMeshBuffer(mb, materials[0]);
            // Repeats the extents of corners by hand; change both together.
            mesh->setBoundingBox(core::aabbox3df(0, 0, 0, 0.8f, 0.8f, 0));
            // A grid of 50 columns and 40 rows, one unit apart: node 0 sits at (-25, -20) and node
            // 1999 at (24, 19). Quads 0.8 wide leave gaps, so none overlap.
            const core::vector3df at(-25.0f + float(i % 50), -20.0f + float(i / 50), 0.0f);
            boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(mesh, -1, at));
            manager->getRootSceneNode()->addChild(node);
            nodes.push_back(node);
        }
        // The only update: frame() just draws, since no node moves.
        manager->update(16.0f, false);
        ready = true;
    }
    ~World()
    {
        // The manager is null if the constructor returned early. Otherwise the scene lets go of
        // its nodes first, then the references held here are dropped, with the driver after
        // everything that was made through it.
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        batch.reset();
        nodes.clear();
        camera.reset();
        manager.reset();
        for (auto& m : materials)
            m.reset();
        driver.reset();
    }

    // Walks the scene once to fill one batch mesh, then adds a node that draws it beside the
    // original nodes, which stay in the scene. Frames calls this before show() hides them.
    void compile()
    {
        boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
        {
            // The inner scope destroys the compiler before the mesh goes to its scene node, so
            // nothing it does on destruction comes later than that.
            SBatchMeshCompiler compiler(driver.get(), manager.get(), mesh.get(), 5u << 20, 1u << 20);
            manager->compile(nullptr, &compiler);
        }
        batch = new CBatchSceneNode(-1, driver.get(), EBU_NONE, mesh, false, true);
        batch->setup();
        manager->getRootSceneNode()->addChild(batch);
    }

    // Either the nodes one by one or the batch that holds them, whichever ran before.
    void show(bool compiled)
    {
        // Exactly one form may be visible, or the geometry would be drawn twice and both counters
        // would be wrong.
        for (auto& n : nodes)
            n->setVisible(!compiled);
        // There is no batch until the first compiled run.
        if (batch)
            batch->setVisible(compiled);
    }

    void frame()
    {
        os::Timer::tick();
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        manager->drawAll();
        driver->endScene();
        // Waits until the implementation has finished drawing. Without it the time would cover
        // handing over the commands but not all of the rasterising.
        gSystem->Finish();
    }

    bool ready = false;
    // Must stay declared before driver, which is initialised from it; members are destroyed in
    // reverse, so the context also outlives those below.
    benchgl::Context gl;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CMaterial> materials[4];
    boost::intrusive_ptr<CSceneManager> manager;
    boost::intrusive_ptr<CCameraSceneNode> camera;
    std::vector<boost::intrusive_ptr<CMeshSceneNode>> nodes;
    boost::intrusive_ptr<CBatchSceneNode> batch;
};

std::unique_ptr<World> gWorld;
// Index 0 is uncompiled, 1 compiled. The library may call a benchmark several times while it
// settles the iteration count; each call overwrites its entry, so main prints the last one.
double gDraws[2] = {0, 0};
double gSeconds[2] = {0, 0};

void Frames(benchmark::State& state, int which)
{
    if (!gWorld || !gWorld->ready) {
        state.SkipWithError("no OpenGL ES 2 context");
        return;
    }
    // Off in both runs, so the difference comes from compiling and not from the driver merging
    // draws as it goes.
    gWorld->driver->setOption(EVDO_BATCHING, false);
    // Done once, ahead of the timed loop; later calls find the batch in gWorld and reuse it.
    if (which == 1 && !gWorld->batch)
        gWorld->compile();
    gWorld->show(which == 1);
    // Buffers are uploaded and programs specialised on first use: not measured.
    gWorld->frame();
    // Zeroed after the warm-up frame, so that frame's draws are not counted.
    gDrawCalls = 0;
    // A clock of its own, since main needs the time per frame for its ratio. 500000 microseconds
    // over 100 frames give 0.005 s, printed as 5.000 ms.
    const std::uint64_t start = os::Timer::getMicroSeconds();
    for (auto _ : state)
        gWorld->frame();
    const double frames = static_cast<double>(state.iterations());
    gDraws[which] = static_cast<double>(gDrawCalls) / frames;
    gSeconds[which] = static_cast<double>(os::Timer::getMicroSeconds() - start) * 1e-6 / frames;
    state.counters["GL draws/frame"] = gDraws[which];
}

void BM_SceneUncompiled(benchmark::State& state) { Frames(state, 0); }
void BM_SceneCompiled(benchmark::State& state) { Frames(state, 1); }

// Wall time: the implementation rasterises on threads of its own. The anchor runs first.
BENCHMARK(BM_SceneUncompiled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneCompiled)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    lumora::init();
    gWorld = std::make_unique<World>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both stay zero when the compiled benchmark was filtered out or skipped; the test avoids
    // dividing by them.
    if (gDraws[1] > 0 && gSeconds[1] > 0) {
        std::printf("draw calls: uncompiled %.0f, compiled %.0f per frame (%.1fx fewer)\n", gDraws[0], gDraws[1],
                    gDraws[0] / gDraws[1]);
        std::printf("frame time: uncompiled %.3f ms, compiled %.3f ms (%.1fx faster)\n", gSeconds[0] * 1e3,
                    gSeconds[1] * 1e3, gSeconds[0] / gSeconds[1]);
    }
    benchmark::Shutdown();
    // Released by hand before lumora::exit: as a global it would otherwise be destroyed after main
    // returns, when the library has already been shut down.
    gWorld.reset();
    lumora::exit();
    return 0;
}
