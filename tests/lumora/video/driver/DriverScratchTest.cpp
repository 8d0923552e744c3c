// The driver's scratch memory and scratch geometry: process buffers from the shared pool and per
// binding with their result codes, the built-in global parameters and the immediate-drawing
// streams made at set-up, immediate lines, boxes and quads as the device receives them, the
// clipping of 2D rectangles, and dynamic lights.
#include "lumora/video/DrawTestSupport.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/thread/ThisThread.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using drawtest::DrawRecord;
using drawtest::RecordingDriver;

namespace {

// Attribute masks carry one bit for each attribute, at the position given by its enum value.
constexpr std::uint32_t PositionNormal = (1u << EVA_POSITION) | (1u << EVA_NORMAL);

// Returns streams that know their value type and component count but have no buffer yet.
// getProcessBuffer supplies buffer, offset and stride; two attributes of three floats make 2 x 12
// = 24 bytes a vertex.
boost::intrusive_ptr<CVertexStreams> positionNormalStreams()
{
    // Only the normal is asked for, as the position stream comes with every allocation used here.
    // The loop below then sets up both.
    boost::intrusive_ptr<CVertexStreams> s = CVertexStreams::allocate(1u << EVA_NORMAL);
    for (SVertexStream* v = s->getStreamsBegin(); v != s->getStreamsEnd(); ++v) {
        v->ValueType = EVAVT_FLOAT;
        v->ComponentCount = 3;
    }
    return s;
}

} // namespace

// Each case runs on a fresh driver, optionally with a binding filled beforehand, and makes one
// request. The result code must match the table, and on success the streams must describe the
// interleaved buffer.
TEST(ProcessBuffers, ResultCodes)
{
    struct Case {
        const char* name;
        E_PROCESS_BUFFER_TYPE type;
        std::uint32_t start, end, mask;
        bool bindingFilled; // the binding already holds a buffer for [0, 10) of PositionNormal
        // Passed as the last argument of getProcessBuffer: whether a binding may allocate or
        // replace its buffer for this request.
        bool allow;
        E_DRIVER_ALLOCATION_RESULT expected;
    };
    // Without permission to allocate, a binding can serve only the range it already holds. Holding
    // [0, 10) it succeeds for the same range, reports another range for [0, 20), and is
    // unavailable when it holds nothing. An empty range gives no data for either buffer type.
    const Case cases[] = {
        {"shared: a range and attributes", EPBT_SHARED, 0, 10, PositionNormal, false, true, EDAR_SUCCESS},
        {"shared: an empty range", EPBT_SHARED, 5, 5, PositionNormal, false, true, EDAR_NO_DATA},
        {"shared: no attributes", EPBT_SHARED, 0, 10, 0, false, true, EDAR_NO_DATA},
        {"shared: the binding holds a filled buffer", EPBT_SHARED, 0, 10, PositionNormal, true, true, EDAR_UNAVAILABLE},
        {"binding: first allocation", EPBT_BINDING, 0, 10, PositionNormal, false, true, EDAR_SUCCESS},
        {"binding: same range again", EPBT_BINDING, 0, 10, PositionNormal, true, false, EDAR_SUCCESS},
        {"binding: another range, no reallocation", EPBT_BINDING, 0, 20, PositionNormal, true, false, EDAR_OTHER_RANGE},
        {"binding: nothing held, no reallocation", EPBT_BINDING, 0, 10, PositionNormal, false, false, EDAR_UNAVAILABLE},
        {"binding: empty range allocated", EPBT_BINDING, 3, 3, PositionNormal, false, true, EDAR_NO_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
        // The binding starts as null and is created by getProcessBuffer through this pointer's
        // address. The test owns it and deletes it at the end of the case.
        CDriverBinding* binding = nullptr;
        if (c.bindingFilled) {
            auto first = positionNormalStreams();
            // The earlier fill uses its own set of streams, so the streams checked below start
            // without a buffer and can only have got one from the tested request.
            ASSERT_EQ(d->getProcessBuffer(EPBT_BINDING, 0, 10, PositionNormal, first, &binding, true), EDAR_SUCCESS);
        }
        auto streams = positionNormalStreams();
        EXPECT_EQ(d->getProcessBuffer(c.type, c.start, c.end, c.mask, streams, &binding, c.allow), c.expected);
        if (c.expected == EDAR_SUCCESS) {
            // Both streams share one interleaved buffer: position then normal, 24 bytes a vertex.
            const SVertexStream* p = streams->getStream(EVA_POSITION);
            const SVertexStream* n = streams->getStream(EVA_NORMAL);
            ASSERT_TRUE(p->Buffer);
            EXPECT_EQ(p->Buffer, n->Buffer);
            EXPECT_EQ(p->Offset, 0u);
            EXPECT_EQ(n->Offset, 12u);
            EXPECT_EQ(p->Stride, 24u);
            // The buffer covers just the requested range: 10 vertices x 24 bytes = 240.
            EXPECT_EQ(p->Buffer->getSize(), (c.end - c.start) * 24u);
            // A shared buffer is on loan and has to be handed back. A per-binding buffer stays
            // with its binding and goes when that is deleted.
            if (c.type == EPBT_SHARED)
                d->releaseProcessBuffer(EPBT_SHARED, streams, 0, c.mask, binding);
        }
        // Shared requests on an unfilled binding leave the pointer null, and deleting null does
        // nothing.
        delete binding;
    }
}

TEST(ProcessBuffers, SharedBufferReturnsToThePoolAndASecondRequestReusesIt)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    // A new driver starts with one pooled buffer, so lending it brings the count to 0 and
    // returning it brings the count back to 1.
    ASSERT_EQ(d->getProcessBufferPoolSize(), 1u);
    auto streams = positionNormalStreams();
    ASSERT_EQ(d->getProcessBuffer(EPBT_SHARED, 0, 4, PositionNormal, streams, nullptr, true), EDAR_SUCCESS);
    EXPECT_EQ(d->getProcessBufferPoolSize(), 0u);
    // Kept as a plain pointer for comparison only. The pool holds the buffer after the streams let
    // go of it, so the address cannot pass to another object in between.
    IBuffer* lent = streams->getStream(EVA_POSITION)->Buffer.get();
    // Releasing has two effects that belong together: the streams drop the buffer and the pool
    // takes it back. A stream that kept it would share memory with the next borrower.
    d->releaseProcessBuffer(EPBT_SHARED, streams, 0, PositionNormal, nullptr);
    EXPECT_FALSE(streams->getStream(EVA_POSITION)->Buffer);
    EXPECT_EQ(d->getProcessBufferPoolSize(), 1u);
    ASSERT_EQ(d->getProcessBuffer(EPBT_SHARED, 0, 4, PositionNormal, streams, nullptr, true), EDAR_SUCCESS);
    EXPECT_EQ(streams->getStream(EVA_POSITION)->Buffer.get(), lent);
    d->releaseProcessBuffer(EPBT_SHARED, streams, 0, PositionNormal, nullptr);
    // Releasing without attributes gives nothing back and never pools a null entry.
    d->releaseProcessBuffer(EPBT_SHARED, streams, 0, 0, nullptr);
    EXPECT_EQ(d->getProcessBufferPoolSize(), 1u);
}

TEST(ProcessBuffers, BindingKeepsItsBufferForTheSameRange)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    CDriverBinding* binding = nullptr;
    auto streams = positionNormalStreams();
    ASSERT_EQ(d->getProcessBuffer(EPBT_BINDING, 2, 6, PositionNormal, streams, &binding, true), EDAR_SUCCESS);
    ASSERT_NE(binding, nullptr);
    // The address of the data is compared, not just the buffer object, because the same object
    // could have been given new memory.
    const void* memory = binding->getProcessBufferObject()->getData();
    auto other = positionNormalStreams();
    // Reallocation is allowed here, yet an equal range must not use it. A new set of streams is
    // simply pointed at the buffer the binding already has.
    EXPECT_EQ(d->getProcessBuffer(EPBT_BINDING, 2, 6, PositionNormal, other, &binding, true), EDAR_SUCCESS);
    EXPECT_EQ(binding->getProcessBufferObject()->getData(), memory) << "not reallocated";
    EXPECT_EQ(other->getStream(EVA_NORMAL)->Buffer, binding->getProcessBufferObject());
    delete binding;
}

namespace {

// A merged buffer of 100 interleaved vertices (position, normal: 24 bytes) whose entry 7
// starts at vertex firstVertex.
struct MergedSource : IProcessBufferSource {
    explicit MergedSource(IVideoDriver& driver) : Streams(positionNormalStreams())
    {
        // 100 vertices x 24 bytes = 2,400. The strides are set by hand afterwards so that both
        // attributes step over the whole interleaved vertex.
        Streams->setupStreams(driver.createBuffer(EBT_VERTEX, EBU_NONE, 2400, nullptr, true), PositionNormal);
        Streams->getStream(EVA_POSITION)->Stride = 24;
        Streams->getStream(EVA_NORMAL)->Stride = 24;
    }
    // Only entry 7 has streams. Any other index returns null, which the case with index 3 uses to
    // stand for a source that cannot provide a place. The returned pointer stays owned by this
    // object.
    CVertexStreams* getSourceStreams(std::uint32_t index) override { return index == 7 ? Streams.get() : nullptr; }
    std::uint32_t getSourceFirstVertex(std::uint32_t) const override { return FirstVertex; }
    boost::intrusive_ptr<CVertexStreams> Streams;
    // A default only; the test overwrites it for each case.
    std::uint32_t FirstVertex = 40;
};

} // namespace

// A binding with a source has its vertices written at the source's place: per-binding requests
// point the streams there (vertex start on the source's first vertex), whatever the binding
// held before; shared requests take no scratch for it.
TEST(ProcessBuffers, ABindingWithASourcePointsTheStreamsAtItsPlace)
{
    struct Case {
        const char* name;
        E_PROCESS_BUFFER_TYPE type;
        std::uint32_t start, firstVertex, index, mask;
        bool bindingFilled;
        E_DRIVER_ALLOCATION_RESULT expected;
        std::uint32_t positionOffset; // for EDAR_SOURCE
    };
    // The offset is (firstVertex - start) x 24, so that vertex number start lands on the source's
    // first vertex. With start 10 and first vertex 40 it is 720, and vertex 10 is then read at 720
    // + 240 = 960 = 40 x 24. With start 50 the offset would be -240, which cannot be expressed, so
    // the request is refused.
    const Case cases[] = {
        {"binding: from vertex 0", EPBT_BINDING, 0, 40, 7, PositionNormal, false, EDAR_SOURCE, 40 * 24},
        {"binding: from vertex 10", EPBT_BINDING, 10, 40, 7, PositionNormal, false, EDAR_SOURCE, 30 * 24},
        {"binding: positions only", EPBT_BINDING, 0, 40, 7, 1u << EVA_POSITION, false, EDAR_SOURCE, 40 * 24},
        {"binding: its own buffer is dropped", EPBT_BINDING, 0, 40, 7, PositionNormal, true, EDAR_SOURCE, 40 * 24},
        {"binding: a place before the first vertex", EPBT_BINDING, 50, 40, 7, PositionNormal, false, EDAR_UNAVAILABLE, 0},
        {"binding: a source without streams", EPBT_BINDING, 0, 40, 3, PositionNormal, false, EDAR_UNAVAILABLE, 0},
        {"shared: no scratch for a sourced binding", EPBT_SHARED, 0, 40, 7, PositionNormal, false, EDAR_UNAVAILABLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
        // The binding is given the address of this local object, so the binding has to be deleted
        // before the end of the loop body.
        MergedSource source(*d);
        source.FirstVertex = c.firstVertex;
        // The binding is created explicitly because the source has to be attached before the
        // request under test.
        CDriverBinding* binding = d->createBinding();
        if (c.bindingFilled) {
            auto first = positionNormalStreams();
            // This gives the binding a buffer of its own before the source is set, to show that
            // the source takes precedence and the old buffer does not survive.
            ASSERT_EQ(d->getProcessBuffer(EPBT_BINDING, 0, 10, PositionNormal, first, &binding, true), EDAR_SUCCESS);
        }
        binding->setSource(&source, c.index);
        auto streams = positionNormalStreams();
        const std::size_t pooled = d->getProcessBufferPoolSize();
        // Allocation is not allowed, yet the sourced cases succeed, because pointing the streams
        // at existing memory needs none.
        EXPECT_EQ(d->getProcessBuffer(c.type, c.start, c.start + 10, c.mask, streams, &binding, false), c.expected);
        EXPECT_EQ(d->getProcessBufferPoolSize(), pooled) << "no scratch taken";
        const SVertexStream* p = streams->getStream(EVA_POSITION);
        const SVertexStream* n = streams->getStream(EVA_NORMAL);
        if (c.expected == EDAR_SOURCE) {
            // Once the streams point at the source, the binding must hold no data of its own, or
            // there would be two places for the same vertices.
            EXPECT_FALSE(binding->hasProcessData());
            EXPECT_EQ(p->Buffer, source.Streams->getStream(EVA_POSITION)->Buffer);
            EXPECT_EQ(p->Stride, 24u);
            EXPECT_EQ(p->Offset, c.positionOffset);
            if ((c.mask & (1u << EVA_NORMAL)) != 0) {
                EXPECT_EQ(n->Buffer, p->Buffer);
                // The normal keeps its place 12 bytes after the position inside each vertex, so
                // both offsets move by the same amount.
                EXPECT_EQ(n->Offset, c.positionOffset + 12u);
            } else {
                EXPECT_FALSE(n->Buffer) << "attributes outside the mask are left alone";
            }
        } else {
            // A refused request must leave the streams without a buffer, so that the caller cannot
            // write through a half-made set-up.
            EXPECT_FALSE(p->Buffer);
        }
        delete binding;
    }
}

// A shared request the scratch heap cannot serve attaches nothing and says so.
TEST(ProcessBuffers, AFullScratchHeapGivesNoDataNotSuccess)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    // The heap is set up and torn down inside this thread, so its settings are changed away from
    // the main test thread. The lambda captures the driver by reference, and joining at once keeps
    // that reference valid.
    std::thread([&] {
        // The thread's own state comes first and the heap second; the end of the lambda undoes
        // them in reverse order.
        thread::this_thread::init();
        core::processBufferHeapInit(true);
        // With excess allocation off, the size of the heap is the real limit for the oversized
        // request below.
        core::setProcessBufferHeapExcessEnabled(false);
        auto streams = positionNormalStreams();
        // The division gives the whole vertices that fit, and 16 more push the request past the
        // end. A heap of 2,400 bytes would give 100 + 16 = 116 vertices, or 2,784 bytes.
        const std::uint32_t tooMany = static_cast<std::uint32_t>(core::getProcessBufferHeapSize()) / 24u + 16u;
        EXPECT_EQ(d->getProcessBuffer(EPBT_SHARED, 0, tooMany, PositionNormal, streams, nullptr, true), EDAR_NO_DATA);
        EXPECT_FALSE(streams->getStream(EVA_POSITION)->Buffer);
        EXPECT_EQ(d->getProcessBufferPoolSize(), 1u) << "the buffer stays in the pool";
        // A request of 8 x 24 = 192 bytes succeeds right after the failure, so the failed attempt
        // has neither used up the heap nor damaged the pooled buffer.
        EXPECT_EQ(d->getProcessBuffer(EPBT_SHARED, 0, 8, PositionNormal, streams, nullptr, true), EDAR_SUCCESS);
        d->releaseProcessBuffer(EPBT_SHARED, streams, 0, PositionNormal, nullptr);
        // Release must give back the heap memory as well as the buffer object. This is checked
        // while the heap still exists.
        EXPECT_TRUE(core::getProcessBufferHeap()->isEmpty());
        core::processBufferHeapInit(false);
        thread::this_thread::uninit();
    }).join();
}

TEST(DriverSetUp, BuiltInParameterIdsAreConsecutive)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    CGlobalMaterialParameterManager& g = *d->getGlobalMaterialParameterManager();
    // The null driver registers one light and no framebuffer sets.
    EXPECT_EQ(d->getFirstDynamicLightParameterId(), g.getId("DynamicLight0"));
    // The set-up done during construction has already registered these names, so the ids stored in
    // the driver can be compared with a lookup by name.
    EXPECT_EQ(d->getAmbientParameterId(), g.getId("SceneAmbientLight"));
    const char* fog[] = {"FogColor", "FogDensity", "FogStartEnd"};
    // The fog ids run set by set with three names in each, so name j of set s is at first + 3s +
    // j. FogDensity2, for example, is at first + 7. Code that computes ids this way depends on the
    // registration order.
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned j = 0; j < 3; ++j)
            EXPECT_EQ(g.getId((std::string(fog[j]) + std::to_string(s)).c_str()), d->getFirstFogParameterId() + 3 * s + j);
    EXPECT_EQ(d->getFramebufferParameterSetCount(), 0);

    // Clearing forgets the driver's stored ids, which become 0xFFFF for none, and drops the
    // buffers and streams. The global parameter definitions belong to the manager and remain.
    d->clearImplementationDependentData();
    EXPECT_EQ(d->getFirstDynamicLightParameterId(), 0xFFFF);
    EXPECT_EQ(d->getAmbientParameterId(), 0xFFFF);
    EXPECT_EQ(d->getFirstFogParameterId(), 0xFFFF);
    EXPECT_NE(g.getId("FogColor0"), 0xFFFF) << "definitions stay registered";
    EXPECT_EQ(d->getAppendBufferCount(), 0u);
    EXPECT_FALSE(d->get3DLineStreams());
}

TEST(DriverSetUp, ImmediateStreamLayouts)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    struct Row {
        const char* name;
        const CVertexStreams* streams;
        E_VERTEX_ATTRIBUTE attribute;
        const IBuffer* buffer;
        std::uint32_t offset;
        E_VERTEX_ATTRIBUTE_VALUE_TYPE type;
        std::uint16_t components, stride;
    };
    // A line vertex is 16 bytes: 4 of colour, then 12 of position. A quad vertex is 24: 8 of
    // texture coordinates, 4 of colour, then 12 of position, which explains the offsets 0, 8 and
    // 12. Line arrays keep colours in a second buffer, so each of their streams is tightly packed.
    const Row rows[] = {
        {"line position", d->get3DLineStreams().get(), EVA_POSITION, d->getImmediateVertexBuffer().get(), 4, EVAVT_FLOAT, 3, 16},
        {"line colour", d->get3DLineStreams().get(), EVA_COLOR0, d->getImmediateVertexBuffer().get(), 0, EVAVT_UBYTE, 4, 16},
        {"array position", d->get3DLineArrayStreams().get(), EVA_POSITION, d->getImmediateVertexBuffer().get(), 0, EVAVT_FLOAT, 3, 12},
        {"array colour", d->get3DLineArrayStreams().get(), EVA_COLOR0, d->getImmediateColorBuffer().get(), 0, EVAVT_UBYTE, 4, 4},
        {"quad position", d->getTexturedQuadStreams().get(), EVA_POSITION, d->getImmediateVertexBuffer().get(), 12, EVAVT_FLOAT, 3, 24},
        {"quad texture", d->getTexturedQuadStreams().get(), EVA_TEXCOORD0, d->getImmediateVertexBuffer().get(), 0, EVAVT_FLOAT, 2, 24},
        {"quad colour", d->getTexturedQuadStreams().get(), EVA_COLOR0, d->getImmediateVertexBuffer().get(), 8, EVAVT_UBYTE, 4, 24},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.streams, nullptr);
        const SVertexStream* s = r.streams->getStream(r.attribute);
        // The lookup result is compared with the end pointer before it is read, since a missing
        // attribute has no stream to look at.
        ASSERT_NE(s, r.streams->getStreamsEnd());
        EXPECT_EQ(s->Buffer.get(), r.buffer);
        EXPECT_EQ(s->Offset, r.offset);
        EXPECT_EQ(s->ValueType, r.type);
        EXPECT_EQ(s->ComponentCount, r.components);
        EXPECT_EQ(s->Stride, r.stride);
    }
    // Two append buffers are needed because batching switches between them at a flush.
    EXPECT_EQ(d->getAppendBufferCount(), 2u);
    // The capacity is counted in bytes, not vertices; how many vertices fit depends on the stride
    // of the batch.
    EXPECT_EQ(d->getAppendBuffer(0)->getVertexCapacity(), 68608u);
    EXPECT_EQ(d->getAppendBuffer(0)->getIndexCapacity(), 8576u);
    // Without feature 31 there is no single-vertex stream and no forced commit.
    EXPECT_FALSE(d->getSingleVertexStreams());
    EXPECT_FALSE(d->getOption(EVDO_FORCE_COMMIT_TEXTURE));
}

TEST(ImmediateDrawing, BoxTriangleLinesAndQuadReachTheDeviceAsLines)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    const SColor c(255, 1, 2, 3);

    // The box is given three different side lengths so that swapped axes would show in the corner
    // positions.
    d->draw3DBox(core::aabbox3d<float>(0, 0, 0, 2, 4, 6), c);
    ASSERT_EQ(d->draws.size(), 1u);
    {
        const DrawRecord& r = d->draws[0];
        EXPECT_EQ(r.type, EPT_LINES);
        EXPECT_EQ(r.indexCount, 24u);
        EXPECT_EQ(r.vertexEnd, 8u);
        // Twelve edges with two indices each make 24. The corner numbers of every pair differ in a
        // single bit, as in 5-1, 1-3 and 1-0, so each segment runs along one axis and none is a
        // diagonal.
        EXPECT_EQ(drawtest::indicesOf(r),
                  (std::vector<std::uint16_t>{5, 1, 1, 3, 3, 7, 7, 5, 0, 2, 2, 6, 6, 4, 4, 0, 1, 0, 3, 2, 7, 6, 5, 4}));
        EXPECT_EQ(drawtest::floatsAt(r, 0, 5), (std::vector<float>{2, 4, 0}));
        EXPECT_EQ(drawtest::floatsAt(r, 0, 2), (std::vector<float>{0, 0, 6}));
        SColor colour;
        // The second stream holds one 4-byte colour for each vertex. Vertex 7 is the last of the
        // eight, at byte 28, so this also shows that the colour array is filled to its end.
        std::memcpy(&colour, r.streamBytes[1].data() + 4 * 7, 4);
        EXPECT_EQ(colour, c);
    }

    d->draw3DTriangle(core::triangle3d<float>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), c);
    ASSERT_EQ(d->draws.size(), 2u);
    EXPECT_EQ(d->draws[1].vertexEnd, 3u);
    // The third segment returns to corner 0 and closes the outline: 3 segments, 6 indices, 3
    // vertices.
    EXPECT_EQ(drawtest::indicesOf(d->draws[1]), (std::vector<std::uint16_t>{0, 1, 1, 2, 2, 0}));

    core::vector2d<int> points[3] = {{1, 2}, {3, 4}, {5, 6}};
    // Both lines use point 1, so three points serve two lines. The last two arguments of the call
    // are the number of points and the number of lines, and 2 lines give 4 indices.
    unsigned short shared[4] = {0, 1, 1, 2};
    SColor colours[3] = {c, c, c};
    d->draw2DLines(points, shared, colours, 3, 2);
    ASSERT_EQ(d->draws.size(), 3u);
    EXPECT_EQ(d->draws[2].vertexEnd, 3u);
    EXPECT_EQ(d->draws[2].indexCount, 4u);
    // 2D points are widened to three floats with z = 0, so the integer point (5, 6) arrives as (5,
    // 6, 0).
    EXPECT_EQ(drawtest::floatsAt(d->draws[2], 0, 2), (std::vector<float>{5, 6, 0}));

    // A single line is drawn without an index buffer: the count is 2, but the record has no index
    // bytes.
    d->draw3DLine({1, 2, 3}, {4, 5, 6}, c);
    ASSERT_EQ(d->draws.size(), 4u);
    EXPECT_EQ(d->draws[3].indexCount, 2u);
    EXPECT_FALSE(d->draws[3].indexBytes.size());
    EXPECT_EQ(drawtest::floatsAt(d->draws[3], 0, 1), (std::vector<float>{4, 5, 6}));
    // The scratch buffer does not keep the caller's memory.
    EXPECT_EQ(d->getImmediateVertexBuffer()->getData(), nullptr);
}

TEST(ImmediateDrawing, FullScreenQuadCoversClipSpaceAndLeavesTheTransforms)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    // The three matrices differ from each other and from identity, so restoring one into the slot
    // of another, or leaving identity behind, would be noticed.
    core::CMatrix4<float> world, view, projection;
    world.setTranslation({1, 2, 3});
    view.setTranslation({0, 5, 0});
    projection.setTranslation({0, 0, -5});
    d->setTransform(ETS_WORLD, world);
    d->setTransform(ETS_VIEW, view);
    d->setTransform(ETS_PROJECTION, projection);
    const SColor colours[4] = {SColor(255, 1, 0, 0), SColor(255, 2, 0, 0), SColor(255, 3, 0, 0), SColor(255, 4, 0, 0)};
    d->drawFullScreenQuad(colours);
    ASSERT_EQ(d->draws.size(), 1u);
    const DrawRecord& r = d->draws[0];
    EXPECT_EQ(r.type, EPT_TRIANGLE_STRIP);
    EXPECT_EQ(r.indexCount, 4u);
    // The corners are given directly in clip space, so they arrive unchanged only if the
    // transforms are out of the way during the draw. The caller's matrices have to be back
    // afterwards.
    EXPECT_TRUE(r.worldIsIdentity);
    // The order is the one a strip needs: both left corners, then both right ones. The two
    // triangles share the diagonal and cover the range from -1 to 1 in x and y.
    const float corners[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_EQ(drawtest::floatsAt(r, 0, v), (std::vector<float>(corners[v], corners[v] + 3))) << v;
    EXPECT_TRUE(d->getTransform(ETS_WORLD) == world);
    EXPECT_TRUE(d->getTransform(ETS_VIEW) == view);
    EXPECT_TRUE(d->getTransform(ETS_PROJECTION) == projection);
}

TEST(ImmediateDrawing, ClipTrimsRectanglesCoordinatesAndColours)
{
    struct Case {
        const char* name;
        core::rect<int> destination, clipRect;
        bool visible;
        core::rect<int> trimmed;
        // The texture rectangle expected after clipping. It starts as 0 to 1 on both axes, so its
        // numbers read directly as fractions of the destination.
        core::rect<float> source;
    };
    // The texture rectangle is cut in the same proportion as the destination: keeping 25 of 100 in
    // width and 50 of 100 in height leaves 0.25 and 0.5. A rectangle fully outside returns false
    // with both rectangles untouched. One that only touches the edge still counts as visible, with
    // its width reduced to 0.
    const Case cases[] = {
        {"left half cut", {0, 0, 100, 100}, {50, 0, 200, 200}, true, {50, 0, 100, 100}, {0.5f, 0, 1, 1}},
        {"right and bottom cut", {0, 0, 100, 100}, {0, 0, 25, 50}, true, {0, 0, 25, 50}, {0, 0, 0.25f, 0.5f}},
        {"entirely right of the clip", {300, 0, 400, 100}, {0, 0, 200, 200}, false, {300, 0, 400, 100}, {0, 0, 1, 1}},
        {"touching the clip edge", {200, 0, 300, 100}, {0, 0, 200, 200}, true, {200, 0, 200, 100}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // clip changes its arguments in place, so it works on copies and the table stays constant.
        core::rect<int> d = c.destination;
        core::rect<float> s(0, 0, 1, 1);
        SColor colours[4] = {SColor(255, 0, 0, 0), SColor(255, 200, 0, 0), SColor(255, 200, 100, 0),
                             SColor(255, 0, 100, 0)};
        EXPECT_EQ(IVideoDriver::clip(d, s, c.clipRect, colours), c.visible);
        EXPECT_EQ(d, c.trimmed);
        EXPECT_FLOAT_EQ(s.UpperLeftCorner.X, c.source.UpperLeftCorner.X);
        EXPECT_FLOAT_EQ(s.UpperLeftCorner.Y, c.source.UpperLeftCorner.Y);
        EXPECT_FLOAT_EQ(s.LowerRightCorner.X, c.source.LowerRightCorner.X);
        EXPECT_FLOAT_EQ(s.LowerRightCorner.Y, c.source.LowerRightCorner.Y);
        // The colours are checked where the left side is cut. Green is 0 at corners 0 and 1 and
        // 100 at corners 3 and 2, so halfway gives 50, while the red of each pair is equal and
        // stays the same.
        if (std::string(c.name) == "left half cut") {
            // Corners 0 and 1 move halfway toward corners 3 and 2.
            EXPECT_EQ(colours[0], SColor(255, 0, 50, 0));
            EXPECT_EQ(colours[1], SColor(255, 200, 50, 0));
        }
    }
}

TEST(DynamicLights, SlotsFillUpToTheCapacityAndEmptySlotsHoldTheDefaultLight)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    // The null driver has a single slot, so the second light added below is already one too many.
    ASSERT_EQ(d->getDynamicLightCapacity(), 1);
    CGlobalMaterialParameterManager& g = *d->getGlobalMaterialParameterManager();
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    boost::intrusive_ptr<CLight> other = CLight::allocate();
    d->addDynamicLight(light);
    d->addDynamicLight(other);
    EXPECT_EQ(d->getDynamicLightCount(), 1) << "past the capacity a light is dropped";
    EXPECT_EQ(d->getDynamicLight(0), light);
    // Asking for a slot past the count gives null instead of reading beyond the slots.
    EXPECT_FALSE(d->getDynamicLight(1));
    boost::intrusive_ptr<CLight> stored;
    // A light is stored in two places, the driver's slot and a global material parameter, and the
    // two have to agree.
    ASSERT_TRUE(g.getParameter(d->getFirstDynamicLightParameterId(), 0u, stored));
    EXPECT_EQ(stored, light);

    d->deleteAllDynamicLights();
    EXPECT_EQ(d->getDynamicLightCount(), 0);
    EXPECT_FALSE(d->getDynamicLight(0));
    // An emptied slot puts the default light into the parameter, not null, so a reader of the
    // parameter still finds a light. The driver's own getter does report null.
    ASSERT_TRUE(g.getParameter(d->getFirstDynamicLightParameterId(), 0u, stored));
    EXPECT_EQ(stored, d->getDefaultLight());

    // A driver sharing another's managers has no light slots of its own.
    boost::intrusive_ptr<CNullDriver> sharing(new CNullDriver(d.get()));
    // With no slots of its own the sharing driver drops the light, so it cannot overwrite the
    // parameter that the first driver manages.
    sharing->addDynamicLight(light);
    EXPECT_EQ(sharing->getDynamicLightCount(), 0);
    EXPECT_FALSE(sharing->getDynamicLight(0));
}

TEST(ForceCommitTexture, OnePointIsDrawnWithTheTextureAndTheCurrentStateComesBack)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    // A device that can draw a single vertex gets the one-vertex stream and the option.
    d->clearImplementationDependentData();
    // The constructor has already run the set-up without this feature. The feature has to be
    // switched on between clearing and setting up again, because set-up is where the one-vertex
    // stream and the option are decided.
    d->enable(EVDF_SINGLE_VERTEX_COMMIT);
    d->initImplementationDependentData();
    ASSERT_TRUE(d->getSingleVertexStreams());
    ASSERT_TRUE(d->getOption(EVDO_FORCE_COMMIT_TEXTURE));

    drawtest::RendererMaker maker;
    maker.param("texture1d", ESPT_TEXTURE, ESPVT_SAMPLER1D);
    // This id is kept because the test later reads the 2D parameter back to see that it was
    // emptied.
    const unsigned short texture2d = maker.param("texture2d", ESPT_TEXTURE, ESPVT_SAMPLER2D);
    maker.param("texture3d", ESPT_TEXTURE, ESPVT_SAMPLER3D);
    maker.param("textureCube", ESPT_TEXTURE, ESPVT_SAMPLERCUBE);
    maker.param("textureRect", ESPT_TEXTURE, ESPVT_SAMPLERRECT);
    auto shader = maker.program(d.get(), "commit", {SShaderVertexAttributeDef("position", EVA_POSITION, EVAVT_FLOAT, 3, 0)});
    const detail::renderpass::SRenderState plain;
    // Five single-pass techniques stand beside the five texture parameters, in the same order of
    // type, so the texture's type can serve directly as the technique number.
    auto renderer = maker.build(d.get(), "Force Commit Texture", shader, {{plain}, {plain}, {plain}, {plain}, {plain}});
    // commitTextureByDrawing receives nothing but the texture, so the renderer has to be in the
    // driver's manager beforehand. 0xFFFF would mean that the insertion failed.
    ASSERT_NE(d->getMaterialRendererManager()->insert(renderer->getName(), renderer, false), 0xFFFF);

    // The current material uses an unrelated renderer, so a draw made with the wrong material
    // would be recognised by its renderer.
    drawtest::RendererMaker other;
    auto otherShader = other.program(d.get(), "other");
    auto otherRenderer = other.build(d.get(), "Other", otherShader, {{plain}, {plain}});
    auto current = CMaterial::allocate(otherRenderer, "current");
    d->setOption(EVDO_BATCHING, true);
    d->setMaterial(current, 0);
    // While batching, the driver's current material can be its batch material and not the one
    // passed in. The pointer to compare with is therefore read from the driver.
    CMaterial* const before = d->getCurrentMaterial();
    const unsigned char techniqueBefore = d->getCurrentTechnique();

    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = {4, 4};
    boost::intrusive_ptr<ITexture> texture = d->createTexture("t", desc);
    ASSERT_TRUE(texture);
    d->commitTextureByDrawing(texture);
    // The point is recorded at once, without a flush, although batching is on.
    ASSERT_EQ(d->draws.size(), 1u);
    const DrawRecord& r = d->draws[0];
    EXPECT_EQ(r.type, EPT_POINTS);
    EXPECT_EQ(r.indexCount, 1u);
    EXPECT_EQ(r.technique, ETT_2D) << "the technique of the texture's type";
    ASSERT_NE(r.material, nullptr);
    EXPECT_EQ(r.material->getMaterialRenderer(), renderer);
    // The parameter goes back to no texture; material, technique and batching stay.
    boost::intrusive_ptr<ITexture> held;
    // The read succeeds but yields null: the parameter exists and no longer holds the texture, so
    // the commit does not keep the texture alive.
    ASSERT_TRUE(r.material->getParameter(texture2d, 0u, held));
    EXPECT_FALSE(held);
    EXPECT_EQ(d->getCurrentMaterial(), before);
    EXPECT_EQ(d->getCurrentTechnique(), techniqueBefore);
    EXPECT_TRUE(d->getOption(EVDO_BATCHING));
}
