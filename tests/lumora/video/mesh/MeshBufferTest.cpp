// Nested buffer mappings, the scoped driver option, and the append buffer's layout and mapping
// rules.
#include "lumora/video/DrawTestSupport.h"

#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::video;
using lumora::scene::CAppendMeshBuffer;

// Mappings are counted. Two maps need two unmaps: the first unmap lowers the count from 2 to 1 and
// the buffer stays mapped, and the map state returns to 0 with the second. The scoped writer
// follows the same counting, adding one mapping when built and giving it back at the end of its
// block.
TEST(BufferMapping, NestedMapsNeedAsManyUnmaps)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    std::vector<unsigned char> bytes(16, 7);
    // The buffer works directly on the vector's memory, as the pointer check below shows, so bytes
    // must outlive b. Declaring bytes first ensures that, since locals are destroyed in reverse
    // order.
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
        // Passing the call on keeps getOption truthful; counting alone would leave the option
        // unchanged.
        RecordingDriver::setOption(mask, on);
    }
    int calls = 0;
};

} // namespace

TEST(ScopedDriverOption, SetsOnlyWhatDiffersAndPutsItBack)
{
    boost::intrusive_ptr<OptionCountingDriver> d(new OptionCountingDriver);
    {
        // Batching is off on a fresh driver, so this scope has nothing to change and nothing to
        // restore: the count is 0 inside it and after it.
        SScopedDriverOption same(d.get(), EVDO_BATCHING, false);
        EXPECT_EQ(d->calls, 0);
    }
    EXPECT_EQ(d->calls, 0);
    {
        // A differing value costs two calls, one to set it and one at the end of the block to put
        // the old value back.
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
    // A slot exists for each attribute before any is configured, so the streams can be indexed by
    // attribute, as the next test does with EVA_COLOR0.
    EXPECT_EQ(b->getVertexStreams()->getStreamCount(), EVA_COUNT);
    EXPECT_EQ(b->getLastFlag(), 1);
}

TEST(AppendMeshBuffer, ConfigureResetResizeAndClearWithAnOpenMapping)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    boost::intrusive_ptr<CAppendMeshBuffer> b(new CAppendMeshBuffer(1000, 300, d.get(), EBU_NONE, 0xFFFFFFFFu));
    // The layout is packed by hand: three floats fill bytes 0 to 11, two floats 12 to 19 and four
    // unsigned bytes 20 to 23, which gives the stride of 24.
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

    // The vertex count is derived from used bytes and stride: 48 / 24 = 2.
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

    // Unlike clear, reset ends the mapping, empties the configured list and drops the streams'
    // buffers. Offsets and strides survive, and adjustStride then finds no configured stream, so
    // 32 is not written over 24.
    b->reset();
    EXPECT_FALSE(b->isMapped());
    EXPECT_EQ(b->getVertexBuffer()->getMapState(), 0);
    EXPECT_TRUE(b->getConfiguredStreams().empty());
    EXPECT_FALSE(b->getVertexStreams()->getStreamsBegin()[EVA_COLOR0].Buffer);
    EXPECT_EQ(b->getVertexStreams()->getStreamsBegin()[EVA_COLOR0].Offset, 20u) << "layouts stay";
    b->adjustStride(32);
    EXPECT_EQ(b->getVertexStreams()->getStreamsBegin()[EVA_COLOR0].Stride, 24u) << "no stream is configured";

    ASSERT_TRUE(b->beginAppend());
    // Resizing ends an open mapping on both buffers, so pointers taken from beginAppend's mapping
    // must not be used afterwards.
    b->resize(500, 100);
    EXPECT_FALSE(b->isMapped());
    EXPECT_EQ(b->getMappedIndices(), nullptr);
    EXPECT_EQ(b->getIndexBuffer()->getMapState(), 0);
    EXPECT_EQ(b->getVertexBuffer()->getSize(), 500u);
    EXPECT_EQ(b->getVertexCapacity(), 1000u) << "the capacity fields stay";
}
