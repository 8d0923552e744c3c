// Vertex stream sets: allocation forms, interleaved layouts, homogeneity and state bits,
// stream transfer and copying (kept inside the buffers), bounding boxes with dequantisation,
// typed mappings, attribute maps and shader attribute names.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/core/getStrings.h"
#include "lumora/memory/Memory.h"
#include "lumora/video/driver/CVertexAttributeMap.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

constexpr std::uint32_t bit(E_VERTEX_ATTRIBUTE a) { return 1u << a; }

boost::intrusive_ptr<IBuffer> makeBuffer(IVideoDriver& driver, unsigned size, unsigned char fill = 0)
{
    // The bytes come from the engine's default heap and are handed to createBuffer; nothing here
    // frees them. Tests later read and write the contents through getData().
    auto* array = new (memory::EMH_DEFAULT) unsigned char[size];
    std::memset(array, fill, size);
    return driver.createBuffer(EBT_VERTEX, EBU_STATIC, size, array, true);
}

// Lists the attributes in stream order, so comparing the result with an ascending list also checks
// that the streams are sorted.
std::vector<E_VERTEX_ATTRIBUTE> attributes(const CVertexStreams& s)
{
    std::vector<E_VERTEX_ATTRIBUTE> a;
    for (const SVertexStream* it = s.getStreamsBegin(); it != s.getStreamsEnd(); ++it)
        a.push_back(it->Attribute);
    return a;
}

// Attribute is left out on purpose: a cleared stream keeps its attribute and can still be found
// with getStream.
bool isEmpty(const SVertexStream& s)
{
    return !s.Buffer && s.Offset == 0 && s.ValueType == EVAVT_NONE && s.ComponentCount == 0 && s.Stride == 0;
}

TEST(VertexStreams, AllocationForms)
{
    struct Case {
        const char* name;
        boost::intrusive_ptr<CVertexStreams> streams;
        std::uint32_t mask;
        unsigned texCoords;
    };
    // The type of the first argument picks the overload: 0u is a mask, std::uint8_t a number of
    // texture sets, and the six-argument call the general form. The first two add the position
    // stream even when it is not asked for, while the general form takes the mask as given. In its
    // last case the 9 is the stream count that gets ignored, since the mask has two bits and two
    // streams result.
    const Case cases[] = {
        {"nothing asked gives position alone", CVertexStreams::allocate(0u), bit(EVA_POSITION), 0},
        {"mask form counts its texture sets", CVertexStreams::allocate(bit(EVA_TEXCOORD3) | bit(EVA_NORMAL) | bit(EVA_TEXCOORD0)),
         bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_TEXCOORD3) | bit(EVA_NORMAL), 2},
        {"all bits give one stream per attribute", CVertexStreams::allocate(0xFFFFFFFFu), EVA_ALL_MASK, 16},
        {"texture count form adds its sets", CVertexStreams::allocate(std::uint8_t(2), 0u),
         bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_TEXCOORD1), 2},
        {"texture count form never keeps bits 30 and 31", CVertexStreams::allocate(std::uint8_t(2), 0xC0000000u | bit(EVA_COLOR0)),
         bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_TEXCOORD1) | bit(EVA_COLOR0), 2},
        {"more than sixteen texture sets are sixteen", CVertexStreams::allocate(std::uint8_t(20), 0u),
         bit(EVA_POSITION) | EVA_TEXCOORD_MASK, 16},
        {"the general form makes one stream per bit whatever count it is given",
         CVertexStreams::allocate(7, bit(EVA_NORMAL) | bit(EVA_COLOR1), 0, 9, nullptr, nullptr),
         bit(EVA_NORMAL) | bit(EVA_COLOR1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVertexStreams& s = *c.streams;
        EXPECT_EQ(s.getReferenceCount(), 1);
        EXPECT_EQ(s.getAttributeMask(), c.mask);
        EXPECT_EQ(s.getStreamCount(), std::popcount(c.mask));
        EXPECT_EQ(s.getTexCoordCount(), c.texCoords);
        // There is one scale and offset record for the position and one more for each texture set,
        // so a set without texture coordinates still has one record.
        EXPECT_EQ(s.getRecordCount(), c.texCoords + 1);
        // A new set has no buffers, and so nothing that contradicts either state; both bits start
        // on.
        EXPECT_EQ(s.getStates(), CVertexStreams::ES_HOMOGENEOUS | CVertexStreams::ES_CLIENT_DATA);
        std::vector<E_VERTEX_ATTRIBUTE> expected;
        // Walking the bits upwards builds the expected order, in which streams are sorted by
        // attribute number.
        for (unsigned b = 0; b < 32; ++b)
            if ((c.mask >> b) & 1u)
                expected.push_back(static_cast<E_VERTEX_ATTRIBUTE>(b));
        EXPECT_EQ(attributes(s), expected);
        for (const SVertexStream* it = s.getStreamsBegin(); it != s.getStreamsEnd(); ++it)
            EXPECT_TRUE(isEmpty(*it));
        for (unsigned r = 0; r < s.getRecordCount(); ++r) {
            EXPECT_EQ(s.getRecords()[r].Scale, core::vector3d<float>(0, 0, 0));
            EXPECT_EQ(s.getRecords()[r].Offset, core::vector3d<float>(0, 0, 0));
        }
    }
    EXPECT_EQ(CVertexStreams::allocate(0u)->getVertexCount(), 0u);
    // The general form takes the vertex count as its first argument; the mask form starts at 0.
    EXPECT_EQ(CVertexStreams::allocate(7, 1, 0, 1, nullptr, nullptr)->getVertexCount(), 7u);
}

TEST(VertexStreams, InterleavedLayoutsFollowAttributeOrder)
{
    auto driver = videotest::makeDriver();
    auto buffer = makeBuffer(*driver, 16);
    struct Case {
        std::uint32_t mask;
        std::vector<std::uint32_t> offsets; // per stream of the mask, in attribute order
        unsigned stride;
    };
    // Offsets are running sums of the default attribute sizes. Position and normal take 12 bytes,
    // a texture set 8 and a colour 4, so the third row has offsets 0, 12, 20 and 32 and a stride
    // of 36. Skin weights take 16 bytes and skin indices 4. The buffer of 16 bytes is shorter than
    // most of these strides, which is no obstacle because setting up a layout reads no vertices.
    const Case cases[] = {
        {bit(EVA_POSITION) | bit(EVA_NORMAL) | bit(EVA_COLOR0), {0, 12, 24}, 28},
        {bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_COLOR0), {0, 12, 20}, 24},
        {bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_NORMAL) | bit(EVA_COLOR0), {0, 12, 20, 32}, 36},
        {bit(EVA_SKIN_WEIGHTS) | bit(EVA_SKIN_INDICES), {0, 16}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        auto s = CVertexStreams::allocate(c.mask);
        EXPECT_EQ(s->setupStreams(buffer, c.mask), c.stride);
        std::size_t k = 0;
        for (SVertexStream* it = s->getStreamsBegin(); it != s->getStreamsEnd(); ++it) {
            // The last case does not ask for a position, but allocate added that stream anyway. It
            // lies outside the mask given to setupStreams and must stay empty, without using up an
            // entry of the expected offsets.
            if (((c.mask >> it->Attribute) & 1u) == 0) {
                EXPECT_TRUE(isEmpty(*it));
                continue;
            }
            const auto& layout = detail::SVertexAttributeTypeInspection::Defaults[it->Attribute];
            EXPECT_EQ(it->Buffer, buffer);
            EXPECT_EQ(it->Offset, c.offsets[k++]);
            EXPECT_EQ(it->ValueType, layout.ValueType);
            EXPECT_EQ(it->ComponentCount, layout.ComponentCount);
            EXPECT_EQ(it->Stride, c.stride);
        }
        // Confirms that the loop met as many streams as the case lists; a missing stream would
        // otherwise pass unnoticed.
        EXPECT_EQ(k, c.offsets.size());
        EXPECT_TRUE(s->getStates() & CVertexStreams::ES_HOMOGENEOUS);
    }
}

TEST(VertexStreams, StreamsOutsideTheMaskAreClearedOrKept)
{
    auto driver = videotest::makeDriver();
    auto first = makeBuffer(*driver, 8);
    auto second = makeBuffer(*driver, 8);
    const std::uint32_t all = bit(EVA_POSITION) | bit(EVA_NORMAL) | bit(EVA_COLOR0);

    auto cleared = CVertexStreams::allocate(all);
    cleared->setupStreams(first, all);
    // With the default arguments, streams outside the mask are cleared. The normal is then alone
    // in its layout, so it starts at offset 0 and the stride is 12.
    EXPECT_EQ(cleared->setupStreams(second, bit(EVA_NORMAL)), 12);
    EXPECT_TRUE(isEmpty(*cleared->getStream(EVA_POSITION)));
    EXPECT_TRUE(isEmpty(*cleared->getStream(EVA_COLOR0)));
    EXPECT_EQ(cleared->getStream(EVA_NORMAL)->Buffer, second);
    EXPECT_EQ(cleared->getStream(EVA_NORMAL)->Offset, 0u);

    auto kept = CVertexStreams::allocate(all);
    kept->setupStreams(first, all);
    // The last argument, false, keeps streams outside the mask. Position and colour hold on to the
    // first buffer and its stride of 28, while the normal moves to the second buffer with a stride
    // of 12.
    EXPECT_EQ(kept->setupStreams(second, bit(EVA_NORMAL), true, false), 12);
    EXPECT_EQ(kept->getStream(EVA_POSITION)->Buffer, first);
    EXPECT_EQ(kept->getStream(EVA_POSITION)->Stride, 28);
    EXPECT_EQ(kept->getStream(EVA_COLOR0)->Offset, 24u);
    EXPECT_EQ(kept->getStream(EVA_NORMAL)->Stride, 12);
    // Neighbours now differ.
    EXPECT_FALSE(kept->getStates() & CVertexStreams::ES_HOMOGENEOUS);
}

TEST(VertexStreams, HomogeneityOfNeighboursAndOfAMask)
{
    auto driver = videotest::makeDriver();
    auto a = makeBuffer(*driver, 8);
    auto b = makeBuffer(*driver, 8);
    const std::uint32_t three = bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_NORMAL);
    auto s = CVertexStreams::allocate(three);
    SVertexStreamData data[3];
    data[0].Buffer = a;
    data[2].Buffer = b;

    struct Case {
        const char* name;
        boost::intrusive_ptr<IBuffer> buffers[3];
        bool notHomogeneous;
        bool neighbours;
        bool mask;
    };
    // The two answers are computed differently. The state bit compares adjacent streams, so in "A,
    // none, B" no neighbouring pair of buffers differs and the bit is set. isHomogeneous skips
    // streams without a buffer and compares the rest, so it sees A against B and says no. Forcing
    // the bit off does not change the answer of isHomogeneous, which goes by the buffers.
    const Case cases[] = {
        // A stream without a buffer separates its neighbours, but not in isHomogeneous.
        {"A, none, B", {a, nullptr, b}, false, true, false},
        {"A, A, A", {a, a, a}, false, true, true},
        {"A, B, B", {a, b, b}, false, false, false},
        {"none, A, A", {nullptr, a, a}, false, true, true},
        {"forced off", {a, a, a}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i)
            data[i].Buffer = c.buffers[i];
        // The data entries are matched to the streams by position in the set. The returned mask is
        // the full mask narrowed to the set's attributes, and a stream given no buffer still
        // counts in it.
        EXPECT_EQ(s->setupStreams(data, 0xFFFFFFFFu, c.notHomogeneous), three);
        EXPECT_EQ((s->getStates() & CVertexStreams::ES_HOMOGENEOUS) != 0, c.neighbours);
        EXPECT_EQ(s->isHomogeneous(three), c.mask);
    }
    // Over a mask that leaves out the odd stream.
    for (int i = 0; i < 3; ++i)
        data[i].Buffer = i == 1 ? b : a;
    // The buffers are now A, B, A. Leaving the texture coordinates out of the mask leaves two
    // streams that share A.
    s->setupStreams(data, 0xFFFFFFFFu, false);
    EXPECT_FALSE(s->isHomogeneous(three));
    EXPECT_TRUE(s->isHomogeneous(bit(EVA_POSITION) | bit(EVA_NORMAL)));
}

TEST(VertexStreams, StatesRecordClientCopies)
{
    auto driver = videotest::makeDriver();
    auto withCopy = makeBuffer(*driver, 8);
    // Creating the buffer from a null pointer gives it no copy in client memory, which is what
    // makes the client data bit drop further down.
    auto deviceOnly = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 8, nullptr, true);
    auto s = CVertexStreams::allocate(bit(EVA_NORMAL));
    SVertexStreamData data[2];
    data[0].Buffer = withCopy;
    data[1].Buffer = withCopy;
    s->setupStreams(data, 0xFFFFFFFFu, false);
    s->updateStates(false);
    EXPECT_EQ(s->getStates(), CVertexStreams::ES_HOMOGENEOUS | CVertexStreams::ES_CLIENT_DATA);
    // Passing true forces the homogeneous bit off although both streams share one buffer; the
    // client data bit is worked out as before.
    s->updateStates(true);
    EXPECT_EQ(s->getStates(), CVertexStreams::ES_CLIENT_DATA);

    // Both computed bits are lost here for separate reasons: the two streams use different
    // buffers, and one of those buffers has no client copy.
    data[1].Buffer = deviceOnly;
    s->setStates(CVertexStreams::ES_QUANTIZED_POSITION);
    s->setupStreams(data, 0xFFFFFFFFu, false);
    s->updateStates(false);
    // The quantisation bit is the writer's and stays.
    EXPECT_EQ(s->getStates(), CVertexStreams::ES_QUANTIZED_POSITION);
}

TEST(VertexStreams, SetStreamsTakesTheCommonAttributesWithMovedOffsets)
{
    auto driver = videotest::makeDriver();
    auto buffer = makeBuffer(*driver, 64);
    auto source = CVertexStreams::allocate(bit(EVA_NORMAL) | bit(EVA_COLOR0));
    source->setupStreams(buffer);
    auto target = CVertexStreams::allocate(bit(EVA_NORMAL) | bit(EVA_COLOR1));

    // The source has offsets 0, 12 and 24 with a stride of 28. Position and normal exist in both
    // sets, so they are taken over with 8 added, giving 8 and 20. The stride stays 28 because the
    // vertices still lie in the source's interleaved buffer.
    EXPECT_EQ(target->setStreams(*source, 0xFFFFFFFFu, 8, false), bit(EVA_POSITION) | bit(EVA_NORMAL));
    EXPECT_EQ(target->getStream(EVA_POSITION)->Offset, 8u);
    EXPECT_EQ(target->getStream(EVA_NORMAL)->Offset, 20u);
    EXPECT_EQ(target->getStream(EVA_NORMAL)->Stride, 28);
    EXPECT_EQ(target->getStream(EVA_NORMAL)->Buffer, buffer);
    EXPECT_TRUE(isEmpty(*target->getStream(EVA_COLOR1)));
    // The active mask counts streams that have a buffer, unlike getAttributeMask, which would also
    // report the empty second colour.
    EXPECT_EQ(target->getActiveAttributeMask(), bit(EVA_POSITION) | bit(EVA_NORMAL));

    auto unrelated = CVertexStreams::allocate(bit(EVA_COLOR1));
    // Each set lacks one of the two colours. Both sets do have a position, but the mask leaves it
    // out, so nothing is transferred.
    EXPECT_EQ(unrelated->setStreams(*source, bit(EVA_COLOR0) | bit(EVA_COLOR1), 0, false), 0u);
    EXPECT_EQ(unrelated->getActiveAttributeMask(), 0u);

    // The step is signed, so offsets can be moved back: 8 becomes 0 and 20 becomes 12.
    target->addOffset(-8);
    EXPECT_EQ(target->getStream(EVA_POSITION)->Offset, 0u);
    EXPECT_EQ(target->getStream(EVA_NORMAL)->Offset, 12u);
}

TEST(VertexStreams, GetStreamSearchesFromTheHint)
{
    // The streams are position, texture set 0, normal and colour, at indices 0 to 3. The searches
    // below rely on these indices.
    auto s = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL) | bit(EVA_COLOR0));
    EXPECT_EQ(s->getStream(EVA_NORMAL), s->getStreamsBegin() + 2);
    EXPECT_EQ(s->getStream(EVA_NORMAL, 2), s->getStreamsBegin() + 2);
    // Already past it.
    EXPECT_EQ(s->getStream(EVA_NORMAL, 3), s->getStreamsEnd());
    // A failed search returns the end pointer and not null, so callers must compare with
    // getStreamsEnd() before using the result.
    EXPECT_EQ(s->getStream(EVA_COLOR1), s->getStreamsEnd());
    // The third argument is an exclusive end index. The colour is at index 3, so a search that
    // stops before 3 does not find it.
    EXPECT_EQ(s->getStream(EVA_COLOR0, 0, 3), s->getStreamsEnd());
}

TEST(VertexStreams, CopyStreamsCopiesMatchingLayoutsOnly)
{
    auto driver = videotest::makeDriver();
    // Source: positions as Float x 3 and colours, interleaved, 3 vertices.
    auto sourceBuffer = makeBuffer(*driver, 3 * 16);
    auto source = CVertexStreams::allocate(bit(EVA_COLOR0));
    ASSERT_EQ(source->setupStreams(sourceBuffer), 16);
    {
        // The mappings live in their own block so that their destructors unmap the buffer before
        // its map state is checked. Two mappings of the same buffer are open at once, one for each
        // stream.
        SVertexStream::SMapBuffer<core::vector3d<float>> pos(*source->getStream(EVA_POSITION), EBMA_WRITE_CLIENT);
        SVertexStream::SMapBuffer<SColor> col(*source->getStream(EVA_COLOR0), EBMA_WRITE_CLIENT);
        ASSERT_NE(pos.get(), nullptr);
        ASSERT_NE(col.get(), nullptr);
        for (unsigned v = 0; v < 3; ++v) {
            pos[v] = core::vector3d<float>(float(v), float(10 * v), float(100 * v));
            col[v] = SColor(0x01020300u + v);
        }
    }
    EXPECT_EQ(sourceBuffer->getMapState(), 0);

    // Destination: separate buffers, positions after a 4-byte lead, room for 4 vertices.
    auto posBuffer = makeBuffer(*driver, 4 + 4 * 12, 0xEE);
    auto colBuffer = makeBuffer(*driver, 4 * 4, 0xEE);
    auto dest = CVertexStreams::allocate(bit(EVA_COLOR0) | bit(EVA_NORMAL));
    SVertexStreamData data[3];
    // The set's order is position, normal, colour. Entry 1 stays at its defaults, so the normal
    // has no buffer and cannot take part in the copy.
    data[0] = {posBuffer, 4, EVAVT_FLOAT, 3, 12};
    data[2] = {colBuffer, 0, EVAVT_UBYTE, 4, 4};
    dest->setupStreams(data, 0xFFFFFFFFu, false);

    // The range is half open: source vertices 1 and 2 go to destination vertices 2 and 3. The
    // returned mask names the streams that were copied, and the different strides, 16 in the
    // source and 12 or 4 here, are no hindrance.
    EXPECT_EQ(dest->copyStreams(*source, 1, 3, 2, 0xFFFFFFFFu), bit(EVA_POSITION) | bit(EVA_COLOR0));
    {
        SVertexStream::SMapBuffer<const core::vector3d<float>> pos(*dest->getStream(EVA_POSITION), EBRMA_READ);
        SVertexStream::SMapBuffer<const SColor> col(*dest->getStream(EVA_COLOR0), EBRMA_READ);
        EXPECT_EQ(pos[2], core::vector3d<float>(1, 10, 100));
        EXPECT_EQ(pos[3], core::vector3d<float>(2, 20, 200));
        EXPECT_EQ(col[2].color, 0x01020301u);
        EXPECT_EQ(col[3].color, 0x01020302u);
        // The vertex just before the written range must still hold the filler.
        EXPECT_EQ(col[1].color, 0xEEEEEEEEu);
    }

    // A Short x 3 position stream does not take Float x 3 positions.
    auto shorts = CVertexStreams::allocate(0u);
    SVertexStreamData shortData[1];
    // The component count matches but the value type does not. The stream is left out of the copy
    // and of the returned mask; no conversion takes place.
    shortData[0] = {makeBuffer(*driver, 24), 0, EVAVT_SHORT, 3, 6};
    shorts->setupStreams(shortData, 0xFFFFFFFFu, false);
    EXPECT_EQ(shorts->copyStreams(*source, 0, 3, 0, 0xFFFFFFFFu) & bit(EVA_POSITION), 0u);
    // Nor does a stream without a buffer.
    auto bare = CVertexStreams::allocate(bit(EVA_COLOR0));
    EXPECT_EQ(bare->copyStreams(*source, 0, 3, 0, 0xFFFFFFFFu), 0u);
}

TEST(VertexStreams, CopyingStaysInsideBothBuffers)
{
    videotest::LogLines log;
    auto driver = videotest::makeDriver();
    // Source holds 3 floats; the copy asks for 10 vertices from it.
    auto sourceBuffer = makeBuffer(*driver, 12, 0x11);
    SVertexStream source;
    source.Buffer = sourceBuffer;
    source.ValueType = EVAVT_FLOAT;
    source.ComponentCount = 1;
    source.Stride = 4;
    auto destBuffer = makeBuffer(*driver, 8, 0xEE);
    // Copying the source stream gives both sides the same layout, so the buffer limits alone
    // decide how much is copied.
    SVertexStream dest = source;
    dest.Buffer = destBuffer;

    struct Case {
        const char* name;
        std::uint32_t first, last, destFirst;
        std::uint32_t sourceOffset;
        unsigned expectedCopied;
    };
    // The source has room for three vertices of 4 bytes and the destination for two. A request for
    // ten is cut to two by the tighter limit. Starting at destination vertex 5 means byte 20 of 8,
    // and offset 40 lies beyond the 12 source bytes, so both of those copy nothing.
    const Case cases[] = {
        {"source shorter than asked", 0, 10, 0, 0, 2},  // the destination holds 2
        {"destination start past its end", 0, 3, 5, 0, 0},
        {"offset past the source", 0, 2, 0, 40, 0},
        {"within both", 1, 3, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The destination is refilled before each case, so bytes from an earlier copy cannot be
        // counted again.
        std::memset(destBuffer->getData(), 0xEE, 8);
        source.Offset = c.sourceOffset;
        dest.copyStream(source, c.first, c.last, c.destFirst);
        const auto* bytes = static_cast<const unsigned char*>(destBuffer->getData());
        unsigned copied = 0;
        for (unsigned v = 0; v < 2; ++v)
            copied += bytes[4 * v] == 0x11 ? 1 : 0;
        EXPECT_EQ(copied, c.expectedCopied);
        // Both buffers must end up unmapped, also in the cases where nothing was copied.
        EXPECT_EQ(sourceBuffer->getMapState(), 0);
        EXPECT_EQ(destBuffer->getMapState(), 0);
    }
    EXPECT_FALSE(log.lines().empty());

    // A destination without stride keeps only the last vertex written, however many are asked.
    auto counting = makeBuffer(*driver, 4 * 4);
    // The first bytes of the four vertices become 1, 2, 3 and 4, so byte 0 of the destination
    // tells which vertex was written last. The huge range is cut to the four vertices in the
    // buffer, and the last of them leaves a 4.
    for (unsigned char v = 0; v < 16; v += 4)
        static_cast<unsigned char*>(counting->getData())[v] = static_cast<unsigned char>(v / 4 + 1);
    source.Buffer = counting;
    source.Offset = 0;
    dest.Stride = 0;
    std::memset(destBuffer->getData(), 0, 8);
    dest.copyStream(source, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(static_cast<unsigned char*>(destBuffer->getData())[0], 4);
}

TEST(VertexStreams, BoundingBoxOfARangeDequantisedWhenQuantised)
{
    auto driver = videotest::makeDriver();
    auto buffer = makeBuffer(*driver, 4 * 6);
    auto s = CVertexStreams::allocate(0u);
    SVertexStreamData data[1];
    data[0] = {buffer, 0, EVAVT_SHORT, 3, 6};
    s->setupStreams(data, 0xFFFFFFFFu, false);
    // The first and last vertices are outliers. If the range 1 to 3 were read with a wrong start
    // or an inclusive end, 100 or -50 would appear in the box.
    const std::int16_t positions[4][3] = {{100, 100, 100}, {-2, 4, 0}, {3, -1, 8}, {-50, -50, -50}};
    std::memcpy(buffer->getData(), positions, sizeof positions);

    core::aabbox3d<float> box;
    s->computeBoundingBox(1, 3, box);
    EXPECT_EQ(box, core::aabbox3d<float>(-2, -1, 0, 3, 4, 8));

    // Record 0 belongs to the position. Each corner becomes value times scale plus offset: x goes
    // from -2 and 3 to 9 and 11.5, y from -1 and 4 to -2 and 8, and z from 0 and 8 to -1 and 7.
    s->getRecords()[0] = {core::vector3d<float>(0.5f, 2, 1), core::vector3d<float>(10, 0, -1)};
    // The bit is joined to the current states so that those already worked out are kept. It marks
    // the positions as needing the record.
    s->setStates(static_cast<std::uint16_t>(s->getStates() | CVertexStreams::ES_QUANTIZED_POSITION));
    s->computeBoundingBox(1, 3, box);
    EXPECT_EQ(box, core::aabbox3d<float>(9, -2, -1, 11.5f, 8, 7));
    EXPECT_EQ(buffer->getMapState(), 0);
}

TEST(VertexStreams, BoundingBoxKeepsToTheBuffer)
{
    videotest::LogLines log;
    auto driver = videotest::makeDriver();
    auto buffer = makeBuffer(*driver, 2 * 12);
    const float positions[2][3] = {{1, 2, 3}, {-1, 0, 5}};
    std::memcpy(buffer->getData(), positions, sizeof positions);
    auto s = CVertexStreams::allocate(0u);
    s->setupStreams(buffer);

    core::aabbox3d<float> box;
    // A count from a file that runs past the data is cut to the vertices there.
    s->computeBoundingBox(0, 1000, box);
    EXPECT_EQ(box, core::aabbox3d<float>(-1, 0, 3, 1, 2, 5));
    EXPECT_FALSE(log.lines().empty());
    // The range starts behind both vertices, so nothing is left after cutting and the zero box is
    // written.
    s->computeBoundingBox(5, 9, box);
    EXPECT_EQ(box, core::aabbox3d<float>(0, 0, 0, 0, 0, 0));

    auto empty = CVertexStreams::allocate(0u);
    core::aabbox3d<float> untouched(1, 1, 1, 2, 2, 2);
    // A position stream without a buffer is a different case from an empty range: the caller's box
    // stays as it was.
    empty->computeBoundingBox(0, 4, untouched);
    EXPECT_EQ(untouched, core::aabbox3d<float>(1, 1, 1, 2, 2, 2));
}

TEST(VertexStreams, CloneSharesBuffersAndCopiesEverythingElse)
{
    auto driver = videotest::makeDriver();
    auto buffer = makeBuffer(*driver, 32);
    // One texture set and a colour, plus the position that is added, make three streams at offsets
    // 0, 12 and 20. Each stream holds its own reference to the buffer, hence the steps of three in
    // the counts below.
    auto s = CVertexStreams::allocate(std::uint8_t(1), bit(EVA_COLOR0));
    s->setupStreams(buffer);
    s->setVertexCount(5);
    s->getRecords()[1] = {core::vector3d<float>(2, 2, 0), core::vector3d<float>(1, 1, 0)};
    s->setStates(static_cast<std::uint16_t>(s->getStates() | CVertexStreams::ES_QUANTIZED_TEXCOORD0));
    const int before = buffer->getReferenceCount();

    auto c = s->clone();
    EXPECT_NE(c.get(), s.get());
    EXPECT_EQ(c->getAttributeMask(), s->getAttributeMask());
    EXPECT_EQ(c->getVertexCount(), 5u);
    EXPECT_EQ(c->getStates(), s->getStates());
    EXPECT_EQ(c->getRecords()[1].Scale, core::vector3d<float>(2, 2, 0));
    EXPECT_EQ(c->getStream(EVA_COLOR0)->Offset, 20u);
    EXPECT_EQ(buffer->getReferenceCount(), before + 3);

    // Each set holds its own references: both releases give them back.
    c.reset();
    EXPECT_EQ(buffer->getReferenceCount(), before);
    s.reset();
    EXPECT_EQ(buffer->getReferenceCount(), before - 3);
}

TEST(VertexStreams, TypedMappingsCheckTheirLayoutAndRemap)
{
    auto driver = videotest::makeDriver();
    auto buffer = makeBuffer(*driver, 40);
    SVertexStream stream;
    stream.Buffer = buffer;
    stream.Offset = 4;
    stream.Stride = 16;

    SVertexStream::SMapBuffer<core::vector3d<float>> map(stream, EBMA_WRITE_CLIENT);
    ASSERT_EQ(static_cast<void*>(map.get()), static_cast<unsigned char*>(buffer->getData()) + 4);
    // The index moves by the stream's stride and not by the size of the vector. Element 1 starts
    // at byte 4 + 16 = 20 and its z lies at byte 28.
    map[1] = core::vector3d<float>(7, 8, 9);
    float z;
    std::memcpy(&z, static_cast<unsigned char*>(buffer->getData()) + 4 + 16 + 8, sizeof z);
    EXPECT_EQ(z, 9.0f);
    // Mapping again ends the first mapping: one level stays open.
    map.map(stream, EBMA_WRITE_CLIENT);
    EXPECT_EQ(buffer->getMapCount(), 1u);
    map.unmap();
    EXPECT_EQ(buffer->getMapState(), 0);

    struct Refused {
        const char* name;
        std::uint32_t offset;
        std::uint16_t stride;
    };
    // A mapping of floats needs an offset and a stride that are multiples of four, so 5 and 13 are
    // refused, as is offset 44 in a buffer of 40 bytes.
    for (const Refused& r : {Refused{"odd offset", 5, 16}, Refused{"odd stride", 4, 13}, Refused{"offset past end", 44, 16}}) {
        SCOPED_TRACE(r.name);
        stream.Offset = r.offset;
        stream.Stride = r.stride;
        SVertexStream::SMapBuffer<const core::vector3d<float>> read(stream, EBRMA_READ);
        // A refused mapping reports itself through a null pointer. The map state is checked while
        // the object is still alive, so it must not have left the buffer mapped.
        EXPECT_EQ(read.get(), nullptr);
        EXPECT_EQ(buffer->getMapState(), 0);
    }
}

TEST(VertexStreams, EnumerationTables)
{
    EXPECT_STREQ(core::getString(EVA_POSITION), "Position");
    EXPECT_STREQ(core::getString(EVA_TEXCOORD15), "TexCoord15");
    EXPECT_STREQ(core::getString(EVA_NORMAL), "Normal");
    EXPECT_STREQ(core::getString(EVA_BINORMAL3), "Binormal3");
    EXPECT_STREQ(core::getString(EVA_SKIN_INDICES), "SkinIndices");
    // The entry after the last attribute name is null, so a walk over the table can stop there.
    EXPECT_EQ(core::getStrings<E_VERTEX_ATTRIBUTE>()[30], nullptr);
    EXPECT_STREQ(core::getString(EVAVT_USHORT), "Unsigned Short");
    EXPECT_STREQ(core::getString(EVAVT_FLOAT), "Float");
    EXPECT_STREQ(core::getString(EVAVT_NONE), "unknown");

    // Sizes in bytes, indexed by the number of the value type. The type for "none" is outside this
    // list and has size 0.
    const unsigned sizes[] = {1, 1, 2, 2, 4, 4, 4};
    for (unsigned t = 0; t < 7; ++t)
        EXPECT_EQ(getValueTypeSize(static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(t)), sizes[t]);
    EXPECT_EQ(getValueTypeSize(EVAVT_NONE), 0u);

    using detail::SVertexAttributeTypeInspection;
    // A sample of the default layouts from which setupStreams builds its interleaved offsets; four
    // floats of skin weights, for example, account for the 16 bytes before the skin indices.
    EXPECT_EQ(SVertexAttributeTypeInspection::Defaults[EVA_TEXCOORD9].ComponentCount, 2);
    EXPECT_EQ(SVertexAttributeTypeInspection::Defaults[EVA_COLOR1].ValueType, EVAVT_UBYTE);
    EXPECT_EQ(SVertexAttributeTypeInspection::Defaults[EVA_TANGENT2].ComponentCount, 3);
    EXPECT_EQ(SVertexAttributeTypeInspection::Defaults[EVA_SKIN_WEIGHTS].ComponentCount, 4);
    EXPECT_EQ(SVertexAttributeTypeInspection::Defaults[EVA_SKIN_WEIGHTS].ValueType, EVAVT_FLOAT);
    EXPECT_EQ(SVertexAttributeTypeInspection::Defaults[EVA_SKIN_INDICES].ValueType, EVAVT_UBYTE);
}

} // namespace
