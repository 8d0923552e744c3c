// Mesh buffers built from scene-database records (index width from the vertex range, shared
// vertex and index buffers, the streams a record names, quantisation records), nested buffer
// mappings, the scoped driver option, and the append buffer's layout and mapping rules.
#include "lumora/video/DrawTestSupport.h"

#include "lumora/video/mesh/CAppendMeshBuffer.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::video;
using lumora::scene::CAppendMeshBuffer;
using lumora::scene::CMeshBuffer;

namespace {

// A mesh of two sources (positions float3, texture coordinates float2) that follow each other.
struct MeshFixture {
    explicit MeshFixture(std::uint32_t vertices) : data(vertices * 20u, 0)
    {
        mesh.Interleaved = false;
        mesh.VertexCount = vertices;
        mesh.SourceCount = 2;
        mesh.Strides = strides;
        mesh.Offsets = offsets;
        offsets[1] = vertices * 12u;
        mesh.ValueTypes = types;
        mesh.ComponentCounts = components;
        mesh.ScaleAndOffset = records;
        mesh.VertexData = data.data();
        mesh.SharedVertexBuffer = &vertexBuffer;
    }
    scene::SMeshBufferRecordView record(std::uint32_t minIndex, std::uint32_t maxIndex, std::uint32_t indexCount)
    {
        indices.assign(indexCount * 4u, 0);
        scene::SMeshBufferRecordView r;
        r.MinIndex = minIndex;
        r.MaxIndex = maxIndex;
        r.IndexCount = indexCount;
        r.IndexData = indices.data();
        r.SharedIndexBuffer = &indexBuffer;
        r.TexCoords[0] = 1;
        return r;
    }
    std::uint32_t strides[2] = {12, 8};
    std::uint32_t offsets[2] = {0, 0};
    std::uint32_t types[2] = {EVAVT_FLOAT, EVAVT_FLOAT};
    std::uint32_t components[2] = {3, 2};
    float positionRecord[6] = {2, 2, 2, 10, 20, 30};
    const float* records[2] = {positionRecord, nullptr};
    std::vector<unsigned char> data;
    std::vector<unsigned char> indices;
    boost::intrusive_ptr<IBuffer> vertexBuffer;
    boost::intrusive_ptr<IBuffer> indexBuffer;
    scene::SMeshSourceView mesh;
};

} // namespace

TEST(MeshBuffer, IndexWidthFollowsTheVertexRange)
{
    struct Case {
        std::uint32_t maxIndex;
        E_INDEX_TYPE type;
        unsigned bytesPerIndex;
    };
    for (const Case& c : {Case{65535, EIT_32BIT, 4}, Case{65534, EIT_16BIT, 2}}) {
        SCOPED_TRACE(c.maxIndex);
        boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
        MeshFixture f(65536);
        const scene::SMeshBufferRecordView r = f.record(0, c.maxIndex, 30);
        boost::intrusive_ptr<CMeshBuffer> mb(new CMeshBuffer(d.get(), f.mesh, r, {}, {}));
        const CPrimitiveStream& p = mb->getPrimitiveStream();
        EXPECT_EQ(p.IndexType, c.type);
        EXPECT_EQ(p.VertexEnd, c.maxIndex + 1);
        EXPECT_EQ(p.IndexCount, 30u);
        EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES);
        ASSERT_TRUE(p.IndexBuffer);
        EXPECT_EQ(p.IndexBuffer->getSize(), 30u * c.bytesPerIndex);
        EXPECT_EQ(p.IndexBuffer, f.indexBuffer) << "the record keeps the buffer it made";
        EXPECT_EQ(f.vertexBuffer->getSize(), 65536u * 20u);
        EXPECT_EQ(mb->getVertexStreams()->getVertexCount(), c.maxIndex + 1);
    }
}

TEST(MeshBuffer, MeshBuffersOfOneMeshShareItsVertexBufferAndStartAtTheirSmallestVertex)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    MeshFixture f(100);
    scene::SMeshBufferRecordView first = f.record(0, 49, 6);
    boost::intrusive_ptr<CMeshBuffer> a(new CMeshBuffer(d.get(), f.mesh, first, {}, {}));
    ASSERT_TRUE(f.vertexBuffer);
    IBuffer* const shared = f.vertexBuffer.get();
    const std::uint8_t flags = shared->getFlags();
    boost::intrusive_ptr<IBuffer> secondIndices;
    scene::SMeshBufferRecordView second = f.record(50, 99, 6);
    second.SharedIndexBuffer = &secondIndices;
    boost::intrusive_ptr<CMeshBuffer> b(new CMeshBuffer(d.get(), f.mesh, second, {}, {}));
    EXPECT_EQ(f.vertexBuffer.get(), shared);
    EXPECT_EQ(shared->getFlags(), flags) << "the same usage leaves the buffer alone";
    const SVertexStream* bp = b->getVertexStreams()->getStream(EVA_POSITION);
    EXPECT_EQ(bp->Buffer.get(), shared);
    EXPECT_EQ(bp->Offset, 50u * 12u);
    const SVertexStream* bt = b->getVertexStreams()->getStream(EVA_TEXCOORD0);
    EXPECT_EQ(bt->Offset, 100u * 12u + 50u * 8u);
    EXPECT_EQ(bt->Stride, 8u);

    // Another usage switches the shared buffer over.
    scene::SBufferConfig dynamic;
    dynamic.Usage = EBU_DYNAMIC;
    boost::intrusive_ptr<CMeshBuffer> c(new CMeshBuffer(d.get(), f.mesh, first, dynamic, {}));
    EXPECT_EQ(f.vertexBuffer->getUsage(), EBU_DYNAMIC);
    EXPECT_EQ(f.vertexBuffer.get(), shared);
}

TEST(MeshBuffer, StreamsAreTheAttributesTheRecordNamesWithTheirQuantisation)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    MeshFixture f(10);
    scene::SMeshBufferRecordView r = f.record(0, 9, 3);
    // Texture sets 0, none, 3: the list ends at the first absent set.
    r.TexCoords[0] = 1;
    r.TexCoords[1] = -1;
    r.TexCoords[2] = 1;
    r.TexCoords[3] = 1;
    r.Normal = 1;
    r.PrimitiveKind = 1;
    boost::intrusive_ptr<CMeshBuffer> mb(new CMeshBuffer(d.get(), f.mesh, r, {}, {}));
    const CVertexStreams& s = *mb->getVertexStreams();
    EXPECT_EQ(s.getAttributeMask(), (1u << EVA_POSITION) | (1u << EVA_TEXCOORD0) | (1u << EVA_NORMAL));
    EXPECT_EQ(mb->getPrimitiveStream().PrimitiveType, EPT_TRIANGLE_STRIP);
    EXPECT_NE(s.getStates() & CVertexStreams::ES_QUANTIZED_POSITION, 0);
    EXPECT_EQ(s.getStates() & CVertexStreams::ES_QUANTIZED_TEXCOORD0, 0);
    EXPECT_EQ(s.getRecords()[0].Scale, core::vector3d<float>(2, 2, 2));
    EXPECT_EQ(s.getRecords()[0].Offset, core::vector3d<float>(10, 20, 30));
    EXPECT_EQ(mb->getLastFlag(), 0);

    boost::intrusive_ptr<CMeshBuffer> copy = mb->clone();
    EXPECT_EQ(copy->getPrimitiveStream().IndexBuffer, mb->getPrimitiveStream().IndexBuffer);
    EXPECT_NE(copy->getVertexStreams(), mb->getVertexStreams());
    EXPECT_EQ(copy->getVertexStreams()->getStream(EVA_POSITION)->Buffer, s.getStream(EVA_POSITION)->Buffer);
    EXPECT_EQ(copy->getDriverBinding(), nullptr);
}

TEST(BufferMapping, NestedMapsNeedAsManyUnmaps)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    std::vector<unsigned char> bytes(16, 7);
    boost::intrusive_ptr<IBuffer> b = d->createBuffer(EBT_VERTEX, EBU_NONE, 16, bytes.data(), false);
    ASSERT_NE(b->map(EBMA_WRITE_CLIENT), nullptr);
    ASSERT_NE(b->map(EBMA_WRITE_CLIENT), nullptr);
    b->unmap();
    EXPECT_EQ(b->getMapCount(), 1u);
    b->unmap();
    EXPECT_EQ(b->getMapState(), 0);
    {
        SMapBufferWrite scoped(b, EBMA_WRITE_CLIENT);
        EXPECT_EQ(scoped.get(), bytes.data());
        EXPECT_EQ(b->getMapCount(), 1u);
    }
    EXPECT_EQ(b->getMapState(), 0);
}

namespace {

struct OptionCountingDriver : drawtest::RecordingDriver {
    void setOption(unsigned mask, bool on) override
    {
        ++calls;
        RecordingDriver::setOption(mask, on);
    }
    int calls = 0;
};

} // namespace

TEST(ScopedDriverOption, SetsOnlyWhatDiffersAndPutsItBack)
{
    boost::intrusive_ptr<OptionCountingDriver> d(new OptionCountingDriver);
    {
        SScopedDriverOption same(d.get(), EVDO_BATCHING, false);
        EXPECT_EQ(d->calls, 0);
    }
    EXPECT_EQ(d->calls, 0);
    {
        SScopedDriverOption on(d.get(), EVDO_BATCHING, true);
        EXPECT_TRUE(d->getOption(EVDO_BATCHING));
        EXPECT_EQ(d->calls, 1);
    }
    EXPECT_FALSE(d->getOption(EVDO_BATCHING));
    EXPECT_EQ(d->calls, 2);
}

TEST(AppendMeshBuffer, StartsEmptyInClientMemory)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    boost::intrusive_ptr<CAppendMeshBuffer> b(new CAppendMeshBuffer(1000, 300, d.get(), EBU_NONE, 0xFFFFFFFFu));
    EXPECT_EQ(b->getVertexStride(), 1u);
    EXPECT_EQ(b->getIndexSize(), 2u);
    EXPECT_EQ(b->getUsedVertexBytes(), 0u);
    EXPECT_EQ(b->getUsedIndexBytes(), 0u);
    EXPECT_TRUE(b->hasClientStorage());
    EXPECT_EQ(b->getVertexBuffer()->getSize(), 1000u);
    EXPECT_NE(b->getVertexBuffer()->getData(), nullptr);
    EXPECT_EQ(b->getIndexBuffer()->getSize(), 300u);
    EXPECT_EQ(b->getPrimitiveStream().IndexBuffer, b->getIndexBuffer());
    EXPECT_EQ(b->getPrimitiveStream().IndexType, EIT_16BIT);
    EXPECT_EQ(b->getPrimitiveStream().PrimitiveType, EPT_TRIANGLES);
    EXPECT_EQ(b->getVertexStreams()->getStreamCount(), EVA_COUNT);
    EXPECT_EQ(b->getLastFlag(), 1);
}

TEST(AppendMeshBuffer, ConfigureResetResizeAndClearWithAnOpenMapping)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    boost::intrusive_ptr<CAppendMeshBuffer> b(new CAppendMeshBuffer(1000, 300, d.get(), EBU_NONE, 0xFFFFFFFFu));
    b->configureStream(EVA_POSITION, 0, EVAVT_FLOAT, 3);
    b->configureStream(EVA_TEXCOORD0, 12, EVAVT_FLOAT, 2);
    b->configureStream(EVA_COLOR0, 20, EVAVT_UBYTE, 4);
    b->adjustStride(24);
    const SVertexStream& colour = b->getVertexStreams()->getStreamsBegin()[EVA_COLOR0];
    EXPECT_EQ(colour.Offset, 20u);
    EXPECT_EQ(colour.ValueType, EVAVT_UBYTE);
    EXPECT_EQ(colour.ComponentCount, 4u);
    EXPECT_EQ(colour.Stride, 24u);
    EXPECT_EQ(colour.Buffer, b->getVertexBuffer());
    EXPECT_EQ(b->getConfiguredStreams(), (std::vector<std::uint8_t>{EVA_POSITION, EVA_TEXCOORD0, EVA_COLOR0}));

    b->setUsedVertexBytes(48);
    boost::intrusive_ptr<CVertexStreams> configured = b->allocateConfiguredVertexStreams(b->getVertexBuffer());
    EXPECT_EQ(configured->getAttributeMask(), (1u << EVA_POSITION) | (1u << EVA_TEXCOORD0) | (1u << EVA_COLOR0));
    EXPECT_EQ(configured->getVertexCount(), 2u);
    EXPECT_EQ(configured->getStream(EVA_COLOR0)->Offset, 20u);
    EXPECT_EQ(configured->getStream(EVA_COLOR0)->Stride, 24u);

    ASSERT_TRUE(b->beginAppend());
    b->clear();
    EXPECT_TRUE(b->isMapped()) << "clearing keeps the mapping";
    EXPECT_EQ(b->getUsedVertexBytes(), 0u);

    b->reset();
    EXPECT_FALSE(b->isMapped());
    EXPECT_EQ(b->getVertexBuffer()->getMapState(), 0);
    EXPECT_TRUE(b->getConfiguredStreams().empty());
    EXPECT_FALSE(b->getVertexStreams()->getStreamsBegin()[EVA_COLOR0].Buffer);
    EXPECT_EQ(b->getVertexStreams()->getStreamsBegin()[EVA_COLOR0].Offset, 20u) << "layouts stay";
    b->adjustStride(32);
    EXPECT_EQ(b->getVertexStreams()->getStreamsBegin()[EVA_COLOR0].Stride, 24u) << "no stream is configured";

    ASSERT_TRUE(b->beginAppend());
    b->resize(500, 100);
    EXPECT_FALSE(b->isMapped());
    EXPECT_EQ(b->getMappedIndices(), nullptr);
    EXPECT_EQ(b->getIndexBuffer()->getMapState(), 0);
    EXPECT_EQ(b->getVertexBuffer()->getSize(), 500u);
    EXPECT_EQ(b->getVertexCapacity(), 1000u) << "the capacity fields stay";
}
