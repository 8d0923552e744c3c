// The scene manager's frame on the null driver: 10,000 mesh nodes on a grid, half of them in
// view, updated, culled, sorted and drawn per iteration; the counters give the allocations of
// a steady frame and the nodes drawn. The culling ratio walks 10,000 nodes with the
// scene-graph culler and, in turns within each iteration, tests the same world boxes against
// the same frustum in a bare loop; the counter is the median of the per-iteration ratios
// (culler over loop).
#include <benchmark/benchmark.h>

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/scene/culling/SFrustumBoxTest.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "vnf/memory/CustomAllocator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::scene;

constexpr int kSide = 100; // 100 x 100 nodes

// Counts what this thread allocates while pushed; the blocks come from the C heap.
class CountingAllocator : public CustomAllocator {
public:
    ~CountingAllocator() override { Unregister(); }
    // Adds one per call, whatever the size, so Count is a number of allocations and not of bytes.
    // The null result hands the request on; since no block comes from here, Free has nothing to do
    // and Owns answers false.
    void* Alloc(std::size_t) override
    {
        Count.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    void Free(void*) override {}
    bool Owns(void const*) const override { return false; }
    std::atomic<long> Count{0};
};

// A scene manager over the null driver with a camera at the grid's near edge looking along it.
struct Scene {
    Scene()
        : Driver(new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))),
          Manager(new CSceneManager(Driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr))
    {
        Camera = new CCameraSceneNode(-1, core::vector3df(0, 20, -10), core::vector3df(0, 0, 200), false);
        Manager->getRootSceneNode()->addChild(Camera);
        Manager->setActiveCamera(Camera);
    }
    ~Scene()
    {
        Manager->setActiveCamera(nullptr);
        Manager->clear();
    }

    // Row by row: i % kSide picks x and i / kSide picks z, 10 units apart and shifted so that both
    // run from -500 to 490. Node 0 is at (-500, 0, -500), node 4950 at (0, 0, -10) and node 9999
    // at (490, 0, 490).
    static core::vector3df gridPosition(int i) { return {(i % kSide - kSide / 2) * 10.0f, 0.0f, (i / kSide - kSide / 2) * 10.0f}; }

    // The order of declaration matters: the initialiser of Manager reads Driver, so Driver has to
    // be constructed first. Destruction runs the other way: Camera, then Manager, then Driver.
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    boost::intrusive_ptr<CSceneManager> Manager;
    boost::intrusive_ptr<CCameraSceneNode> Camera;
};

// Eight materials of one renderer, told apart by a value, and one small mesh per material.
std::vector<boost::intrusive_ptr<IMesh>> makeMeshes(video::IVideoDriver* driver)
{
    video::CMaterialRendererManager& m = *driver->getMaterialRendererManager();
    m.beginMaterialRenderer("BenchSolid", true);
    m.beginTechnique("main", true);
    m.addRenderPass(nullptr, video::detail::renderpass::SRenderState());
    m.endTechnique(true, 0);
    const boost::intrusive_ptr<video::CMaterialRenderer> renderer = m.get(m.endMaterialRenderer());
    std::vector<boost::intrusive_ptr<IMesh>> meshes;
    for (int i = 0; i < 8; ++i) {
        boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(renderer, nullptr);
        boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(1u << video::EVA_POSITION);
        streams->setVertexCount(3);
        boost::intrusive_ptr<CMeshBuffer> buffer(new CMeshBuffer(
            streams, video::CPrimitiveStream(nullptr, 0, 3, 0, 3, static_cast<video::E_INDEX_TYPE>(255), video::EPT_TRIANGLES)));
        boost::intrusive_ptr<CMesh> mesh(new CMesh());
        mesh->addMeshBuffer(buffer, material);
        // Set by hand, as no vertex positions are written here to derive it from. With the
        // identity rotation and unit scale of the frame benchmark, a world box reaches 1 unit
        // around its grid point, well short of a neighbour 10 units away.
        mesh->setBoundingBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
        meshes.push_back(mesh);
    }
    return meshes;
}

void BM_Frame10kMeshNodes(benchmark::State& state)
{
    Scene scene;
    const std::vector<boost::intrusive_ptr<IMesh>> meshes = makeMeshes(scene.Driver.get());
    for (int i = 0; i < kSide * kSide; ++i) {
        // Cycling through the meshes gives each of them 1,250 nodes and puts different materials
        // on neighbours, so the nodes do not arrive already grouped by material.
        boost::intrusive_ptr<ISceneNode> node(new CMeshSceneNode(meshes[static_cast<std::size_t>(i % 8)], i,
                                                                  Scene::gridPosition(i), core::quaternion(),
                                                                  core::vector3df(1, 1, 1)));
        node->setAutomaticCulling(EAC_FRUSTUM_BOX);
        scene.Manager->getRootSceneNode()->addChild(node);
    }
    auto frame = [&] {
        scene.Manager->update(16.0f, false);
        scene.Manager->drawAll();
    };
    // Untimed warm-up: the first frames may grow buffers that later ones reuse, which would
    // distort both the times and the allocation count.
    for (int i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    // Counted in ten extra frames after the timed loop, so the counting costs no measured time.
    // The allocator sits on the stack and has to be popped before it goes out of scope.
    CountingAllocator counting;
    PushCustomAllocator(&counting);
    for (int i = 0; i < 10; ++i)
        frame();
    PopCustomAllocator();
    // An average: 25 calls in the ten frames would show as 2.5.
    state.counters["allocs_per_frame"] = static_cast<double>(counting.Count.load()) / 10.0;
    state.counters["culled"] = scene.Manager->getCulledCount();
    state.counters["cull_tests"] = scene.Manager->getCullTestCount();
}

// A node that hands itself to the culler and registers nothing: only culling is measured.
class CullOnlyNode : public ISceneNode {
public:
    explicit CullOnlyNode(const core::vector3df& at) : ISceneNode(-1, at) { setAutomaticCulling(EAC_FRUSTUM_BOX); }
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }
    void getCullingData(ICullingDataConsumer& consumer) override { consumer.consume(this, nullptr); }
    bool onRegisterSceneNode(const void*) override
    {
        ++Registered;
        return true;
    }
    core::aabbox3df Box{-1, -1, -1, 1, 1, 1};
    static long Registered;
};
long CullOnlyNode::Registered = 0;

void BM_CullRatioAgainstBareLoop(benchmark::State& state)
{
    Scene scene;
    std::vector<core::aabbox3df> boxes;
    for (int i = 0; i < kSide * kSide; ++i) {
        boost::intrusive_ptr<ISceneNode> node(new CullOnlyNode(Scene::gridPosition(i)));
        scene.Manager->getRootSceneNode()->addChild(node);
    }
    // Has to run after the nodes are added and before the world boxes and the frustum are read
    // below, or these would reflect a scene not yet updated.
    scene.Manager->update(0.0f, false);
    scene.Manager->setupCamera();
    // The camera is a child of the root too; leaving it out keeps exactly the 10,000 grid boxes
    // for the loop. They are copied once, so a node moved later would not show in them.
    for (const ISceneNode& node : scene.Manager->getRootSceneNode()->getChildren())
        if (&node != scene.Camera.get())
            boxes.push_back(node.getTransformedBoundingBox());
    const SViewFrustum& frustum = scene.Camera->getViewFrustum();
    ICuller* culler = scene.Manager->getCuller();
    const boost::intrusive_ptr<ISceneNode> root(scene.Manager->getRootSceneNode());

    using Clock = std::chrono::steady_clock;
    auto timeCuller = [&] {
        const auto t0 = Clock::now();
        culler->start(scene.Manager.get(), root);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    long visible = 0;
    auto timeLoop = [&] {
        const auto t0 = Clock::now();
        long seen = 0;
        for (const core::aabbox3df& box : boxes)
            seen += SFrustumBoxTest::test(box, frustum.Planes, frustum.BoundingBox, EAC_FRUSTUM_BOX) != ECR_OUTSIDE;
        benchmark::DoNotOptimize(seen);
        visible = seen;
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> ratios;
    // The two passes swap places every iteration, so neither one keeps the benefit of caches the
    // other has just warmed.
    bool cullerFirst = true;
    // The benchmark's own time covers both passes together; the comparison is in the counter.
    for (auto _ : state) {
        double c, l;
        if (cullerFirst) {
            c = timeCuller();
            l = timeLoop();
        } else {
            l = timeLoop();
            c = timeCuller();
        }
        cullerFirst = !cullerFirst;
        // 3 ms for the culler and 2 ms for the loop give 1.5; above 1 the culler is the slower
        // one.
        ratios.push_back(c / l);
    }
    std::sort(ratios.begin(), ratios.end());
    // With five ratios this takes index 2, the middle one; with four it is index 2 as well, the
    // upper of the two middle ones. An empty list gives 0 instead of an index past the end.
    state.counters["culler_over_loop"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["visible"] = static_cast<double>(visible);
    state.counters["culled"] = culler->getCulledCount();
}

} // namespace

BENCHMARK(BM_Frame10kMeshNodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullRatioAgainstBareLoop)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
