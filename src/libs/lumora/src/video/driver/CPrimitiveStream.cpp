/*
 * Converts between index and primitive counts and rewrites triangle and quad primitives as plain
 * lists of 16-bit triangles. The stream's unpackTriangles() limits the primitive count by the
 * caller's capacity and by what the index buffer holds, then calls one of two free functions, for
 * indexed or for sequential vertices. Both feed a shared template that works out the corners and
 * passes them to a small writer, which steps through the output. Attribute reading and writing
 * treat indexed and sequential streams differently, so the index buffer has to be set before
 * reading.
 */
#include "lumora/video/driver/CPrimitiveStream.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/IAttributes.h"

#include <algorithm>
#include <cstring>

namespace lumora::video {

const char* const* getStringsInternal(E_PRIMITIVE_TYPE*)
{
    // Names are matched to enum values by position, so the order must follow the enum, and the
    // null entry ends the list.
    static const char* const names[] = {"Points",       "Line Strip", "Line Loop",  "Lines", "Triangle Strip",
                                        "Triangle Fan", "Triangles",  "Quad Strip", "Quads", nullptr};
    return names;
}

const char* const* getStringsInternal(E_INDEX_TYPE*)
{
    static const char* const names[] = {"u8", "u16", "u32", nullptr};
    return names;
}

// Incomplete trailing primitives are dropped: 7 indices make 2 triangles as a list, 5 as a strip
// and 2 quads as a quad strip. The comparisons before each subtraction stop small counts from
// wrapping; 1 - 2 would otherwise become 4294967295.
unsigned getPrimitiveCount(E_PRIMITIVE_TYPE primitiveType, unsigned indexCount)
{
    const unsigned n = indexCount;
    switch (primitiveType) {
    case EPT_POINTS:
    // A loop has as many lines as points, since the last point joins back to the first.
    case EPT_LINE_LOOP:
        return n;
    case EPT_LINE_STRIP:
        return n > 0 ? n - 1 : 0;
    case EPT_LINES:
        return n / 2;
    case EPT_TRIANGLE_STRIP:
    case EPT_TRIANGLE_FAN:
        return n > 2 ? n - 2 : 0;
    case EPT_TRIANGLES:
        return n / 3;
    case EPT_QUAD_STRIP:
        return n > 2 ? (n - 2) / 2 : 0;
    case EPT_QUADS:
        return n / 4;
    }
    return 0;
}

unsigned getTriangleCount(E_PRIMITIVE_TYPE primitiveType, unsigned indexCount)
{
    switch (primitiveType) {
    case EPT_TRIANGLE_STRIP:
    case EPT_TRIANGLE_FAN:
    case EPT_TRIANGLES:
        return getPrimitiveCount(primitiveType, indexCount);
    case EPT_QUAD_STRIP:
    case EPT_QUADS:
        // Each quad splits into two triangles, so 8 indices of separate quads give 4.
        return 2 * getPrimitiveCount(primitiveType, indexCount);
    default:
        return 0;
    }
}

// Gives the smallest index count that yields the requested primitives: 3 quads in a strip need 8
// indices, and (8 - 2) / 2 is 3 again. Strips and fans give a non-zero count even for zero
// primitives.
unsigned getIndexCount(E_PRIMITIVE_TYPE primitiveType, unsigned primitiveCount)
{
    const unsigned m = primitiveCount;
    switch (primitiveType) {
    case EPT_POINTS:
    case EPT_LINE_LOOP:
        return m;
    case EPT_LINE_STRIP:
        return m + 1;
    case EPT_LINES:
        return 2 * m;
    case EPT_TRIANGLE_STRIP:
    case EPT_TRIANGLE_FAN:
        return m + 2;
    case EPT_TRIANGLES:
        return 3 * m;
    case EPT_QUAD_STRIP:
        return 2 * (m + 1);
    case EPT_QUADS:
        return 4 * m;
    }
    return 0;
}

namespace {

// The output may sit at any byte stride, so triangles are stored bytewise.
struct STriangleWriter {
    unsigned char* out;
    unsigned stride;
    // Added to each corner before the sum is narrowed to 16 bits, so index plus base must not
    // exceed 65535.
    std::uint32_t base;

    void put(std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        const std::uint16_t t[3] = {static_cast<std::uint16_t>(a + base), static_cast<std::uint16_t>(b + base),
                                    static_cast<std::uint16_t>(c + base)};
        std::memcpy(out, t, sizeof t);
        // After the last triangle this points one stride past it, which is the end pointer the
        // unpack functions return.
        out += stride;
    }
};

// Strip rule over triangles [first, last) of any index source. Odd triangles keep the winding;
// indexed data writes them as (i + 1, i, i + 2), vertex runs as (i, i + 2, i + 1).
template <class Index>
void unpackStrip(STriangleWriter& w, std::uint64_t first, std::uint64_t last, const Index& idx, bool indexed)
{
    // Triangles 0 and 1 of a strip come out as (0, 1, 2) and (2, 1, 3) when indexed, or (0, 1, 2)
    // and (1, 3, 2) for a vertex run. The odd ones differ just in which corner comes first.
    for (std::uint64_t i = first; i < last; ++i) {
        if ((i & 1u) == 0)
            w.put(idx(i), idx(i + 1), idx(i + 2));
        else if (indexed)
            w.put(idx(i + 1), idx(i), idx(i + 2));
        else
            w.put(idx(i), idx(i + 2), idx(i + 1));
    }
}

// indexed: idx reads an index array (quads are handled); otherwise idx is the vertex sequence.
template <class Index>
void unpackRun(STriangleWriter& w, E_PRIMITIVE_TYPE type, std::uint64_t first, std::uint64_t last, const Index& idx,
               bool indexed)
{
    const bool quads = indexed;
    switch (type) {
    case EPT_TRIANGLE_STRIP:
        unpackStrip(w, first, last, idx, indexed);
        break;
    case EPT_QUAD_STRIP:
        // Quad k covers strip triangles 2k and 2k + 1, so the range is doubled: quad 1 alone
        // becomes triangles 2 and 3.
        unpackStrip(w, first * 2, last * 2, idx, indexed);
        break;
    case EPT_TRIANGLE_FAN:
        // The hub is entry 0 of the whole fan, even when the range starts later.
        for (std::uint64_t t = first; t < last; ++t)
            w.put(idx(0), idx(t + 1), idx(t + 2));
        break;
    case EPT_TRIANGLES:
        for (std::uint64_t t = first; t < last; ++t)
            w.put(idx(3 * t), idx(3 * t + 1), idx(3 * t + 2));
        break;
    case EPT_QUADS:
        if (!quads)
            break;
        // Reverse winding of the strip rule: (b, a, c) then (c, a, d).
        for (std::uint64_t q = first; q < last; ++q) {
            // For quad 1 this reads entries 4 to 7, and with indices equal to their positions it
            // writes (5, 4, 6) and (6, 4, 7).
            const std::uint32_t a = idx(4 * q), b = idx(4 * q + 1), c = idx(4 * q + 2), d = idx(4 * q + 3);
            w.put(b, a, c);
            w.put(c, a, d);
        }
        break;
    default:
        break;
    }
}

template <class T>
struct SIndexArray {
    const unsigned char* data;
    std::uint32_t operator()(std::uint64_t i) const
    {
        // Offsets from files may leave the array unaligned.
        T v;
        std::memcpy(&v, data + i * sizeof(T), sizeof(T));
        return static_cast<std::uint32_t>(v);
    }
};

struct SSequence {
    std::uint32_t operator()(std::uint64_t i) const { return static_cast<std::uint32_t>(i); }
};

unsigned indexSize(E_INDEX_TYPE type)
{
    switch (type) {
    case EIT_8BIT:
        return 1;
    case EIT_16BIT:
        return 2;
    case EIT_32BIT:
        return 4;
    }
    // An unknown type gives 0, which the caller must test before dividing by it.
    return 0;
}

} // namespace

// The range [first, last) counts primitives, not indices. The output needs one stride per
// triangle, thus two per quad, and nothing here checks that room.
void* unpackTriangles(E_PRIMITIVE_TYPE primitiveType, unsigned first, unsigned last, void* out, unsigned strideBytes,
                      unsigned baseVertex)
{
    STriangleWriter w{static_cast<unsigned char*>(out), strideBytes, baseVertex};
    unpackRun(w, primitiveType, first, last, SSequence{}, false);
    return w.out;
}

void* unpackTriangles(E_PRIMITIVE_TYPE primitiveType, unsigned first, unsigned last, E_INDEX_TYPE indexType,
                      const void* indices, void* out, unsigned strideBytes, unsigned baseVertex)
{
    const auto* data = static_cast<const unsigned char*>(indices);
    // Here input and output have the same layout, three tightly packed 16-bit indices per
    // triangle, so one block copy does the work: 2 triangles take 12 bytes.
    if (primitiveType == EPT_TRIANGLES && indexType == EIT_16BIT && strideBytes == 6 && baseVertex == 0) {
        // Unlike the loops, which simply don't run on an empty or reversed range, the subtraction
        // below would wrap.
        if (last <= first)
            return out;
        const std::size_t bytes = std::size_t(last - first) * 6;
        std::memcpy(out, data + std::size_t(first) * 6, bytes);
        return static_cast<unsigned char*>(out) + bytes;
    }
    STriangleWriter w{static_cast<unsigned char*>(out), strideBytes, baseVertex};
    switch (indexType) {
    case EIT_8BIT:
        unpackRun(w, primitiveType, first, last, SIndexArray<std::uint8_t>{data}, true);
        break;
    case EIT_16BIT:
        unpackRun(w, primitiveType, first, last, SIndexArray<std::uint16_t>{data}, true);
        break;
    case EIT_32BIT:
        unpackRun(w, primitiveType, first, last, SIndexArray<std::uint32_t>{data}, true);
        break;
    }
    return w.out;
}

void* CPrimitiveStream::unpackTriangles(unsigned capacity, void* out, unsigned strideBytes) const
{
    // Relies on the triangle and quad types being contiguous in the enum. It also turns away the
    // value an unknown name is read as.
    if (PrimitiveType < EPT_TRIANGLE_STRIP || PrimitiveType > EPT_QUADS)
        return out;
    unsigned count = video::getPrimitiveCount(PrimitiveType, IndexCount);
    const bool twoPerPrimitive = PrimitiveType == EPT_QUAD_STRIP || PrimitiveType == EPT_QUADS;
    // Capacity is counted in output indices, and a primitive is written whole or not at all: room
    // for 10 holds 3 triangles but just 1 quad.
    count = std::min(count, capacity / (twoPerPrimitive ? 6u : 3u));

    if (!IndexBuffer)
        return video::unpackTriangles(PrimitiveType, 0, count, out, strideBytes, 0);

    const unsigned size = indexSize(IndexType);
    if (size == 0)
        return out;
    const IBuffer& buffer = *IndexBuffer;
    const auto* mapped = static_cast<const unsigned char*>(buffer.map(EBRMA_READ_CLIENT));
    if (mapped == nullptr)
        return out;
    // Counts and offsets may come from files: never read past the buffer.
    const std::uint64_t bufferSize = buffer.getSize();
    // Offset is in bytes and is compared first, because the subtraction would wrap if it lay past
    // the end. A 100-byte buffer with Offset 20 and 16-bit indices leaves 40 indices, enough for
    // 13 listed triangles.
    const std::uint64_t available = Offset <= bufferSize ? (bufferSize - Offset) / size : 0;
    const auto availableIndices = static_cast<unsigned>(std::min<std::uint64_t>(available, 0xFFFFFFFFu));
    count = std::min(count, video::getPrimitiveCount(PrimitiveType, availableIndices));
    // With nothing to read the offset is not applied, since it may point outside the mapping.
    const unsigned char* first = count != 0 ? mapped + Offset : mapped;
    void* end = video::unpackTriangles(PrimitiveType, 0, count, IndexType, first, out, strideBytes, 0);
    buffer.unmap();
    return end;
}

void CPrimitiveStream::serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions*) const
{
    attributes->addEnum("PrimitiveType", PrimitiveType, core::getStrings<E_PRIMITIVE_TYPE>(), false);
    // Derived from the index count and written for information; deserializeAttributes() does not
    // read it back.
    const int primitiveCount = static_cast<int>(getPrimitiveCount());
    if (IndexBuffer) {
        attributes->addEnum("IndexType", IndexType, core::getStrings<E_INDEX_TYPE>(), false);
        attributes->addInt("Offset", static_cast<int>(Offset), false);
        attributes->addInt("IndexCount", static_cast<int>(IndexCount), false);
        attributes->addInt("PrimitiveCount", primitiveCount, true);
        attributes->addInt("VertexStart", static_cast<int>(VertexStart), false);
        attributes->addInt("VertexEnd", static_cast<int>(VertexEnd), false);
    } else {
        attributes->addInt("VertexStart", static_cast<int>(VertexStart), false);
        attributes->addInt("IndexCount", static_cast<int>(IndexCount), false);
        attributes->addInt("PrimitiveCount", primitiveCount, true);
    }
}

void CPrimitiveStream::deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions*)
{
    // An unknown name gives the value 0xFFFF, which draws nothing.
    PrimitiveType =
        static_cast<E_PRIMITIVE_TYPE>(attributes->getEnum("PrimitiveType", core::getStrings<E_PRIMITIVE_TYPE>()));
    IndexCount = static_cast<std::uint32_t>(attributes->getInt("IndexCount"));
    VertexStart = static_cast<std::uint32_t>(attributes->getInt("VertexStart"));
    // The remaining fields matter to indexed streams alone, and each keeps its value when its
    // attribute is absent.
    if (!IndexBuffer)
        return;
    int at = attributes->findAttribute("IndexType");
    if (at >= 0)
        IndexType = static_cast<E_INDEX_TYPE>(attributes->getEnum(at, core::getStrings<E_INDEX_TYPE>()));
    at = attributes->findAttribute("Offset");
    if (at >= 0)
        Offset = static_cast<std::uint32_t>(attributes->getInt(at));
    at = attributes->findAttribute("VertexEnd");
    if (at >= 0)
        VertexEnd = static_cast<std::uint32_t>(attributes->getInt(at));
}

} // namespace lumora::video
