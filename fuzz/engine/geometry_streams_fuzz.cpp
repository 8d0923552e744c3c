// Primitive and vertex streams over arbitrary buffer contents with arbitrary offsets, counts,
// strides and types, as a scene file could give them: triangle unpacking, bounding boxes and
// stream copies must stay inside their buffers and outputs.
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "vnf/base/ByteReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Splits the input into a fixed header of stream settings and a tail that becomes the buffer
// contents. bufferOf copies the tail into a heap array of exactly its size, so a memory checker
// can notice a read even one byte past the end; an empty tail gives a buffer with a null array.
// The primitive stream and the vertex stream both look at that one buffer, and the vertex stream
// is finally copied into a second buffer with its own layout.
boost::intrusive_ptr<IBuffer> bufferOf(const std::uint8_t* bytes, std::size_t size)
{
    unsigned char* array = nullptr;
    if (size != 0) {
        array = new unsigned char[size];
        std::memcpy(array, bytes, size);
    }
    return boost::intrusive_ptr<IBuffer>(
        new CNullDriver::CBuffer(EBT_VERTEX, EBU_NONE, static_cast<unsigned>(size), array, true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The order and width of these reads are the input format; changing them gives saved inputs
    // another meaning.
    vnf::ByteReader r(data, size);
    const auto primitiveType = static_cast<E_PRIMITIVE_TYPE>(r.u16());
    const auto indexType = static_cast<E_INDEX_TYPE>(r.u16());
    const std::uint32_t indexOffset = r.u32();
    const std::uint32_t indexCount = r.u32();
    // Keeps the output between 0 and 4095 entries; 5000 becomes 904.
    const unsigned capacity = r.u16() % 4096u;
    const auto valueType = static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(r.u16());
    const std::uint16_t components = r.u16();
    const std::uint16_t stride = r.u16();
    const std::uint32_t vertexOffset = r.u32();
    const std::uint32_t first = r.u32();
    const std::uint32_t last = r.u32();
    const std::uint32_t destFirst = r.u32();
    const std::uint16_t destStride = r.u16();
    const std::uint32_t destOffset = r.u32();
    const unsigned destSize = r.u16();
    // One check after all the reads covers the whole header, before any value is used.
    if (!r.ok())
        return 0;
    auto buffer = bufferOf(r.cursor(), r.remaining());

    CPrimitiveStream primitives(buffer, indexOffset, indexCount, 0, 0, indexType, primitiveType);
    std::vector<std::uint16_t> out(capacity);
    primitives.unpackTriangles(capacity, out.data(), 6);
    // Repeats the unpacking with the same count and types but no index buffer.
    CPrimitiveStream plain(nullptr, 0, indexCount, 0, 0, indexType, primitiveType);
    plain.unpackTriangles(capacity, out.data(), 6);

    auto streams = CVertexStreams::allocate(0u);
    SVertexStreamData position{buffer, vertexOffset, valueType, components, stride};
    streams->setupStreams(&position, 0xFFFFFFFFu, false);
    core::aabbox3d<float> box;
    streams->computeBoundingBox(first, last, box);

    // Starts as a copy of the source stream, so the value type and component count match and only
    // buffer, offset and stride differ.
    SVertexStream dest = *streams->getStreamsBegin();
    dest.Buffer = bufferOf(nullptr, 0);
    dest.Buffer->reset(destSize, destSize != 0 ? new unsigned char[destSize]() : nullptr, true);
    dest.Offset = destOffset;
    dest.Stride = destStride;
    dest.copyStream(*streams->getStreamsBegin(), first, last, destFirst);
    return 0;
}
