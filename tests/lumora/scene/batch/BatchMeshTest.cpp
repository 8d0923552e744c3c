// The batch mesh: construct from compiled batch infos (opaque batches first, static segments
// first, mixed batches rebuilt with rebased indices, the handle table, dynamic segments bound to
// their sources), the refusal of input that would not fit 16-bit ranges, bounding boxes, the
// visible-first index reorder, and re-baking limits.
#include "BatchSceneSupport.h"

#include "lumora/os/Timer.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

using namespace lumora;
using namespace lumora::scene;
using batchscene::Triangles;
using batchscene::World;

namespace {

// Ends are exclusive. Source and SourceBox stay untouched, so the record describes a static
// segment until a test fills them in. Vertex ranges are 16 bits wide and index ranges 32.
SSegmentConstructInfo record(std::uint32_t id, std::uint16_t v0, std::uint16_t v1, std::uint32_t i0, std::uint32_t i1,
                             std::uint16_t flags = 1, std::uint16_t layer = 0)
{
    SSegmentConstructInfo r;
    r.GlobalSegmentId = id;
    r.VertexStart = v0;
    r.VertexEnd = v1;
    r.IndexStart = i0;
    r.IndexEnd = i1;
    r.Flags = flags;
    r.RenderingLayer = layer;
    return r;
}

// Three quads side by side: A at x 0..1, B at x 10..11, C at x 20..21, B's indices in another
// winding so that every rebased index is told apart.
struct MixedBatch {
    // The quads have heights 1, 2 and 3, so their boxes differ as well. The middle record points
    // to dynamicSource and dynamicBox inside this object, so the fixture has to stay in place and
    // outlive the mesh built from it; a copy would still refer to the original.
    explicit MixedBatch(World& w)
        : merged(*w.driver,
                 [] {
                     // The positions are joined in a lambda that is called at once, because the
                     // merged buffer needs the full list of 12 vertices in the initializer list.
                     std::vector<float> p = batchscene::quad(0, 0, 1, 1);
                     const std::vector<float> b = batchscene::quad(10, 0, 11, 2);
                     const std::vector<float> c = batchscene::quad(20, 0, 21, 3);
                     p.insert(p.end(), b.begin(), b.end());
                     p.insert(p.end(), c.begin(), c.end());
                     return p;
                 }(),
                 {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 8, 9, 10, 8, 10, 11}),
          dynamicSource(*w.driver, batchscene::quad(10, 0, 11, 2), batchscene::quadIndices()),
          glassQuad(*w.driver, batchscene::quad(0, 5, 1, 6), batchscene::quadIndices())
    {
        dynamicSource.buffer->setLastFlag(1);
        SBatchMetaInfo glass;
        glass.Material = w.blended;
        glass.MeshBuffer = glassQuad.buffer;
        // 0xFFFF is layer -1 in 16 bits; construct has to pass it through unchanged.
        glass.Segments.push_back(record(3, 0, 4, 0, 6, 1, 0xFFFF));
        SBatchMetaInfo walls;
        walls.Material = w.opaque;
        walls.MeshBuffer = merged.buffer;
        walls.Segments.push_back(record(0, 0, 4, 0, 6, 1, 7));
        // The dynamic record sits between two static ones, with vertices 4..8 and indices 6..12.
        // Construct therefore has to swap it with the record after it, which moves the vertices
        // and indices of both.
        SSegmentConstructInfo dyn = record(1, 4, 8, 6, 12, 0, 8);
        dyn.Source = dynamicSource.buffer.get();
        dyn.SourceBox = &dynamicBox;
        walls.Segments.push_back(dyn);
        walls.Segments.push_back(record(2, 8, 12, 12, 18, 1, 9));
        // Blended first, so that construct has to move the opaque batch to the front.
        infos.push_back(glass);
        infos.push_back(walls);
    }

    Triangles merged;
    Triangles dynamicSource;
    Triangles glassQuad;
    // The box is deeper in z than the flat quad, so a box computed from vertices instead of taken
    // from the record would show up in the mesh box.
    core::aabbox3df dynamicBox{10.0f, 0.0f, -1.0f, 11.0f, 2.0f, 4.0f};
    std::vector<SBatchMetaInfo> infos;
};

TEST(BatchMesh, ConstructPutsOpaqueAndStaticFirstAndRebasesMixedBatches)
{
    World w;
    MixedBatch m(w);
    // The old contents are copied before construct runs, so the expected result below does not
    // depend on what it does to the buffers.
    const std::vector<std::uint16_t> oldIndices = batchscene::indicesOf(*m.merged.buffer);
    const std::vector<float> oldPositions = batchscene::positionsOf(*m.merged.buffer);
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    // The second argument is the size of the handle table: ids 0 to 3 need 4 entries.
    ASSERT_TRUE(mesh->construct(m.infos, 4, w.driver.get()));

    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getOpaqueBatchCount(), 1u);
    EXPECT_EQ(mesh->getMaterial(0), w.opaque);
    EXPECT_EQ(mesh->getMaterial(1), w.blended);
    EXPECT_TRUE(mesh->getMaterialVertexAttributeMap(0));
    EXPECT_EQ(mesh->getBatch(0).StaticSegmentCount, 2u);
    EXPECT_EQ(mesh->getBatch(1).StaticSegmentCount, 1u);
    // Without a dynamic record there is nothing to move, so the very same buffer is handed on;
    // only the mixed batch pays for a rebuild.
    EXPECT_EQ(mesh->getMeshBuffer(1), m.glassQuad.buffer) << "an all-static batch keeps its buffer";
    ASSERT_NE(mesh->getMeshBuffer(0), m.merged.buffer) << "a mixed batch gets new buffers";

    // Handle table: global id -> (batch, index); the dynamic record went behind the static ones.
    const std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> handles = {
        {0, {0, 0}}, {1, {0, 2}}, {2, {0, 1}}, {3, {1, 0}}};
    ASSERT_EQ(mesh->getHandleCount(), 4u);
    for (const auto& [id, where] : handles) {
        EXPECT_EQ(mesh->getHandle(id)->Batch, where.first) << id;
        EXPECT_EQ(mesh->getHandle(id)->Index, where.second) << id;
    }

    // Recomputed expectation of the rebuilt buffers: records in order 0, 2, 1 (old vertex
    // starts 0, 8, 4), each record's vertices copied and its indices moved to the new base.
    const std::uint32_t order[3][4] = {{0, 4, 0, 6}, {8, 12, 12, 18}, {4, 8, 6, 12}};
    std::vector<float> expectedPositions;
    std::vector<std::uint16_t> expectedIndices;
    for (const auto& r : order) {
        // The base is the number of vertices placed so far: 0, 4, then 8. For the dynamic quad,
        // old index 6 becomes 8 + 6 - 4 = 10, and its different winding survives the move.
        const std::uint32_t base = static_cast<std::uint32_t>(expectedPositions.size() / 3);
        expectedPositions.insert(expectedPositions.end(), oldPositions.begin() + 3 * r[0], oldPositions.begin() + 3 * r[1]);
        for (std::uint32_t k = r[2]; k < r[3]; ++k)
            expectedIndices.push_back(static_cast<std::uint16_t>(base + oldIndices[k] - r[0]));
    }
    EXPECT_EQ(batchscene::positionsOf(*mesh->getMeshBuffer(0)), expectedPositions);
    EXPECT_EQ(batchscene::indicesOf(*mesh->getMeshBuffer(0)), expectedIndices);

    struct Expect {
        std::uint32_t id, v0, v1, i0, i1;
        std::uint16_t flags, layer;
    };
    // Ranges are looked up by global id and refer to the rebuilt buffers. The storage ends equal
    // the used ends here because nothing has been baked again; they differ once a smaller piece
    // fills the same storage.
    for (const Expect& e : {Expect{0, 0, 4, 0, 6, 1, 7}, Expect{2, 4, 8, 6, 12, 1, 9}, Expect{1, 8, 12, 12, 18, 0, 8},
                            Expect{3, 0, 4, 0, 6, 1, 0xFFFF}}) {
        SSegmentInfo info;
        ASSERT_TRUE(mesh->getSegmentInfo(e.id, info));
        EXPECT_EQ(info.VertexStart, e.v0) << e.id;
        EXPECT_EQ(info.VertexEnd, e.v1) << e.id;
        EXPECT_EQ(info.VertexStorageEnd, e.v1) << e.id;
        EXPECT_EQ(info.IndexStart, e.i0) << e.id;
        EXPECT_EQ(info.IndexEnd, e.i1) << e.id;
        EXPECT_EQ(info.IndexStorageEnd, e.i1) << e.id;
        EXPECT_EQ(info.Flags, e.flags) << e.id;
        EXPECT_EQ(info.RenderingLayer, e.layer) << e.id;
        EXPECT_EQ(info.ExtraData, static_cast<void*>(&mesh->getSegment(e.id))) << "extra data leads the record";
        // Tick 0 means the segment has not been seen in a frame yet.
        EXPECT_EQ(mesh->getSegment(e.id).LastVisibleTick, 0u);
    }

    // The dynamic segment: source and box are the record's; its source is bound to it.
    const CBatchMesh::Segment& dyn = mesh->getSegment(1);
    EXPECT_EQ(dyn.Source, m.dynamicSource.buffer.get());
    EXPECT_EQ(dyn.Box, &m.dynamicBox);
    ASSERT_NE(m.dynamicSource.buffer->getDriverBinding(), nullptr);
    // The source buffer finds its way back to the batch through this binding, which holds the mesh
    // and the global id 1. The buffer owns the binding.
    EXPECT_EQ(m.dynamicSource.buffer->getDriverBinding()->getSegmentedMesh(), mesh.get());
    EXPECT_EQ(m.dynamicSource.buffer->getDriverBinding()->getSegmentId(), 1u);
    EXPECT_TRUE(m.dynamicSource.buffer->ownsDriverBinding());
    EXPECT_EQ(mesh->getBufferForSegment(1), mesh->getMeshBuffer(0).get());
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    EXPECT_TRUE(mesh->getVertexRange(1, a, b));
    EXPECT_EQ(a, 8u);
    // The table holds ids 0 to 3, so 4 is the first one outside it.
    EXPECT_FALSE(mesh->getVertexRange(4, a, b)) << "an unknown id is refused";

    // Static boxes come from the vertices; the mesh box joins them with the dynamic box.
    ASSERT_NE(mesh->getSegment(2).Box, nullptr);
    EXPECT_EQ(*mesh->getSegment(2).Box, core::aabbox3df(20, 0, 0, 21, 3, 0));
    // The union takes x 0..21 from the outer quads, y up to 6 from the glass quad, and z -1..4
    // from the dynamic box alone.
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(0, 0, -1, 21, 6, 4));

    // Visibility is only the flag: ranges and buffers stay as they are. Segment 1 was recorded
    // with flag 0, so setting it shows a change in the other direction too.
    EXPECT_TRUE(mesh->setSegmentVisible(0, false));
    EXPECT_EQ(mesh->getSegment(0).Flags, 0u);
    EXPECT_TRUE(mesh->setSegmentVisible(1, true));
    EXPECT_EQ(mesh->getSegment(1).Flags, 1u);
    EXPECT_FALSE(mesh->clone());
    EXPECT_FALSE(mesh->construct(m.infos, 4, w.driver.get())) << "built once";
}

TEST(BatchMesh, EmptyAndAllDynamicMeshesKeepHonestBoxes)
{
    World w;
    boost::intrusive_ptr<CBatchMesh> empty(new CBatchMesh);
    EXPECT_EQ(empty->getMeshBufferCount(), 0u);
    EXPECT_EQ(empty->getBoundingBox(), CBatchMesh::emptyBox()) << "no geometry: the empty box, not the float range";
    // There is no batch 0 to receive the material, so the call has no effect and reading it back
    // gives null.
    empty->setMaterial(0, w.opaque, nullptr);
    EXPECT_FALSE(empty->getMaterial(0));

    Triangles source(*w.driver, batchscene::quad(2, 2, 3, 3), batchscene::quadIndices());
    source.buffer->setLastFlag(1);
    // The record keeps the address of this box. It is declared before the mesh and therefore
    // outlives it, and the change further down reaches the mesh through that pointer.
    core::aabbox3df box(2, 2, 0, 3, 3, 0);
    std::vector<SBatchMetaInfo> infos(1);
    infos[0].Material = w.opaque;
    infos[0].MeshBuffer = source.buffer;
    SSegmentConstructInfo r = record(0, 0, 4, 0, 6);
    r.Source = source.buffer.get();
    r.SourceBox = &box;
    infos[0].Segments.push_back(r);
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    ASSERT_TRUE(mesh->construct(infos, 1, w.driver.get()));
    EXPECT_EQ(mesh->getMeshBuffer(0), source.buffer) << "an all-dynamic batch keeps its buffer";
    EXPECT_EQ(mesh->getBoundingBox(), box) << "the empty static box does not stretch it";
    // A dynamic box that moves is seen once the refresh word asks for per-tick updates.
    box.MaxEdge.X = 9.0f;
    // The joined box is cached, so the new edge at 9 is not seen yet and 3 is still returned. It
    // takes a nonzero refresh word and a new tick to join the boxes again.
    EXPECT_EQ(mesh->getBoundingBox().MaxEdge.X, 3.0f);
    mesh->setRefreshWord(1);
    os::Timer::tick();
    EXPECT_EQ(mesh->getBoundingBox().MaxEdge.X, 9.0f);
    // The word goes back to 0 first, so the box set by hand is returned and not replaced by a
    // fresh join.
    mesh->setRefreshWord(0);
    const core::aabbox3df set(-1, -1, -1, 1, 1, 1);
    mesh->setBoundingBox(set);
    EXPECT_EQ(mesh->getBoundingBox(), set);
}

// RecordVertexEnd applies to both records of the test, RecordIndexEnd only to the first.
// SegmentCount is the size of the handle table given to construct.
struct RefusalCase {
    const char* Name;
    std::uint32_t Vertices;
    std::uint16_t RecordVertexEnd;
    std::uint32_t RecordIndexEnd;
    std::uint32_t SegmentCount;
};

class BatchMeshRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(BatchMeshRefusal, InputThatDoesNotFitBuildsNothing)
{
    const RefusalCase& c = GetParam();
    World w;
    std::vector<float> positions(std::size_t(c.Vertices) * 3, 0.0f);
    for (std::uint32_t v = 0; v < c.Vertices; ++v)
        positions[3 * v] = static_cast<float>(v);
    // The buffer has just three indices whatever the vertex count, so an index end of 3 is the
    // largest that fits.
    Triangles big(*w.driver, positions, {0, 1, 2});
    std::vector<SBatchMetaInfo> infos(1);
    infos[0].Material = w.opaque;
    infos[0].MeshBuffer = big.buffer;
    infos[0].Segments.push_back(record(0, 0, c.RecordVertexEnd, 0, c.RecordIndexEnd));
    // Both records start at vertex 0 and may overlap in the source buffer; what counts for the
    // 16-bit limit is the sum of their lengths.
    infos[0].Segments.push_back(record(1, 0, c.RecordVertexEnd, 0, 3));
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    EXPECT_FALSE(mesh->construct(infos, c.SegmentCount, w.driver.get()));
    // A refusal leaves no half-built state: neither a batch nor a handle table remains.
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh->getHandleCount(), 0u);
}

// Each row breaks one limit. 40000 vertices fit the buffer, but two records of that length add up
// to 80000. An end of 101 exceeds 100 vertices, an end of 4 exceeds 3 indices, and id 1 is outside
// a table with one entry.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchMeshRefusal,
    testing::Values(RefusalCase{"more_than_65536_vertices", 70000, 100, 3, 2},
                    RefusalCase{"records_sum_past_65535", 40000, 40000, 3, 2},
                    RefusalCase{"vertex_range_outside_buffer", 100, 101, 3, 2},
                    RefusalCase{"index_range_outside_buffer", 100, 10, 4, 2},
                    RefusalCase{"id_outside_table", 100, 10, 3, 1}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return vntest::CaseName(i.param.Name); });

// ---- visible segments first ----

struct ReorderCase {
    const char* Name;
    // Per segment: 'v' visible now, 'h' visible bit clear but stamped now, 's' visible bit set but
    // stamped in an older tick, '-' neither.
    const char* States;
    // One character per index of the buffer, 18 in total. Result is the number of leading indices
    // to draw.
    const char* Order;
    std::uint32_t Result;
};

class IndexReorder : public testing::TestWithParam<ReorderCase> {};

TEST_P(IndexReorder, VisibleSegmentsComeFirstInArrayOrder)
{
    const ReorderCase& c = GetParam();
    World w;
    // Segments of 6, 3 (+3 slack from a smaller re-bake) and 6 indices, each index naming its
    // segment (10s, 20s, 30s).
    const std::vector<std::uint16_t> list = {10, 11, 12, 10, 12, 13, 20, 21, 22, 0, 0, 0, 30, 31, 32, 30, 32, 33};
    // The highest index is 33, so 34 vertices are needed for the list to be valid; their positions
    // do not matter.
    std::vector<float> positions(34 * 3, 0.0f);
    Triangles t(*w.driver, positions, list);
    std::vector<SBatchMetaInfo> infos(1);
    infos[0].Material = w.opaque;
    infos[0].MeshBuffer = t.buffer;
    infos[0].Segments = {record(0, 10, 14, 0, 6), record(1, 20, 23, 6, 12), record(2, 30, 34, 12, 18)};
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    ASSERT_TRUE(mesh->construct(infos, 3, w.driver.get()));
    CBatchMesh::SBatch& batch = mesh->getBatch(0);
    // Only the used end moves, from 12 to 9, while the storage end stays at 12. The three zeros
    // become slack that has to travel with the segment.
    batch.Segments[1].IndexEnd = batch.Segments[1].IndexStart + 3;
    const std::uint32_t tick = 77;
    for (std::size_t s = 0; s < 3; ++s) {
        CBatchMesh::Segment& seg = batch.Segments[s];
        // A segment counts as visible only with its bit set and the stamp equal to the current
        // tick. The cases 'h' and 's' each meet one of the two conditions, so either test alone
        // would let one through.
        seg.Flags = (c.States[s] == 'v' || c.States[s] == 's') ? 1 : 0;
        seg.LastVisibleTick = (c.States[s] == 'v' || c.States[s] == 'h') ? tick : tick - 1;
    }
    // The flag is raised by hand so that the check after the reorder shows it being cleared.
    batch.ContentChanged = true;
    // The filler is no index from the list, so scratch entries copied back without being written
    // would spoil the order string. The size is passed in bytes, hence the factor 2.
    std::vector<std::uint16_t> scratch(list.size(), 0xEEEE);
    EXPECT_EQ(batch.indexReorder(scratch.data(), static_cast<std::uint32_t>(scratch.size() * 2), tick), c.Result);
    EXPECT_FALSE(batch.ContentChanged);

    // What each segment's indices look like in order, named by segment ('0', '1', '2'); slack
    // is '.'.
    const std::vector<std::uint16_t> now = batchscene::indicesOf(*batch.MeshBuffer);
    std::string order;
    // Index 23 gives '0' + 2 - 1 = '1', and a zero gives the slack dot.
    for (std::uint16_t i : now)
        order += i == 0 ? '.' : static_cast<char>('0' + i / 10 - 1);
    EXPECT_EQ(order, c.Order);
    // Every segment's ranges point at its indices, slack included.
    for (std::uint32_t s = 0; s < 3; ++s) {
        const CBatchMesh::Segment& seg = batch.Segments[s];
        // Segments move by their full storage of 6, so the ranges must still describe 6 indices
        // and start at the segment's own first index.
        EXPECT_EQ(seg.IndexStorageEnd - seg.IndexStart, 6u);
        EXPECT_EQ(now[seg.IndexStart], 10 * (s + 1)) << s;
    }
}

// Visible segments fill the buffer from the front in array order, hidden ones from the back, so
// hidden ones appear reversed: with none visible, segment 0 ends up last. The result counts whole
// storages: "middle_only" returns 6 although 3 are used, and its three zeros form a triangle
// without area.
INSTANTIATE_TEST_SUITE_P(
    Table, IndexReorder,
    testing::Values(ReorderCase{"all_visible", "vvv", "000000111...222222", 18},
                    ReorderCase{"none_visible", "---", "222222111...000000", 0},
                    ReorderCase{"middle_only", "-v-", "111...222222000000", 6},
                    ReorderCase{"outer_two", "v-v", "000000222222111...", 12},
                    ReorderCase{"bit_clear_is_never_drawn", "hhh", "222222111...000000", 0},
                    ReorderCase{"stale_tick_is_not_drawn", "svs", "111...222222000000", 6}),
    [](const testing::TestParamInfo<ReorderCase>& i) { return vntest::CaseName(i.param.Name); });

TEST(IndexReorder, RefusesAScratchSmallerThanTheIndexData)
{
    World w;
    Triangles t(*w.driver, batchscene::quad(0, 0, 1, 1), batchscene::quadIndices());
    std::vector<SBatchMetaInfo> infos(1);
    infos[0].Material = w.opaque;
    infos[0].MeshBuffer = t.buffer;
    infos[0].Segments = {record(0, 0, 4, 0, 6)};
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    ASSERT_TRUE(mesh->construct(infos, 1, w.driver.get()));
    // The segment is stamped with the tick passed below and its flag is set, so the first result
    // of 0 can come only from the scratch size.
    mesh->getSegment(0).LastVisibleTick = 5;
    std::vector<std::uint16_t> scratch(6);
    // Six 16-bit indices need 12 bytes. With 10 the call returns 0 and leaves the buffer
    // untouched; with exactly 12 it succeeds.
    EXPECT_EQ(mesh->getBatch(0).indexReorder(scratch.data(), 10, 5), 0u);
    EXPECT_EQ(batchscene::indicesOf(*t.buffer), batchscene::quadIndices());
    EXPECT_EQ(mesh->getBatch(0).indexReorder(scratch.data(), 12, 5), 6u);
}

TEST(BatchMesh, UpdateSegmentContentRefusesZeroMaskAndOversizedGeometry)
{
    World w;
    Triangles t(*w.driver, batchscene::quad(0, 0, 1, 1), batchscene::quadIndices());
    std::vector<SBatchMetaInfo> infos(1);
    infos[0].Material = w.opaque;
    infos[0].MeshBuffer = t.buffer;
    infos[0].Segments = {record(0, 0, 4, 0, 6)};
    boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
    ASSERT_TRUE(mesh->construct(infos, 1, w.driver.get()));
    // The storage is a quad with 4 vertices and 6 indices. Three triangles bring 9 of each and do
    // not fit. One triangle with 3 of each does, so only the zero mask can cause the first
    // refusal.
    Triangles bigger(*w.driver, batchtest::triangleRow(3), batchtest::sequence(9));
    Triangles smaller(*w.driver, batchtest::triangleRow(1, 5.0f), batchtest::sequence(3));
    const video::CVertexAttributeMap map(*smaller.buffer->getVertexStreams());
    const std::vector<float> before = batchscene::positionsOf(*t.buffer);
    EXPECT_FALSE(mesh->updateSegmentContent(0, *smaller.buffer, 0, false, w.opaque, &map, w.driver.get()));
    EXPECT_FALSE(mesh->updateSegmentContent(0, *bigger.buffer, 1, false, w.opaque, &map, w.driver.get()))
        << "9 vertices do not fit a storage of 4";
    // A refused update must change nothing: ranges and positions stay, and ContentChanged stays
    // clear because there is no new content to announce.
    EXPECT_EQ(mesh->getSegment(0).VertexEnd, 4u);
    EXPECT_EQ(mesh->getSegment(0).IndexEnd, 6u);
    EXPECT_EQ(batchscene::positionsOf(*t.buffer), before);
    EXPECT_FALSE(mesh->getBatch(0).ContentChanged);
}

} // namespace
