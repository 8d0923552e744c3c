#pragma once
// What a draw call draws from a vertex stream set: an optional index buffer with its index type
// and byte offset, the primitive type, the index count and the vertex range. A plain value,
// copied into draw calls and batch lists.
//
// The unpacking routines turn any triangle-based primitive run into a list of 16-bit triangle
// indices (three per triangle, strideBytes apart, baseVertex added and kept to 16 bits), which
// batching uses to merge the triangles of several draws into one indexed list.
#include "lumora/video/driver/EPrimitiveTypes.h"
#include "lumora/video/driver/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <type_traits>

namespace lumora::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace lumora::io

namespace lumora::video {

// Counting rules between indices, primitives and triangles; 0 for an unknown type.
unsigned getPrimitiveCount(E_PRIMITIVE_TYPE primitiveType, unsigned indexCount);
unsigned getTriangleCount(E_PRIMITIVE_TYPE primitiveType, unsigned indexCount);
unsigned getIndexCount(E_PRIMITIVE_TYPE primitiveType, unsigned primitiveCount);

// Triangles of primitives [first, last) of a non-indexed run (vertex v is baseVertex + v).
// Points, lines and quads write nothing. Returns out advanced past the last triangle.
void* unpackTriangles(E_PRIMITIVE_TYPE primitiveType, unsigned first, unsigned last, void* out, unsigned strideBytes,
                      unsigned baseVertex);
// The same over an index array (indices[0] is the run's first index); the caller guarantees
// the array holds the indices of primitives [first, last). 32-bit indices give their low half.
void* unpackTriangles(E_PRIMITIVE_TYPE primitiveType, unsigned first, unsigned last, E_INDEX_TYPE indexType,
                      const void* indices, void* out, unsigned strideBytes, unsigned baseVertex);

class CPrimitiveStream {
public:
    // A mapping of the index buffer typed as T (const for reading), starting at the stream's
    // offset. It holds no reference: the stream must outlive it. Null when the buffer cannot be
    // mapped or the offset lies outside it or does not suit T's alignment.
    template <class T>
    class SMapBuffer {
    public:
        using Access = std::conditional_t<std::is_const_v<T>, E_BUFFER_READ_MAP_ACCESS, E_BUFFER_MAP_ACCESS>;

        SMapBuffer(const CPrimitiveStream& stream, Access access) : Buffer(&stream.IndexBuffer)
        {
            const IBuffer* buffer = Buffer->get();
            if (buffer == nullptr)
                return;
            auto* p = static_cast<std::conditional_t<std::is_const_v<T>, const unsigned char*, unsigned char*>>(
                mapIndexBuffer(access));
            if (p == nullptr)
                return;
            if (stream.Offset > buffer->getSize() || stream.Offset % alignof(T) != 0) {
                buffer->unmap();
                return;
            }
            Ptr = reinterpret_cast<T*>(p + stream.Offset);
        }
        ~SMapBuffer()
        {
            if (Ptr != nullptr)
                (*Buffer)->unmap();
            Ptr = nullptr;
            Buffer = nullptr;
        }
        SMapBuffer(const SMapBuffer&) = delete;
        SMapBuffer& operator=(const SMapBuffer&) = delete;

        T* get() const { return Ptr; }
        T& operator[](std::size_t i) const { return Ptr[i]; }

    private:
        auto mapIndexBuffer(Access access)
        {
            if constexpr (std::is_const_v<T>)
                return static_cast<const IBuffer&>(**Buffer).map(access);
            else
                return (*Buffer)->map(access);
        }

        const boost::intrusive_ptr<IBuffer>* Buffer;
        T* Ptr = nullptr;
    };

    CPrimitiveStream() = default;
    CPrimitiveStream(const boost::intrusive_ptr<IBuffer>& indexBuffer, std::uint32_t offset, std::uint32_t indexCount,
                     std::uint32_t vertexStart, std::uint32_t vertexEnd, E_INDEX_TYPE indexType,
                     E_PRIMITIVE_TYPE primitiveType)
        : IndexBuffer(indexBuffer), Offset(offset), IndexCount(indexCount), VertexStart(vertexStart),
          VertexEnd(vertexEnd), IndexType(indexType), PrimitiveType(primitiveType)
    {
    }

    unsigned getPrimitiveCount() const { return video::getPrimitiveCount(PrimitiveType, IndexCount); }

    // The triangles of the whole stream, at most as many as fit in capacity indices, and never
    // more than the index buffer holds past the offset. The vertex start is not added.
    void* unpackTriangles(unsigned capacity, void* out, unsigned strideBytes) const;

    // Options are not read.
    void serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options) const;
    // Without an index buffer only the primitive type, index count and vertex start are read;
    // with one, a missing index type, offset or vertex end keeps its current value.
    void deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options);

    boost::intrusive_ptr<IBuffer> IndexBuffer;
    std::uint32_t Offset = 0;
    std::uint32_t IndexCount = 0;
    std::uint32_t VertexStart = 0;
    std::uint32_t VertexEnd = 0;
    E_INDEX_TYPE IndexType = EIT_16BIT;
    E_PRIMITIVE_TYPE PrimitiveType = EPT_TRIANGLES;
};

} // namespace lumora::video
