// Compiling a scene of mesh nodes through the batch driver into a batch mesh, and drawing it
// with a batch scene node: batch infos, global ids, ranges, dynamic segments, 16-bit limits;
// one draw per opaque batch, reorders only when the visible set changes, merged transparent
// runs, registration details.
#include "BatchSceneSupport.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <string>

using namespace lumora;
using namespace lumora::scene;
using batchscene::World;

namespace {

// Records what the compiler hands on.
struct SegmentLog : ISegmentCompileCallback {
    // The two lists grow together, so entry k of both belongs to the k-th callback. Tests that
    // look up nodes[s] for global id s rely on ids being handed out as 0, 1, 2 in callback order.
    // The node pointers are plain ones and keep nothing alive.
    void operator()(const SCompileInfo& info) override
    {
        ids.push_back(info.SegmentIndex);
        nodes.push_back(static_cast<ISceneNode*>(info.Node));
    }
    std::vector<std::uint32_t> ids;
    std::vector<ISceneNode*> nodes;
};

// Clears the visible bit of every other segment it is shown.
struct HideOdd : ISegmentCompileCallback {
    // The info arrives const, so the flags are changed through a cast; this is valid only while
    // the caller's object is itself not const. Ids 0, 1, 2 get the flags 1, 0, 1, which the
    // dynamic segment test later reads back from the mesh.
    void operator()(const SCompileInfo& info) override { const_cast<SCompileInfo&>(info).Flags = info.SegmentIndex % 2 ? 0 : 1; }
};

// The compiler is handed to the manager as the compile callback and fills the mesh while the nodes
// are visited. It lives only inside this function, so the mesh is complete on return. Tests that
// need the source nodes afterwards pass a SegmentLog.
boost::intrusive_ptr<CBatchMesh> compileAll(World& w, ISegmentCompileCallback* callback = nullptr,
                                            std::uint32_t vertexBytes = 5u << 20)
{
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    // Both sizes are bytes: 5 MiB for vertices by default and 1 MiB for indices, which is room for
    // 524288 16-bit indices.
    SBatchMeshCompiler compiler(w.driver.get(), w.manager.get(), mesh.get(), vertexBytes, 1u << 20, callback);
    w.manager->compile(nullptr, &compiler);
    // EXPECT is used here because a fatal ASSERT returns without a value and does not build in a
    // function that returns a mesh.
    EXPECT_FALSE(w.manager->isCompiling());
    EXPECT_EQ(w.manager->getVideoDriver(), w.driver.get()) << "the owned driver is current again";
    return mesh;
}

TEST(BatchCompile, OneMaterialGivesOneBatchWithContiguousSegments)
{
    World w;
    // The quads span x 0..1, 2..3 up to 8..9 with gaps between them, so five distinct left edges
    // can be counted at the end.
    for (int i = 0; i < 5; ++i)
        w.addQuad(2.0f * i, 0, 2.0f * i + 1, 1, w.opaque);
    SegmentLog log;
    boost::intrusive_ptr<CBatchMesh> mesh = compileAll(w, &log);
    EXPECT_TRUE(w.driver->draws.empty()) << "compiling draws nothing";
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getOpaqueBatchCount(), 1u);
    EXPECT_EQ(log.ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(mesh->getHandleCount(), 5u);
    const std::vector<float> positions = batchscene::positionsOf(*mesh->getMeshBuffer(0));
    const std::vector<std::uint16_t> indices = batchscene::indicesOf(*mesh->getMeshBuffer(0));
    // Five quads of 4 vertices with 3 floats give 60 floats, and 6 indices per quad give 30. A
    // fatal check comes first because the loop below indexes into these arrays.
    ASSERT_EQ(positions.size(), 5u * 4 * 3);
    ASSERT_EQ(indices.size(), 30u);
    std::set<float> lefts;
    // Ranges are half open and count from the start of the shared buffer: segment 2 owns vertices
    // 8 to 11 and indices 12 to 17.
    for (std::uint32_t s = 0; s < 5; ++s) {
        const CBatchMesh::Segment& seg = mesh->getSegment(s);
        EXPECT_EQ(mesh->getHandle(s)->Index, s) << "static segments in draw order";
        EXPECT_EQ(seg.VertexStart, 4 * s);
        EXPECT_EQ(seg.VertexEnd, 4 * s + 4);
        EXPECT_EQ(seg.IndexStart, 6 * s);
        EXPECT_EQ(seg.IndexEnd, 6 * s + 6);
        EXPECT_EQ(seg.Flags, 1u);
        EXPECT_EQ(seg.Source, nullptr);
        // The segment's geometry is its node's quad: box from its own vertices.
        ASSERT_NE(seg.Box, nullptr);
        // The log can be indexed by segment id because the ids were checked above to equal the
        // callback order.
        EXPECT_EQ(*seg.Box, log.nodes[s]->getTransformedBoundingBox());
        lefts.insert(seg.Box->MinEdge.X);
        // Indices in the batch are absolute, so those of segment 2 must lie in 8..11. An index
        // still counted from its own quad would fail for s above 0.
        for (std::uint32_t k = seg.IndexStart; k < seg.IndexEnd; ++k) {
            EXPECT_GE(indices[k], seg.VertexStart);
            EXPECT_LT(indices[k], seg.VertexEnd);
        }
    }
    // Equal box and node would also hold if one quad had been compiled five times; five different
    // left edges rule that out.
    EXPECT_EQ(lefts.size(), 5u);
    // Batch materials: the compiler's clone of the baker's batch material, each with its own renderer.
    const std::string name = mesh->getMaterial(0)->getName();
    EXPECT_TRUE(std::regex_match(name, std::regex("wall_[0-9A-Za-z]{10}_[0-9A-Za-z]{10}"))) << name;
    EXPECT_NE(mesh->getMaterial(0)->getMaterialRenderer(), w.opaqueRenderer);
}

TEST(BatchCompile, BlendedMaterialsGetTheirOwnBatchesAfterTheOpaqueOnes)
{
    // The two materials alternate in the order of adding, so batches formed simply in that order
    // would not pass the opaque-first check.
    World w;
    w.addQuad(0, 0, 1, 1, w.opaque);
    w.addQuad(2, 0, 3, 1, w.blended);
    w.addQuad(4, 0, 5, 1, w.opaque);
    w.addQuad(6, 0, 7, 1, w.blended);
    SegmentLog log;
    boost::intrusive_ptr<CBatchMesh> mesh = compileAll(w, &log);
    // Only a lower bound is set, since the test does not depend on how many batches the blended
    // quads are spread over.
    ASSERT_GE(mesh->getMeshBufferCount(), 2u);
    ASSERT_EQ(mesh->getHandleCount(), 4u);
    // The set drops duplicates, so its size equals the batch count only when no two batches share
    // a renderer.
    std::set<const video::CMaterialRenderer*> renderers;
    for (std::uint32_t b = 0; b < mesh->getMeshBufferCount(); ++b) {
        const bool blended = !video::isNotTransparent(*mesh->getMaterial(b));
        // The comparison works in both directions: below the opaque count a batch must not blend,
        // and from that count on it must.
        EXPECT_EQ(blended, b >= mesh->getOpaqueBatchCount()) << "opaque batches first";
        renderers.insert(mesh->getMaterial(b)->getMaterialRenderer().get());
    }
    EXPECT_EQ(renderers.size(), mesh->getMeshBufferCount()) << "every batch its own renderer";
    for (std::uint32_t s = 0; s < 4; ++s) {
        // The downcast holds because addQuad creates mesh scene nodes. The node's mesh still
        // carries the material it was added with, so it tells which side of the opaque count its
        // segment belongs on.
        const auto* node = static_cast<CMeshSceneNode*>(log.nodes[s]);
        const bool nodeBlends = !video::isNotTransparent(*node->getMesh()->getMaterial(0));
        EXPECT_EQ(nodeBlends, mesh->getHandle(s)->Batch >= mesh->getOpaqueBatchCount()) << s;
    }
}

TEST(BatchCompile, RunTimeBuffersBecomeDynamicSegmentsAndCallbacksChooseFlags)
{
    World w;
    w.addQuad(0, 0, 1, 1, w.opaque);
    boost::intrusive_ptr<CMeshSceneNode> skinned = w.addQuad(2, 0, 3, 1, w.opaque);
    // This flag marks the buffer as one that changes at run time. The compile then keeps a pointer
    // to it as the segment's Source, while the other two quads have a null Source.
    skinned->getMesh()->getMeshBuffer(0)->setLastFlag(1);
    w.addQuad(4, 0, 5, 1, w.opaque);
    HideOdd hide;
    boost::intrusive_ptr<CBatchMesh> mesh = compileAll(w, &hide);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getBatch(0).StaticSegmentCount, 2u);
    // All bits set serves as "not found", since 0 is a valid segment id. The fatal check after the
    // loop stops the test before the value is used as an index.
    std::uint32_t dynamicId = ~0u;
    for (std::uint32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(mesh->getSegment(s).Flags, s % 2 ? 0u : 1u) << "the callback's flags are kept";
        if (mesh->getSegment(s).Source != nullptr)
            dynamicId = s;
    }
    ASSERT_NE(dynamicId, ~0u);
    const CBatchMesh::Segment& dyn = mesh->getSegment(dynamicId);
    EXPECT_EQ(dyn.Source, skinned->getMesh()->getMeshBuffer(0).get());
    // Addresses are compared, not values: the segment refers to the box inside the node, so later
    // changes of that box are visible to the mesh and the node has to outlive its use.
    EXPECT_EQ(dyn.Box, &skinned->getBoundingBox()) << "the node's own box";
    // The handle's Index is the place inside the batch and differs from the global id. With two
    // static quads in places 0 and 1, the dynamic one is at 2 and its vertices start at 2 * 4 = 8.
    EXPECT_EQ(mesh->getHandle(dynamicId)->Index, 2u) << "dynamic segments after static ones";
    EXPECT_EQ(dyn.VertexStart, 8u) << "its vertices moved behind the static ones";
    ASSERT_NE(skinned->getMesh()->getMeshBuffer(0)->getDriverBinding(), nullptr);
    // The binding stores the global id, not the place in the batch, so the source buffer can find
    // its segment through the handle table.
    EXPECT_EQ(skinned->getMesh()->getMeshBuffer(0)->getDriverBinding()->getSegmentId(), dynamicId);
    // Rebased indices stay inside each segment.
    const std::vector<std::uint16_t> indices = batchscene::indicesOf(*mesh->getMeshBuffer(0));
    for (std::uint32_t s = 0; s < 3; ++s) {
        const CBatchMesh::Segment& seg = mesh->getSegment(s);
        for (std::uint32_t k = seg.IndexStart; k < seg.IndexEnd; ++k) {
            EXPECT_GE(indices[k], seg.VertexStart);
            EXPECT_LT(indices[k], seg.VertexEnd);
        }
    }
}

// Mesh nodes register without a material: the compile still groups them by their materials,
// whatever order they lie in memory (here the two materials alternate by address).
TEST(BatchCompile, NodesOfOneMaterialShareABatchWhereverTheyLieInMemory)
{
    World w;
    std::vector<boost::intrusive_ptr<CMeshSceneNode>> nodes;
    for (int i = 0; i < 8; ++i)
        nodes.push_back(w.addQuad(2.0f * i, 0, 2.0f * i + 1, 1, w.opaque));
    // std::less gives a total order for pointers to unrelated objects, which the plain < operator
    // does not promise.
    std::sort(nodes.begin(), nodes.end(),
              [](const auto& a, const auto& b) { return std::less<const void*>()(a.get(), b.get()); });
    // After sorting, places 1, 3, 5 and 7 turn blended. Grouping by address alone would break the
    // run at each node, while grouping by material gives two batches of four.
    for (std::size_t i = 1; i < nodes.size(); i += 2)
        nodes[i]->getMesh()->setMaterial(0, w.blended, nullptr);
    boost::intrusive_ptr<CBatchMesh> mesh = compileAll(w);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getOpaqueBatchCount(), 1u);
    EXPECT_EQ(mesh->getSegmentCount(0), 4u);
    EXPECT_EQ(mesh->getSegmentCount(1), 4u);
}

// 16-bit indices: a batch is closed before 65536 vertices, so large scenes split and never wrap.
TEST(BatchCompile, BatchesSplitBefore65536Vertices)
{
    World w;
    // Two meshes of 30000 vertices fit one batch with 60000; the third would bring it to 90000. At
    // 12 bytes of position per vertex that is about 1 MB, far below the 8 MiB passed to
    // compileAll, so the vertex count forces the split.
    std::vector<float> positions(30000 * 3, 0.0f);
    for (unsigned i = 0; i < 30000; ++i)
        positions[3 * i] = static_cast<float>(i) * 0.001f;
    for (int n = 0; n < 3; ++n) {
        // Using the last vertex, 29999, makes a wrap visible. Rebased by 30000 it becomes 59999
        // and still fits; rebased by 60000 it would be 89999, which 16 bits turn into 24463.
        w.parts.emplace_back(new batchscene::Triangles(*w.driver, positions, {0, 1, 29999}));
        boost::intrusive_ptr<CMesh> m(new CMesh);
        m->addMeshBuffer(w.parts.back()->buffer, w.opaque);
        m->recalculateBoundingBox();
        w.manager->getRootSceneNode()->addChild(new CMeshSceneNode(m));
    }
    boost::intrusive_ptr<CBatchMesh> mesh = compileAll(w, nullptr, 8u << 20);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    ASSERT_EQ(mesh->getHandleCount(), 3u);
    // Which batch receives two meshes is left open; only the total of three segments is fixed.
    EXPECT_EQ(mesh->getSegmentCount(0) + mesh->getSegmentCount(1), 3u);
    for (std::uint32_t b = 0; b < 2; ++b) {
        EXPECT_LE(mesh->getMeshBuffer(b)->getVertexStreams()->getVertexCount(), 65535u);
        EXPECT_EQ(mesh->getSegment(b, 0).VertexStart, 0u) << "a new batch starts again at 0";
        for (std::uint16_t i : batchscene::indicesOf(*mesh->getMeshBuffer(b)))
            EXPECT_LT(i, mesh->getMeshBuffer(b)->getVertexStreams()->getVertexCount());
    }
}

// A segment that would push the open batch past 16-bit ranges is refused, not wrapped.
TEST(BatchCompile, CompilerRefusesASegmentPast65535Vertices)
{
    World w;
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    SBatchMeshCompiler compiler(w.driver.get(), w.manager.get(), mesh.get(), 1u << 20, 1u << 20);
    // The compiler is driven by hand here: a material opens a batch, and the infos that follow add
    // segments to it.
    compiler(w.opaque);
    const video::CPrimitiveStream first(nullptr, 0, 3, 0, 40000, video::EIT_16BIT, video::EPT_TRIANGLES);
    SCompileInfo info;
    info.PrimitiveStream = &first;
    info.Flags = 1;
    compiler(info);
    EXPECT_FALSE(compiler.failed());
    // The same info is added again. The first use took vertices 0 to 39999, so a second would end
    // at 80000, above the 65535 that a 16-bit range end can hold.
    compiler(info);
    EXPECT_TRUE(compiler.failed());
    EXPECT_EQ(compiler.getSegmentCount(), 1u);
    // A failure is final for the whole compile: although one segment was accepted, post-processing
    // builds nothing and the mesh keeps zero buffers.
    compiler.postProcess();
    EXPECT_FALSE(compiler.constructed());
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
}

// ---- drawing ----

struct DrawnScene {
    // Six walls at x 0..2, 3..5 up to 15..17 lie at z 0, with two glass quads in front at z -1 and
    // -2. With glassLayer -1 the glass quads are in different layers, with 0 they share one.
    // Layers are set before compiling because the segments take them from the nodes, which are
    // removed right afterwards.
    explicit DrawnScene(bool wholeNode = false, int glassLayer = -1)
    {
        for (int i = 0; i < 6; ++i)
            walls.push_back(w.addQuad(3.0f * i, 0, 3.0f * i + 2, 2, w.opaque));
        glassA = w.addQuad(0, 0, 2, 2, w.blended, -1.0f);
        glassB = w.addQuad(3, 0, 5, 2, w.blended, -2.0f);
        glassA->setRenderingLayer(glassLayer);
        mesh = compileAll(w);
        // The compiled nodes leave the scene; the batch node stands for them.
        for (auto& n : walls)
            n->remove();
        glassA->remove();
        glassB->remove();
        node = new CBatchSceneNode(-1, w.driver.get(), video::EBU_NONE, mesh, wholeNode, true);
        node->setup();
        w.manager->getRootSceneNode()->addChild(node);
        // The walls reach from x 0 to 17, so a camera at x 8 and 40 units away sees the whole row.
        camera = new CCameraSceneNode(-1, {8.0f, 1.0f, -40.0f}, {8.0f, 1.0f, 0.0f}, false);
        w.manager->getRootSceneNode()->addChild(camera);
        w.manager->setActiveCamera(camera);
    }
    // Position and target move together, so the view direction stays along z. A shift to x 500
    // therefore turns the row out of view instead of looking back at it.
    void look(float x, float distance = -40.0f)
    {
        camera->setPosition({x, 1.0f, distance});
        camera->setTarget({x, 1.0f, 0.0f});
    }
    // The tick comes first because segment visibility is stamped per tick. Old draws are cleared
    // just before drawAll, so the list holds this frame only.
    void frame()
    {
        os::Timer::tick();
        w.manager->update(16.0f);
        w.driver->draws.clear();
        w.manager->drawAll();
    }
    // The results point into the driver's draw list. The next frame() clears that list, so callers
    // must fetch them again after each frame.
    std::vector<const drawtest::DrawRecord*> drawsWith(const video::CMaterial* material) const
    {
        std::vector<const drawtest::DrawRecord*> out;
        for (const auto& d : w.driver->draws)
            if (d.material == material)
                out.push_back(&d);
        return out;
    }
    // The left edges of the quads a draw covers.
    std::set<float> quadsOf(const drawtest::DrawRecord& d) const
    {
        std::set<float> lefts;
        const auto* idx = reinterpret_cast<const std::uint16_t*>(d.indexBytes.data());
        const auto& s = d.streams[0];
        for (std::uint32_t k = 0; k < d.indexCount; ++k) {
            float x;
            // The x coordinate is the first float of the vertex in stream 0. It is copied out by
            // bytes because the recorded data need not be aligned for a float.
            std::memcpy(&x, d.streamBytes[0].data() + s.Offset + idx[k] * s.Stride, 4);
            lefts.insert(std::floor(x / 3.0f) * 3.0f);
        }
        return lefts;
    }

    // The world is declared first and so destroyed last, after the node, mesh and camera have
    // dropped their references.
    World w;
    std::vector<boost::intrusive_ptr<CMeshSceneNode>> walls;
    boost::intrusive_ptr<CMeshSceneNode> glassA;
    boost::intrusive_ptr<CMeshSceneNode> glassB;
    boost::intrusive_ptr<CBatchMesh> mesh;
    boost::intrusive_ptr<CBatchSceneNode> node;
    boost::intrusive_ptr<CCameraSceneNode> camera;
};

TEST(BatchSceneNode, OneDrawPerOpaqueBatchOverTheVisibleSegments)
{
    DrawnScene s;
    ASSERT_EQ(s.mesh->getOpaqueBatchCount(), 1u);
    s.frame();
    const video::CMaterial* wall = s.mesh->getMaterial(0).get();
    auto draws = s.drawsWith(wall);
    ASSERT_EQ(draws.size(), 1u) << "six wall segments, one draw";
    // Six segments of 6 indices make 36. The first frame has to build the order once, which is why
    // the reorder count starts at 1.
    EXPECT_EQ(draws[0]->indexCount, 36u);
    EXPECT_EQ(s.node->getReorderCount(), 1u);

    s.frame();
    ASSERT_EQ(s.drawsWith(wall).size(), 1u);
    EXPECT_EQ(s.node->getReorderCount(), 1u) << "same visible set: no rebuild";

    // Close up on the third and fourth quads: only they are drawn.
    s.look(7.5f, -2.0f);
    s.frame();
    draws = s.drawsWith(wall);
    ASSERT_EQ(draws.size(), 1u);
    // The exact number of visible quads depends on the field of view, so only bounds are checked:
    // some but not all indices, from quads starting at 3 to 12.
    EXPECT_LT(draws[0]->indexCount, 36u);
    EXPECT_GT(draws[0]->indexCount, 0u);
    for (float left : s.quadsOf(*draws[0])) {
        EXPECT_GE(left, 3.0f);
        EXPECT_LE(left, 12.0f);
    }
    EXPECT_EQ(s.node->getReorderCount(), 2u);

    // Back out: segments reappear, so the order is rebuilt once more.
    s.look(8.0f);
    s.frame();
    ASSERT_EQ(s.drawsWith(wall).size(), 1u);
    EXPECT_EQ(s.drawsWith(wall)[0]->indexCount, 36u);
    EXPECT_EQ(s.node->getReorderCount(), 3u);

    // Looking away: nothing registers and the batch is not drawn.
    s.look(500.0f);
    s.frame();
    EXPECT_TRUE(s.drawsWith(wall).empty());
    EXPECT_EQ(s.node->getType(), 0x6E736162u);
    EXPECT_FALSE(s.node->clone());
}

TEST(BatchSceneNode, HiddenSegmentsAreNotDrawn)
{
    DrawnScene s;
    for (std::uint32_t id = 0; id < s.mesh->getHandleCount(); ++id) {
        // Glass quad A also starts at x 0, so the batch test is needed to hide the wall only.
        // Comparing floats exactly works because the edge is the literal 0.
        if (s.mesh->getHandle(id)->Batch == 0 && s.mesh->getSegment(id).Box->MinEdge.X == 0.0f)
            s.mesh->setSegmentVisible(id, false);
    }
    s.frame();
    const auto draws = s.drawsWith(s.mesh->getMaterial(0).get());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->indexCount, 30u);
    EXPECT_EQ(s.quadsOf(*draws[0]).count(0.0f), 0u);
}

TEST(BatchSceneNode, ConsecutiveTransparentSegmentsShareOneDraw)
{
    // Layer 0 for both glass quads lets them share one blended batch, which a merged draw needs.
    // Two quads then give 12 indices.
    DrawnScene s(false, 0);
    ASSERT_EQ(s.mesh->getMeshBufferCount(), 2u);
    const video::CMaterial* glass = s.mesh->getMaterial(1).get();
    s.frame();
    auto draws = s.drawsWith(glass);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->indexCount, 12u);

    // Another blended node between the two in depth splits the run.
    // Sorted by its position: between the two glass quads in distance.
    boost::intrusive_ptr<CMeshSceneNode> between = s.w.addQuad(-0.5f, -0.5f, 0.5f, 0.5f, s.w.blended);
    between->setPosition({1.5f, 0.5f, -1.5f});
    s.frame();
    draws = s.drawsWith(glass);
    EXPECT_EQ(draws.size(), 2u);
    for (const auto* d : draws)
        EXPECT_EQ(d->indexCount, 6u);
}

// Exposes the transparent list, to read the layer a segment registered with.
class ListManager : public CSceneManager {
public:
    using CSceneManager::CSceneManager;
    using CSceneManager::TransparentList;
};

TEST(BatchSceneNode, TransparentSegmentLayerIsSignExtended)
{
    // Layers are stored in 16 bits, so -1 is kept as 0xFFFF. Reading it back without sign
    // extension would register 65535 instead of -1.
    DrawnScene s;
    // A second manager on the same driver receives the registrations, so its list can be read
    // without drawing a frame. The batch node is moved under its root first and returned to its
    // own scene at the end.
    boost::intrusive_ptr<ListManager> lists(new ListManager(s.w.driver, nullptr, nullptr, nullptr, nullptr, nullptr));
    lists->getRootSceneNode()->addChild(s.node);
    os::Timer::tick();
    std::vector<int> layers;
    // Every transparent segment: the two glass quads lie in different layers, so the compile
    // may put them in different batches.
    for (std::uint32_t id = 0; id < s.mesh->getHandleCount(); ++id) {
        // The registration argument is not an address: the global segment id itself travels as the
        // pointer value.
        if (s.mesh->getHandle(id)->Batch >= s.mesh->getOpaqueBatchCount())
            s.node->onRegisterSceneNode(reinterpret_cast<const void*>(std::uintptr_t(id)));
    }
    for (const auto& e : lists->TransparentList)
        layers.push_back(e.Layer);
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(layers, (std::vector<int>{-1, 0}));
    s.w.manager->getRootSceneNode()->addChild(s.node);
    lists->clear();
}

TEST(BatchSceneNode, WholeNodeRegistrationDrawsEveryOpaqueBatchOnce)
{
    DrawnScene s(true);
    s.frame();
    const auto draws = s.drawsWith(s.mesh->getMaterial(0).get());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->indexCount, 36u);
    // Rendering the all-batches entry again redraws the last registered list.
    s.w.driver->draws.clear();
    // No registration happens between the frame and this call, so the same 36 indices show that
    // the entry works from the list kept by the node.
    s.node->render(reinterpret_cast<void*>(CBatchSceneNode::AllBatches));
    ASSERT_EQ(s.drawsWith(s.mesh->getMaterial(0).get()).size(), 1u);
    EXPECT_EQ(s.drawsWith(s.mesh->getMaterial(0).get())[0]->indexCount, 36u);
}

TEST(BatchSceneNode, WithoutDriverOrSetupNothingIsDrawn)
{
    World w;
    // With neither driver nor mesh, setup and render must return without touching either. getMesh
    // still gives a mesh, and registering id 5, which has no segment behind it, still returns
    // true.
    boost::intrusive_ptr<CBatchSceneNode> empty(new CBatchSceneNode(-1, nullptr, video::EBU_NONE, nullptr, false, false));
    empty->setup();
    empty->render(nullptr);
    EXPECT_EQ(empty->getMaterialCount(), 0u);
    EXPECT_TRUE(empty->getMesh());
    EXPECT_TRUE(empty->onRegisterSceneNode(reinterpret_cast<const void*>(std::uintptr_t(5))));
}

} // namespace
