// The batch driver: the order of its start, segment and end reports, where a batch ends (a full
// buffer, 65535 vertices, a flush), which draws it leaves out, the refusal of a draw no batch
// can hold, and what the merged batch holds.
#include "BatchTestSupport.h"

#include "lumora/video/batch/CBatchDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using batchtest::Draw;
using batchtest::Fixture;

namespace {

using Events = std::vector<std::string>;

} // namespace

// Draws of 6 and 3 vertices go into one batch; the end is reported by the flush, not by the second
// draw.
TEST(BatchDriver, ReportsStartSegmentsAndEndInOrder)
{
    Fixture f;
    Draw a(*f.driver, batchtest::triangleRow(2), batchtest::sequence(6));
    Draw b(*f.driver, batchtest::triangleRow(1, 10.0f), batchtest::sequence(3));
    f.batch->draw(a.streams, a.primitives);
    f.batch->draw(b.streams, b.primitives);
    EXPECT_EQ(f.recorder.events, (Events{"start", "segment", "segment"})) << "a draw that fits opens no batch";
    f.batch->flush();
    ASSERT_EQ(f.recorder.events, (Events{"start", "segment", "segment", "end"}));
    ASSERT_EQ(f.recorder.batches.size(), 1u);
    const batchtest::Recorder::Batch& batch = f.recorder.batches[0];
    EXPECT_EQ(batch.vertices, 9u);
    // The second draw's indices follow the first draw's six vertices.
    EXPECT_EQ(batch.indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Positions are three floats per vertex, so this is the x of vertex 6, the first one of the
    // second draw, which was laid out from x = 10.
    EXPECT_FLOAT_EQ(batch.positions[6 * 3], 10.0f);
    ASSERT_TRUE(f.batch->getBatchMaterial());
    EXPECT_EQ(batch.material, f.batch->getBatchMaterial().get());
    // One entry only: the second draw joined the open batch and caused no further start.
    EXPECT_EQ(f.recorder.startMaterials, (std::vector<const CMaterial*>{batch.material}));
    EXPECT_EQ(f.recorder.flags, (std::vector<std::uint16_t>{1, 1}));
    EXPECT_EQ(f.batch->getCurrentAppendBuffer()->getUsedVertexBytes(), 0u) << "a flush empties the buffer";
    EXPECT_TRUE(f.driver->draws.empty()) << "nothing reaches a device";
}

// A flush with nothing collected stays silent, both before the first draw and straight after
// another flush, yet the next draw still opens with a start.
TEST(BatchDriver, EmptyFlushReportsNoEndButStartsANewBatch)
{
    Fixture f;
    f.batch->flush();
    EXPECT_TRUE(f.recorder.events.empty());
    EXPECT_TRUE(f.batch->isNewBatch());
    Draw a(*f.driver, batchtest::triangleRow(1), batchtest::sequence(3));
    f.batch->draw(a.streams, a.primitives);
    f.batch->flush();
    // The batch is already empty here, so this must not add a second end.
    f.batch->flush();
    f.batch->draw(a.streams, a.primitives);
    EXPECT_EQ(f.recorder.events, (Events{"start", "segment", "end", "start", "segment"}));
}

TEST(BatchDriver, BatchEndsBefore65536Vertices)
{
    // Buffers far larger than needed: three draws take 90000 * 12 = 1080000 bytes of 8 MiB, so
    // only the vertex limit can end the batch.
    Fixture f(8u << 20, 1u << 20);
    // 30000 vertices per draw, one triangle each: the third would pass 65535 vertices.
    std::vector<float> positions(30000 * 3, 0.0f);
    for (unsigned i = 0; i < 30000; ++i)
        positions[3 * i] = static_cast<float>(i);
    // The last index reaches the draw's last vertex. Moved up by 30000 for the second draw it
    // becomes 59999, which still fits 16 bits; a third draw would need 89999.
    Draw d(*f.driver, positions, {0, 1, 29999});
    for (int i = 0; i < 3; ++i)
        f.batch->draw(d.streams, d.primitives);
    EXPECT_EQ(f.recorder.events, (Events{"start", "segment", "segment", "end", "start", "segment"}));
    // A batch is recorded when it ends, so the third draw shows up only after the flush below.
    ASSERT_EQ(f.recorder.batches.size(), 1u);
    EXPECT_EQ(f.recorder.batches[0].vertices, 60000u);
    EXPECT_EQ(f.recorder.batches[0].indices, (std::vector<std::uint16_t>{0, 1, 29999, 30000, 30001, 59999}));
    f.batch->flush();
    ASSERT_EQ(f.recorder.batches.size(), 2u);
    EXPECT_EQ(f.recorder.batches[1].vertices, 30000u);
}

TEST(BatchDriver, BatchEndsWhenTheBuffersAreFull)
{
    struct Case {
        const char* name;
        std::uint32_t vertexBytes, indexBytes;
    };
    // Three 3-vertex draws: the vertex buffer holds 7 vertices, or the index buffer 2 triangles.
    const Case cases[] = {{"vertices", 7 * 12, 1024}, {"indices", 1024, 2 * 6 + 4}};
    // Two draws use 72 of the 84 vertex bytes, and the third needs 36 more. In the other case they
    // use 12 of the 16 index bytes and the third needs 6 more: the 4 spare bytes must not count as
    // a triangle. In both cases the other buffer has ample room.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.vertexBytes, c.indexBytes);
        Draw d(*f.driver, batchtest::triangleRow(1), batchtest::sequence(3));
        for (int i = 0; i < 3; ++i)
            f.batch->draw(d.streams, d.primitives);
        EXPECT_EQ(f.recorder.events, (Events{"start", "segment", "segment", "end", "start", "segment"}));
    }
}

// A draw that cannot be merged is dropped altogether: it opens no batch and is not passed on to
// the real driver either.
TEST(BatchDriver, LeavesOutDrawsItCannotMerge)
{
    struct Case {
        const char* name;
        E_PRIMITIVE_TYPE type;
        E_INDEX_TYPE indexType;
    };
    // Each row differs from a mergeable draw in one respect only, the primitive type or the index
    // width, so a failure points at that check.
    const Case cases[] = {{"lines", EPT_LINES, EIT_16BIT},
                          {"line strip", EPT_LINE_STRIP, EIT_16BIT},
                          {"points", EPT_POINTS, EIT_16BIT},
                          {"32-bit indices", EPT_TRIANGLES, EIT_32BIT},
                          {"8-bit indices", EPT_TRIANGLES, EIT_8BIT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Draw d(*f.driver, batchtest::triangleRow(2), batchtest::sequence(6), c.type, c.indexType);
        f.batch->draw(d.streams, d.primitives);
        // Without the flush, a draw wrongly collected might not have shown up as an end.
        f.batch->flush();
        EXPECT_TRUE(f.recorder.events.empty());
        EXPECT_TRUE(f.driver->draws.empty());
    }
}

// A segment too big even for an empty batch is logged as an error and skipped, and the batch
// already open is neither ended nor changed.
TEST(BatchDriver, RefusesASegmentNoBatchCanHold)
{
    struct Case {
        const char* name;
        std::uint32_t vertices;
        std::uint32_t vertexBytes, indexBytes;
        const char* message;
    };
    // The limits in the messages follow from 12 bytes per vertex and 6 per triangle, rounded down.
    // 1 MiB of indices gives 1048576 / 6 = 174762 triangles, and 8 MiB of vertices would give
    // 699050, capped at 65535. The others are 600 / 12 = 50 with 1024 / 6 = 170, and 8192 / 12 =
    // 682 with 4 / 6 = 0.
    const Case cases[] = {
        {"more than 65535 vertices", 70000, 8u << 20, 1u << 20,
         "Batch driver: a segment of 70000 vertices and 1 triangles does not fit an empty batch (65535 vertices, "
         "174762 triangles at most); it is left out"},
        {"more vertices than the buffer holds", 100, 50 * 12, 1024,
         "Batch driver: a segment of 100 vertices and 1 triangles does not fit an empty batch (50 vertices, 170 "
         "triangles at most); it is left out"},
        {"more triangles than the buffer holds", 100, 8192, 4,
         "Batch driver: a segment of 100 vertices and 1 triangles does not fit an empty batch (682 vertices, 0 "
         "triangles at most); it is left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.vertexBytes, c.indexBytes);
        std::vector<float> positions(std::size_t{c.vertices} * 3, 1.0f);
        // Indices are 16-bit, so the last of 70000 vertices cannot be named and the highest
        // possible index stands in for it.
        Draw big(*f.driver, positions, {0, 1, static_cast<std::uint16_t>(c.vertices > 65535 ? 65535 : c.vertices - 1)});
        Draw small(*f.driver, batchtest::triangleRow(1), batchtest::sequence(3));
        // Opens a batch first, so that the refusal is tested against one in progress.
        f.batch->draw(small.streams, small.primitives);
        // Captures from here on, so anything logged for the small draw is not in it.
        videotest::LogLines log;
        f.batch->draw(big.streams, big.primitives);
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR));
        // With 4 index bytes not even the small draw's single triangle fits, so there is no open
        // batch to go on with.
        if (c.indexBytes >= 6) {
            // The batch is left as it was, and goes on.
            f.batch->draw(small.streams, small.primitives);
            EXPECT_EQ(f.recorder.events, (Events{"start", "segment", "segment"}));
        }
    }
}

// Corners 0 1 2 3 become the triangles 1 0 2 and 2 0 3. The second quad gets the same pattern
// moved up by 4, which makes 12 indices for two quads.
TEST(BatchDriver, QuadsCountTwoTrianglesEach)
{
    Fixture f;
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    Draw q(*f.driver, square, {0, 1, 2, 3}, EPT_QUADS);
    f.batch->draw(q.streams, q.primitives);
    f.batch->draw(q.streams, q.primitives);
    // Quads without indices unpack to no triangles: appending them would count unwritten ones.
    CPrimitiveStream unindexed = q.primitives;
    // Only the copy loses its index buffer; the count and type stay those of a quad.
    unindexed.IndexBuffer = nullptr;
    // Drawn before the flush, so anything it added would appear in the batch checked below.
    f.batch->draw(q.streams, unindexed);
    f.batch->flush();
    ASSERT_EQ(f.recorder.batches.size(), 1u);
    // Two triangles per quad; the second quad's behind the first one's four vertices.
    EXPECT_EQ(f.recorder.batches[0].indices, (std::vector<std::uint16_t>{1, 0, 2, 2, 0, 3, 5, 4, 6, 6, 4, 7}));
}

TEST(BatchDriver, ReportsTheNodeOfEachDraw)
{
    Fixture f;
    Draw d(*f.driver, batchtest::triangleRow(1), batchtest::sequence(3));
    // Made-up addresses that serve only as distinct values to compare; nothing may follow them.
    auto* rendered = reinterpret_cast<video::IRenderedNode*>(0x1000);
    auto* given = reinterpret_cast<video::IRenderedNode*>(0x2000);
    f.scene.setNode(rendered);
    // A plain draw carries no node, so the scene's current one is reported.
    f.batch->draw(d.streams, d.primitives);
    scene::SDrawInfo info;
    info.Node = given;
    info.VertexStreams = d.streams;
    info.PrimitiveStream = &d.primitives;
    // The scene still holds the first node, so seeing the second one proves that the node in the
    // draw info takes precedence.
    f.batch->drawInfo(info);
    EXPECT_EQ(f.recorder.nodes, (std::vector<video::IRenderedNode*>{rendered, given}));
}

TEST(BatchDriver, AnswersFeatureQueriesAsTheRealDriver)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> real(new drawtest::RecordingDriver);
    // Two features are switched on so that the comparison covers more than the null driver's
    // defaults.
    real->enable(EVDF_TEXTURE_NPOT);
    real->enable(EVDF_RENDER_TARGET_MULTISAMPLE);
    boost::intrusive_ptr<CBatchDriver> batch(new CBatchDriver(1024, 1024, real.get(), nullptr));
    // Goes through every feature by number, and the number is printed when the two answers differ.
    for (unsigned f = 0; f < EVDF_COUNT; ++f)
        EXPECT_EQ(batch->queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(f)),
                  real->queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(f)))
            << f;
    EXPECT_TRUE(batch->getOption(EVDO_BATCHING));
    EXPECT_EQ(batch->getAppendBufferCount(), 1u);
    EXPECT_EQ(batch->getCurrentAppendBuffer()->getVertexCapacity(), 1024u);
}

TEST(BatchDriver, TransparencyIsTheFirstPassBlend)
{
    Fixture f;
    detail::renderpass::SRenderState blended;
    blended.setBlendEnable(true);
    // Two techniques of one pass each: 0 with the default state, 1 with blending on.
    auto r = f.maker.build(f.driver.get(), "T", f.shader, {{detail::renderpass::SRenderState()}, {blended}});
    auto m = CMaterial::allocate(r, "t");
    EXPECT_TRUE(isNotTransparent(*m));
    // The same material changes its answer once another technique is selected, so the answer must
    // come from the current technique and not from one fixed at allocation.
    m->getState().Technique = 1;
    EXPECT_FALSE(isNotTransparent(*m));
}
