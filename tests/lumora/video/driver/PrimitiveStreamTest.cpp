// Primitive streams: counting rules, unpacking of every triangle-based primitive into 16-bit
// triangle lists, the whole-stream unpack with its limits, scoped index mappings and the
// attribute form.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/memory/Memory.h"
#include "lumora/video/driver/CPrimitiveStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

using Tri = std::array<unsigned, 3>;

// Reads the output as tightly packed triples, which fits a stride of 6 only. The caller must make
// sure that out holds at least 3 * count values, as nothing is checked here.
std::vector<Tri> triangles(const std::vector<std::uint16_t>& out, std::size_t count)
{
    std::vector<Tri> t;
    for (std::size_t i = 0; i < count; ++i)
        t.push_back({out[3 * i], out[3 * i + 1], out[3 * i + 2]});
    return t;
}

// Lays the values out lowest byte first, in the width of the index type. 0x12345 becomes 45 23 01
// 00 for 32 bits and just 45 23 for 16 bits, since higher bytes are dropped.
std::vector<std::uint8_t> indexBytes(E_INDEX_TYPE type, const std::vector<std::uint32_t>& values)
{
    // Any type other than the 8-bit and 16-bit ones gets four bytes per index.
    const std::size_t size = type == EIT_8BIT ? 1 : type == EIT_16BIT ? 2 : 4;
    std::vector<std::uint8_t> bytes(values.size() * size);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t b = 0; b < size; ++b)
            bytes[i * size + b] = static_cast<std::uint8_t>(values[i] >> (8 * b));
    return bytes;
}

boost::intrusive_ptr<IBuffer> indexBuffer(IVideoDriver& driver, const std::vector<std::uint8_t>& bytes)
{
    // Callers pass temporary vectors, so the bytes are copied into storage that outlives the call.
    // The array is not freed here: it is handed to the buffer together with the final true.
    auto* array = new (memory::EMH_DEFAULT) unsigned char[bytes.size()];
    std::memcpy(array, bytes.data(), bytes.size());
    return driver.createBuffer(EBT_INDEX, EBU_STATIC, static_cast<unsigned>(bytes.size()), array, true);
}

TEST(PrimitiveStream, CountingRules)
{
    // n is a number of vertices or indices. The counts are unsigned, so rules that subtract, such
    // as n - 2 for a strip, must stop at 0 for short input instead of wrapping round.
    struct Case {
        E_PRIMITIVE_TYPE type;
        unsigned n;
        unsigned primitives;
        unsigned triangles;
    };
    // Left-over vertices are dropped: 8 in a triangle list give 8 / 3 = 2, and 7 in a quad strip
    // give (7 - 2) / 2 = 2 quads, the same as 6. Each quad counts as two triangles. The last row
    // is a value outside the enumeration, which must count as nothing.
    const Case cases[] = {
        {EPT_POINTS, 5, 5, 0},           {EPT_LINE_STRIP, 0, 0, 0},      {EPT_LINE_STRIP, 4, 3, 0},
        {EPT_LINE_LOOP, 4, 4, 0},        {EPT_LINES, 5, 2, 0},           {EPT_TRIANGLE_STRIP, 1, 0, 0},
        {EPT_TRIANGLE_STRIP, 5, 3, 3},   {EPT_TRIANGLE_FAN, 2, 0, 0},    {EPT_TRIANGLE_FAN, 4, 2, 2},
        {EPT_TRIANGLES, 8, 2, 2},        {EPT_QUAD_STRIP, 1, 0, 0},      {EPT_QUAD_STRIP, 3, 0, 0},
        {EPT_QUAD_STRIP, 6, 2, 4},       {EPT_QUAD_STRIP, 7, 2, 4},      {EPT_QUADS, 10, 2, 4},
        {static_cast<E_PRIMITIVE_TYPE>(9), 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " n=" + std::to_string(c.n));
        EXPECT_EQ(getPrimitiveCount(c.type, c.n), c.primitives);
        EXPECT_EQ(getTriangleCount(c.type, c.n), c.triangles);
    }

    struct IndexCase {
        E_PRIMITIVE_TYPE type;
        unsigned m;
        unsigned indices;
    };
    // The opposite direction, from m primitives to the indices they need. Strips and fans pay for
    // their start once: 3 triangles take 3 + 2 = 5, and 2 strip quads take 2 * 2 + 2 = 6. An
    // unknown type needs none.
    const IndexCase indexCases[] = {
        {EPT_POINTS, 3, 3},         {EPT_LINE_STRIP, 3, 4},    {EPT_LINE_LOOP, 3, 3},
        {EPT_LINES, 3, 6},          {EPT_TRIANGLE_STRIP, 3, 5}, {EPT_TRIANGLE_FAN, 3, 5},
        {EPT_TRIANGLES, 3, 9},      {EPT_QUAD_STRIP, 2, 6},     {EPT_QUADS, 3, 12},
        {static_cast<E_PRIMITIVE_TYPE>(200), 3, 0},
    };
    for (const IndexCase& c : indexCases)
        EXPECT_EQ(getIndexCount(c.type, c.m), c.indices) << c.type;
}

TEST(PrimitiveStream, NonIndexedRunsUnpackToTriangleLists)
{
    // first and last form a half-open range of primitives, not of vertices, and base is added to
    // each index written.
    struct Case {
        const char* name;
        E_PRIMITIVE_TYPE type;
        unsigned first, last, base;
        std::vector<Tri> expected;
    };
    // Odd strip triangles swap their last two corners to keep the winding, so triangle 1 is (1, 3,
    // 2). The parity follows the position in the strip, not in the range: starting at triangle 1
    // with base 10 still gives (11, 13, 12). For quad strips, quad range 1 to 2 becomes triangle
    // range 2 to 4. In the wrapping row, 65535 + 1 is stored as 0.
    const Case cases[] = {
        {"strip of five vertices", EPT_TRIANGLE_STRIP, 0, 3, 0, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
        {"strip from an odd triangle", EPT_TRIANGLE_STRIP, 1, 3, 10, {{11, 13, 12}, {12, 13, 14}}},
        {"quad strip doubles its range", EPT_QUAD_STRIP, 1, 2, 0, {{2, 3, 4}, {3, 5, 4}}},
        {"fan", EPT_TRIANGLE_FAN, 0, 2, 10, {{10, 11, 12}, {10, 12, 13}}},
        {"list", EPT_TRIANGLES, 1, 3, 3, {{6, 7, 8}, {9, 10, 11}}},
        {"list wraps to 16 bits", EPT_TRIANGLES, 0, 1, 65535, {{65535, 0, 1}}},
        {"quads are not handled", EPT_QUADS, 0, 2, 0, {}},
        {"lines write nothing", EPT_LINES, 0, 4, 0, {}},
        {"empty range", EPT_TRIANGLES, 3, 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler value marks slots that were not written; the last check of the loop uses it
        // to catch a write past the final triangle.
        std::vector<std::uint16_t> out(64, 0xEEEE);
        void* end = unpackTriangles(c.type, c.first, c.last, out.data(), 6, c.base);
        // The returned pointer stands just behind the last triangle written, so a caller can
        // append the next run there. When nothing is written it equals the start.
        EXPECT_EQ(static_cast<std::uint16_t*>(end) - out.data(), static_cast<std::ptrdiff_t>(3 * c.expected.size()));
        EXPECT_EQ(triangles(out, c.expected.size()), c.expected);
        EXPECT_EQ(out[3 * c.expected.size()], 0xEEEE);
    }
}

TEST(PrimitiveStream, IndexedRunsUnpackForEveryIndexWidth)
{
    struct Case {
        const char* name;
        E_PRIMITIVE_TYPE type;
        std::vector<std::uint32_t> indices;
        unsigned first, last, base;
        std::vector<Tri> expected;
    };
    // Odd strip triangles swap their first two corners here, unlike the non-indexed form: indices
    // 6, 7, 8 become (7, 6, 8). That is the same winding as (6, 8, 7), only started from another
    // corner, so code comparing the two forms must allow for the rotation. A fan range starting at
    // 2 still takes its centre from index 0, followed by indices 3 and 4.
    const Case cases[] = {
        {"strip", EPT_TRIANGLE_STRIP, {5, 6, 7, 8, 9}, 0, 3, 0, {{5, 6, 7}, {7, 6, 8}, {7, 8, 9}}},
        {"fan of four indices", EPT_TRIANGLE_FAN, {7, 8, 9, 10}, 0, 2, 0, {{7, 8, 9}, {7, 9, 10}}},
        {"fan keeps its centre from a later start", EPT_TRIANGLE_FAN, {7, 8, 9, 10, 11}, 2, 3, 0, {{7, 10, 11}}},
        {"list", EPT_TRIANGLES, {1, 2, 3, 4, 5, 6}, 1, 2, 0, {{4, 5, 6}}},
        {"quad turns to (b, a, c), (c, a, d)", EPT_QUADS, {0, 1, 2, 3}, 0, 1, 0, {{1, 0, 2}, {2, 0, 3}}},
        {"quad strip", EPT_QUAD_STRIP, {0, 1, 2, 3, 4, 5}, 0, 2, 0, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}},
        {"base vertex wraps", EPT_TRIANGLES, {1, 2, 3}, 0, 1, 65535, {{0, 1, 2}}},
        {"points write nothing", EPT_POINTS, {1, 2, 3}, 0, 3, 0, {}},
    };
    // The same table runs for each width, so its index values have to fit into 8 bits. Larger
    // values belong in the test of wide indices below.
    for (E_INDEX_TYPE type : {EIT_8BIT, EIT_16BIT, EIT_32BIT}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + core::getString(type));
            const auto bytes = indexBytes(type, c.indices);
            // A stride of 8 leaves two untouched bytes after every triangle.
            for (unsigned stride : {6u, 8u}) {
                std::vector<std::uint16_t> out(64, 0xEEEE);
                void* end = unpackTriangles(c.type, c.first, c.last, type, bytes.data(), out.data(), stride, c.base);
                // The stride is in bytes, and the end pointer moves by a full stride per triangle,
                // including the gap after the last one.
                EXPECT_EQ(static_cast<unsigned char*>(end) - reinterpret_cast<unsigned char*>(out.data()),
                          static_cast<std::ptrdiff_t>(stride * c.expected.size()));
                for (std::size_t t = 0; t < c.expected.size(); ++t) {
                    // Turns the byte stride into 16-bit steps: with a stride of 8, triangle 1
                    // starts at element 1 * 8 / 2 = 4.
                    const std::uint16_t* tri = out.data() + t * stride / 2;
                    EXPECT_EQ((Tri{tri[0], tri[1], tri[2]}), c.expected[t]) << "stride " << stride << " triangle " << t;
                    if (stride == 8) {
                        // The gap must keep its filler, so callers may store data of their own
                        // between triangles.
                        EXPECT_EQ(tri[3], 0xEEEE);
                    }
                }
            }
        }
    }
}

TEST(PrimitiveStream, WideIndicesGiveTheirLowHalfAndUnknownWidthsNothing)
{
    // Each value has bits above the lower 16: 0x12345 leaves 0x2345, 0x10001 leaves 1 and
    // 0xFFFF0002 leaves 2. They are cut, not clamped or refused.
    const auto bytes = indexBytes(EIT_32BIT, {0x12345, 0x10001, 0xFFFF0002});
    std::vector<std::uint16_t> out(3);
    unpackTriangles(EPT_TRIANGLES, 0, 1, EIT_32BIT, bytes.data(), out.data(), 6, 0);
    EXPECT_EQ(triangles(out, 1), (std::vector<Tri>{{0x2345, 1, 2}}));

    std::vector<std::uint16_t> untouched(3, 0xEEEE);
    // 3 is the first value behind the known index types. The unpacker must return the start
    // pointer and leave the output alone, since it cannot tell how wide an index is.
    void* end = unpackTriangles(EPT_TRIANGLES, 0, 1, static_cast<E_INDEX_TYPE>(3), bytes.data(), untouched.data(), 6, 0);
    EXPECT_EQ(end, untouched.data());
    EXPECT_EQ(untouched[0], 0xEEEE);
}

TEST(PrimitiveStream, WholeStreamUnpackKeepsToTheCapacity)
{
    auto driver = videotest::makeDriver();
    std::vector<std::uint32_t> values(300);
    for (unsigned i = 0; i < values.size(); ++i)
        values[i] = i;
    // The arguments are buffer, byte offset, index count, vertex start, vertex end, index type and
    // primitive type. This stream holds 100 triangles, far more than the output has room for.
    CPrimitiveStream list(indexBuffer(*driver, indexBytes(EIT_16BIT, values)), 0, 300, 0, 300, EIT_16BIT, EPT_TRIANGLES);
    std::vector<std::uint16_t> out(32, 0xEEEE);
    // The capacity counts output indices, not triangles or bytes: 9 allows three triangles.
    void* end = list.unpackTriangles(9, out.data(), 6);
    EXPECT_EQ(static_cast<std::uint16_t*>(end) - out.data(), 9);
    // Each index equals its position in the buffer, so the ninth value must be 8. The slot behind
    // it must still hold the filler.
    EXPECT_EQ(out[8], 8);
    EXPECT_EQ(out[9], 0xEEEE);
    // The mapping is over.
    EXPECT_EQ(list.IndexBuffer->getMapState(), 0);

    // Quads take six indices each: capacity 11 gives one quad.
    CPrimitiveStream quads(nullptr, 0, 8, 0, 8, EIT_16BIT, EPT_QUAD_STRIP);
    // Clears away the triangles of the first unpack, so that old values cannot pass for new ones.
    std::fill(out.begin(), out.end(), 0xEEEE);
    end = quads.unpackTriangles(11, out.data(), 6);
    // Eight vertices would make three quads, but 11 / 6 = 1, so one quad is written as two
    // triangles. The five spare places stay unused, because a quad is not split to fill them. With
    // no index buffer, the indices are generated.
    EXPECT_EQ(triangles(out, 2), (std::vector<Tri>{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_EQ(static_cast<std::uint16_t*>(end) - out.data(), 6);
}

TEST(PrimitiveStream, WholeStreamUnpackIgnoresTheVertexStartAndSkipsNonTriangles)
{
    // The vertex range starts at 20, yet the triangles count from 0. The result is relative to the
    // start of the range, and a caller who needs absolute indices has to add VertexStart.
    CPrimitiveStream fan(nullptr, 0, 4, 20, 24, EIT_16BIT, EPT_TRIANGLE_FAN);
    std::vector<std::uint16_t> out(6);
    fan.unpackTriangles(100, out.data(), 6);
    EXPECT_EQ(triangles(out, 2), (std::vector<Tri>{{0, 1, 2}, {0, 2, 3}}));

    CPrimitiveStream lines(nullptr, 0, 4, 0, 4, EIT_16BIT, EPT_LINES);
    // Four indices make two lines but no triangles, so the output pointer comes back unmoved.
    EXPECT_EQ(lines.unpackTriangles(100, out.data(), 6), out.data());
}

TEST(PrimitiveStream, WholeStreamUnpackNeverReadsPastTheIndexBuffer)
{
    auto driver = videotest::makeDriver();
    // Six 16-bit indices behind a 1-byte offset: odd offsets are read bytewise.
    std::vector<std::uint8_t> bytes = {0xAA};
    const auto six = indexBytes(EIT_16BIT, {1, 2, 3, 4, 5, 6});
    bytes.insert(bytes.end(), six.begin(), six.end());
    // The buffer is 13 bytes long: one leading byte and twelve bytes of indices. The limits in the
    // table below follow from that size.
    auto buffer = indexBuffer(*driver, bytes);

    struct Case {
        const char* name;
        E_PRIMITIVE_TYPE type;
        std::uint32_t offset;
        std::uint32_t indexCount;
        std::vector<Tri> expected;
    };
    // From offset 1 there are (13 - 1) / 2 = 6 whole indices, which make two list triangles or
    // four strip triangles. The count 0xFFFFFFFF would overflow if multiplied by the index size in
    // 32 bits. Offset 14 lies past the end, where an unsigned 13 - 14 would wrap to a huge
    // remainder. From offset 9 there are just two indices, too few for a triangle.
    const Case cases[] = {
        {"count past the end is cut to what is there", EPT_TRIANGLES, 1, 3000, {{1, 2, 3}, {4, 5, 6}}},
        {"a strip is cut to the indices there", EPT_TRIANGLE_STRIP, 1, 0xFFFFFFFFu, {{1, 2, 3}, {3, 2, 4}, {3, 4, 5}, {5, 4, 6}}},
        {"offset past the end gives nothing", EPT_TRIANGLES, 14, 3, {}},
        {"offset at the end gives nothing", EPT_TRIANGLES, 13, 3, {}},
        {"a part of one triangle gives nothing", EPT_TRIANGLES, 9, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrimitiveStream s(buffer, c.offset, c.indexCount, 0, 6, EIT_16BIT, c.type);
        std::vector<std::uint16_t> out(3 * 16, 0xEEEE);
        void* end = s.unpackTriangles(static_cast<unsigned>(out.size()), out.data(), 6);
        EXPECT_EQ(triangles(out, c.expected.size()), c.expected);
        EXPECT_EQ(static_cast<std::uint16_t*>(end) - out.data(), static_cast<std::ptrdiff_t>(3 * c.expected.size()));
        // The buffer must be unmapped on each path, including those that write nothing.
        EXPECT_EQ(buffer->getMapState(), 0);
    }
}

TEST(PrimitiveStream, ScopedIndexMappingsStartAtTheOffset)
{
    auto driver = videotest::makeDriver();
    auto buffer = indexBuffer(*driver, std::vector<std::uint8_t>(12, 0));
    // Four 16-bit indices from byte 4 end exactly at byte 12, the size of the buffer.
    CPrimitiveStream s(buffer, 4, 4, 0, 4, EIT_16BIT, EPT_TRIANGLE_STRIP);
    {
        CPrimitiveStream::SMapBuffer<std::uint16_t> write(s, EBMA_WRITE_CLIENT);
        ASSERT_NE(write.get(), nullptr);
        // The typed pointer already includes the stream's offset, so element 0 is the stream's
        // first index and not the first one in the buffer.
        EXPECT_EQ(static_cast<void*>(write.get()), static_cast<unsigned char*>(buffer->getData()) + 4);
        for (unsigned i = 0; i < 4; ++i)
            write[i] = static_cast<std::uint16_t>(40 + i);
        // A second mapping is opened while the first is still alive. It must see the values just
        // written, and the buffer counts both.
        CPrimitiveStream::SMapBuffer<const std::uint16_t> read(s, EBRMA_READ);
        EXPECT_EQ(read[3], 43);
        EXPECT_EQ(buffer->getMapCount(), 2u);
    }
    // Both mappings ended with the block, each undone by its own destructor.
    EXPECT_EQ(buffer->getMapState(), 0);

    struct Refused {
        const char* name;
        std::uint32_t offset;
    };
    // Offset 3 is refused because a 16-bit pointer cannot properly start at an odd byte;
    // unpackTriangles copes with such offsets, but a typed mapping does not. Offset 14 lies past
    // the 12 bytes of the buffer.
    for (const Refused& r : {Refused{"odd offset", 3}, Refused{"offset past the end", 14}}) {
        SCOPED_TRACE(r.name);
        s.Offset = r.offset;
        CPrimitiveStream::SMapBuffer<const std::uint16_t> read(s, EBRMA_READ);
        EXPECT_EQ(read.get(), nullptr);
        // Checked while the refused mapping is still in scope, so the 0 is not the work of its
        // destructor.
        EXPECT_EQ(buffer->getMapState(), 0);
    }

    CPrimitiveStream unindexed;
    // A stream without an index buffer gives a null pointer, and the destructor must then cope
    // with having nothing to unmap. Users of the mapping have to test get() before indexing.
    CPrimitiveStream::SMapBuffer<std::uint16_t> none(unindexed, EBMA_WRITE);
    EXPECT_EQ(none.get(), nullptr);
}

// Keeps the names in stored order, so comparing against a list also checks the order in which they
// were written.
std::vector<std::string> names(io::IAttributes& a)
{
    std::vector<std::string> n;
    for (int i = 0; i < a.getAttributeCount(); ++i)
        n.push_back(a.getAttributeName(i));
    return n;
}

TEST(PrimitiveStream, AttributeFormWithAndWithoutIndexBuffer)
{
    auto driver = videotest::makeDriver();
    CPrimitiveStream plain(nullptr, 8, 6, 3, 9, EIT_16BIT, EPT_TRIANGLE_STRIP);
    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    // Without an index buffer, the offset, index type and vertex end are left out, even though the
    // stream was given values for them.
    plain.serializeAttributes(a.get(), nullptr);
    EXPECT_EQ(names(*a), (std::vector<std::string>{"PrimitiveType", "VertexStart", "IndexCount", "PrimitiveCount"}));
    EXPECT_STREQ(a->getEnum("PrimitiveType"), "Triangle Strip");
    EXPECT_EQ(a->getInt("VertexStart"), 3);
    EXPECT_EQ(a->getInt("IndexCount"), 6);
    // The primitive count is derived from type and index count: a strip of 6 gives 6 - 2 = 4.
    EXPECT_EQ(a->getInt("PrimitiveCount"), 4);

    CPrimitiveStream indexed(indexBuffer(*driver, std::vector<std::uint8_t>(64, 0)), 8, 12, 2, 30, EIT_32BIT, EPT_QUADS);
    boost::intrusive_ptr<io::CAttributes> b(new io::CAttributes());
    indexed.serializeAttributes(b.get(), nullptr);
    EXPECT_EQ(names(*b), (std::vector<std::string>{"PrimitiveType", "IndexType", "Offset", "IndexCount",
                                                   "PrimitiveCount", "VertexStart", "VertexEnd"}));
    EXPECT_STREQ(b->getEnum("IndexType"), "u32");
    // Twelve indices at four per quad make three quads.
    EXPECT_EQ(b->getInt("PrimitiveCount"), 3);

    // Every field starts out different from the stored one, so each match below must come from
    // reading. The stream needs an index buffer of its own, because the attributes do not carry
    // one and the index fields are read only when one is present.
    CPrimitiveStream back(indexBuffer(*driver, std::vector<std::uint8_t>(4, 0)), 0, 0, 0, 0, EIT_8BIT, EPT_POINTS);
    back.deserializeAttributes(b.get(), nullptr);
    EXPECT_EQ(back.PrimitiveType, EPT_QUADS);
    EXPECT_EQ(back.IndexType, EIT_32BIT);
    // The offset is taken as stored, although this stream's buffer is only 4 bytes long. Reading
    // does not compare the fields with the buffer size.
    EXPECT_EQ(back.Offset, 8u);
    EXPECT_EQ(back.IndexCount, 12u);
    EXPECT_EQ(back.VertexStart, 2u);
    EXPECT_EQ(back.VertexEnd, 30u);
}

TEST(PrimitiveStream, ReadingKeepsWhatTheAttributesLack)
{
    auto driver = videotest::makeDriver();
    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    a->addEnum("PrimitiveType", "Triangle Fan", core::getStrings<E_PRIMITIVE_TYPE>());
    a->addInt("IndexCount", 5);
    a->addInt("VertexStart", 1);
    a->addEnum("IndexType", "u8", core::getStrings<E_INDEX_TYPE>());
    a->addInt("Offset", 16);
    a->addInt("VertexEnd", 7);

    // Without an index buffer the index fields are not read.
    CPrimitiveStream plain(nullptr, 4, 0, 0, 9, EIT_16BIT, EPT_TRIANGLES);
    plain.deserializeAttributes(a.get(), nullptr);
    EXPECT_EQ(plain.PrimitiveType, EPT_TRIANGLE_FAN);
    EXPECT_EQ(plain.IndexCount, 5u);
    EXPECT_EQ(plain.VertexStart, 1u);
    // The attributes offered u8, 16 and 7 for these three fields. The old values remain, which
    // shows that the fields were skipped and not merely absent.
    EXPECT_EQ(plain.IndexType, EIT_16BIT);
    EXPECT_EQ(plain.Offset, 4u);
    EXPECT_EQ(plain.VertexEnd, 9u);

    // The reverse case: the stream has an index buffer, but the attributes lack the index fields.
    // Its current values must then stay, not fall to zero.
    boost::intrusive_ptr<io::CAttributes> partial(new io::CAttributes());
    partial->addEnum("PrimitiveType", "Lines", core::getStrings<E_PRIMITIVE_TYPE>());
    partial->addInt("IndexCount", 2);
    partial->addInt("VertexStart", 0);
    CPrimitiveStream indexed(indexBuffer(*driver, std::vector<std::uint8_t>(4, 0)), 4, 0, 0, 9, EIT_32BIT, EPT_TRIANGLES);
    indexed.deserializeAttributes(partial.get(), nullptr);
    EXPECT_EQ(indexed.PrimitiveType, EPT_LINES);
    EXPECT_EQ(indexed.IndexType, EIT_32BIT);
    EXPECT_EQ(indexed.Offset, 4u);
    EXPECT_EQ(indexed.VertexEnd, 9u);
}

TEST(PrimitiveStream, UnknownPrimitiveNameDrawsNothing)
{
    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    a->addEnum("PrimitiveType", "Hexagons", core::getStrings<E_PRIMITIVE_TYPE>());
    // Nine indices would be enough for three list triangles, so the count of 0 below is due to the
    // unknown type and not to missing indices.
    a->addInt("IndexCount", 9);
    CPrimitiveStream s;
    s.deserializeAttributes(a.get(), nullptr);
    EXPECT_EQ(s.getPrimitiveCount(), 0u);
    std::vector<std::uint16_t> out(9, 0xEEEE);
    // An unknown name must not fall back to a drawable type: the unpacker writes nothing and
    // returns its start pointer.
    EXPECT_EQ(s.unpackTriangles(9, out.data(), 6), out.data());
    EXPECT_EQ(out[0], 0xEEEE);
}

TEST(PrimitiveStream, EnumerationNames)
{
    EXPECT_STREQ(core::getString(EPT_POINTS), "Points");
    EXPECT_STREQ(core::getString(EPT_QUAD_STRIP), "Quad Strip");
    EXPECT_STREQ(core::getString(EPT_QUADS), "Quads");
    // The name list ends with a null pointer directly behind its nine names, so code walking it
    // can stop there. A new primitive type moves this position, and the value 9 used above as an
    // unknown type would then become a known one.
    EXPECT_EQ(core::getStrings<E_PRIMITIVE_TYPE>()[9], nullptr);
    EXPECT_STREQ(core::getString(EIT_8BIT), "u8");
    EXPECT_STREQ(core::getString(EIT_32BIT), "u32");
    // The index type list ends the same way, after three names.
    EXPECT_EQ(core::getStrings<E_INDEX_TYPE>()[3], nullptr);
}

} // namespace
