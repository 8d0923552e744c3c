#pragma once
// A vertex layout: for the attributes of a bit mask, one stream each (buffer, byte offset, value
// type, component count, stride), sorted by attribute, plus dequantisation records for
// positions and texture coordinates and a few cached state bits. Header, streams and records are
// one shared block, so meshes hand a layout to draw calls and clones without copying it.
//
// Record 0 belongs to positions, record k + 1 to texture coordinate set k; a stored value q
// stands for offset + q * scale while its state bit is set.
//
// Offsets and strides may come from files: everything that reads or writes vertex data through a
// stream keeps inside the stream's buffer.
#include "lumora/core/ISharedMemoryBlockHeader.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/vector3d.h"
#include "lumora/video/driver/EVertexAttributes.h"
#include "lumora/video/driver/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <type_traits>

namespace lumora::video {

// One stream as a stand-alone value (no attribute).
struct SVertexStreamData {
    boost::intrusive_ptr<IBuffer> Buffer;
    std::uint32_t Offset = 0;
    E_VERTEX_ATTRIBUTE_VALUE_TYPE ValueType = EVAVT_NONE;
    std::uint16_t ComponentCount = 0;
    std::uint16_t Stride = 0;
};

struct SVertexStream {
    // A mapping of the stream's buffer typed as T (const for reading), starting at the stream's
    // offset; element i lies i * stride bytes further. It holds no reference: the stream must
    // outlive it. Null when the buffer cannot be mapped, or when the offset lies outside the
    // buffer or offset or stride do not suit T's alignment.
    template <class T>
    class SMapBuffer {
    public:
        using Access = std::conditional_t<std::is_const_v<T>, E_BUFFER_READ_MAP_ACCESS, E_BUFFER_MAP_ACCESS>;
        using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;

        SMapBuffer() = default;
        SMapBuffer(const SVertexStream& stream, Access access) { map(stream, access); }
        ~SMapBuffer() { unmap(); }
        SMapBuffer(const SMapBuffer&) = delete;
        SMapBuffer& operator=(const SMapBuffer&) = delete;

        // Ends the mapping held, then maps the stream.
        T* map(const SVertexStream& stream, Access access)
        {
            unmap();
            const IBuffer* buffer = stream.Buffer.get();
            if (buffer == nullptr)
                return nullptr;
            Byte* p;
            if constexpr (std::is_const_v<T>)
                p = static_cast<Byte*>(buffer->map(access));
            else
                p = static_cast<Byte*>(stream.Buffer->map(access));
            if (p == nullptr)
                return nullptr;
            if (stream.Offset > buffer->getSize() || stream.Offset % alignof(T) != 0 || stream.Stride % alignof(T) != 0) {
                buffer->unmap();
                return nullptr;
            }
            Stream = &stream;
            Ptr = reinterpret_cast<T*>(p + stream.Offset);
            return Ptr;
        }
        void unmap()
        {
            if (Ptr != nullptr)
                Stream->unmapBuffer();
            Ptr = nullptr;
            Stream = nullptr;
        }

        T* get() const { return Ptr; }
        T& operator[](std::size_t i) const { return *reinterpret_cast<T*>(reinterpret_cast<Byte*>(Ptr) + i * Stream->Stride); }

    private:
        const SVertexStream* Stream = nullptr;
        T* Ptr = nullptr;
    };

    // Copies the elements of vertices [first, last) of source to this stream from vertex destFirst
    // on; the element is this stream's value type times its component count. Vertices that would
    // lie outside either buffer are not copied (and logged).
    void copyStream(const SVertexStream& source, std::uint32_t first, std::uint32_t last, std::uint32_t destFirst) const;
    void append(const SVertexStream& source, std::uint32_t first, std::uint32_t last, std::uint32_t destFirst) const
    {
        copyStream(source, first, last, destFirst);
    }
    SVertexStreamData getStreamData() const { return {Buffer, Offset, ValueType, ComponentCount, Stride}; }
    // Ends one mapping level of the buffer.
    void unmapBuffer() const
    {
        if (Buffer)
            Buffer->unmap();
    }
    // Back to an empty stream of the same attribute.
    void clear();
    unsigned getElementSize() const { return getValueTypeSize(ValueType) * ComponentCount; }

    boost::intrusive_ptr<IBuffer> Buffer;
    std::uint32_t Offset = 0;
    E_VERTEX_ATTRIBUTE Attribute = EVA_POSITION;
    E_VERTEX_ATTRIBUTE_VALUE_TYPE ValueType = EVAVT_NONE;
    std::uint16_t ComponentCount = 0;
    std::uint16_t Stride = 0;
};

class CVertexStreams : public ISharedMemoryBlockHeader<CVertexStreams> {
public:
    // Scale then offset.
    struct SDequantization {
        core::vector3d<float> Scale;
        core::vector3d<float> Offset;
    };

    enum E_STATE : std::uint16_t {
        // The streams share one buffer.
        ES_HOMOGENEOUS = 0x1,
        // Every stream that has a buffer has a client copy of its data.
        ES_CLIENT_DATA = 0x2,
        // Positions are quantised (record 0 applies); 0x8 << k: texture set k (record k + 1).
        ES_QUANTIZED_POSITION = 0x4,
        ES_QUANTIZED_TEXCOORD0 = 0x8
    };

    // The general form: streams (streamCount of them, sorted by attribute) and records
    // (texCoordCount + 1 of them) are copied when given. Without streams one empty stream is made
    // per mask bit, and the stream count is the number of mask bits whatever was passed; without
    // records they are zero. Attribute bits past SkinIndices are dropped.
    static boost::intrusive_ptr<CVertexStreams> allocate(std::uint32_t vertexCount, std::uint32_t attributeMask,
                                                         std::uint8_t texCoordCount, std::uint8_t streamCount,
                                                         const SVertexStream* streams,
                                                         const SDequantization* records);
    // Position and the attributes of the mask; one record per texture coordinate set in the mask.
    static boost::intrusive_ptr<CVertexStreams> allocate(std::uint32_t attributeMask);
    // Position, TexCoord0 to TexCoord(texCoordCount - 1) (at most 16 sets) and the attributes of
    // the mask.
    static boost::intrusive_ptr<CVertexStreams> allocate(std::uint8_t texCoordCount, std::uint32_t attributeMask);

    // A new set with the same header, streams (sharing their buffers), records and states.
    boost::intrusive_ptr<CVertexStreams> clone() const;

    SVertexStream* getStreamsBegin() { return reinterpret_cast<SVertexStream*>(this + 1); }
    const SVertexStream* getStreamsBegin() const { return reinterpret_cast<const SVertexStream*>(this + 1); }
    SVertexStream* getStreamsEnd() { return getStreamsBegin() + StreamCount; }
    const SVertexStream* getStreamsEnd() const { return getStreamsBegin() + StreamCount; }
    SDequantization* getRecords() { return reinterpret_cast<SDequantization*>(getStreamsEnd()); }
    const SDequantization* getRecords() const { return reinterpret_cast<const SDequantization*>(getStreamsEnd()); }
    unsigned getRecordCount() const { return TexCoordCount + 1u; }

    // The stream of an attribute, searching streams [first, last) (by index; the streams are
    // sorted, so a caller continues after the last one found); getStreamsEnd() when absent.
    SVertexStream* getStream(E_VERTEX_ATTRIBUTE attribute, unsigned first = 0, unsigned last = 0xFFFFFFFFu);
    const SVertexStream* getStream(E_VERTEX_ATTRIBUTE attribute, unsigned first = 0, unsigned last = 0xFFFFFFFFu) const;
    // The stream of an attribute, or null when the set has none.
    SVertexStream* findStream(E_VERTEX_ATTRIBUTE attribute)
    {
        SVertexStream* s = getStream(attribute);
        return s != getStreamsEnd() ? s : nullptr;
    }
    const SVertexStream* findStream(E_VERTEX_ATTRIBUTE attribute) const
    {
        const SVertexStream* s = getStream(attribute);
        return s != getStreamsEnd() ? s : nullptr;
    }

    std::uint32_t getAttributeMask() const { return AttributeMask; }
    // The attributes whose stream has a buffer.
    std::uint32_t getActiveAttributeMask() const;
    std::uint32_t getVertexCount() const { return VertexCount; }
    void setVertexCount(std::uint32_t count) { VertexCount = count; }
    std::uint8_t getTexCoordCount() const { return TexCoordCount; }
    std::uint8_t getStreamCount() const { return StreamCount; }
    std::uint16_t getStates() const { return States; }
    // For the quantisation bits, which their writers set with the records.
    void setStates(std::uint16_t states) { States = states; }

    // Whether the streams of (mask AND own mask) all use one buffer; a stream without a buffer
    // differs from one with.
    bool isHomogeneous(std::uint32_t mask) const;
    // Recomputes the homogeneous bit from neighbouring streams (notHomogeneous forces it off).
    void updateHomogeneityInternal(bool notHomogeneous);
    // Recomputes the homogeneous and client-data bits.
    void updateStates(bool notHomogeneous);

    // Own streams of (mask AND own mask AND other's mask) take the other's streams, offsets moved
    // by offsetDelta; returns that intersection.
    std::uint32_t setStreams(const CVertexStreams& other, std::uint32_t mask, std::int32_t offsetDelta,
                             bool notHomogeneous);
    // Interleaves the streams of the mask in one buffer with their default layouts, in attribute
    // order without gaps; others are cleared unless keepOthers. Returns the vertex size (stride).
    std::uint16_t setupStreams(const boost::intrusive_ptr<IBuffer>& buffer, std::uint32_t mask = 0xFFFFFFFFu,
                               bool keepOthers = false, bool notHomogeneous = false);
    // streamData runs parallel to the stream array: the streams of (mask AND own mask) take their
    // entry, the others are cleared. Returns (mask AND own mask).
    std::uint32_t setupStreams(const SVertexStreamData* streamData, std::uint32_t mask, bool notHomogeneous);
    // Copies vertices [first, last) of every attribute of (own AND source AND mask) that has a
    // buffer on both sides and the same layout; returns the attributes copied.
    std::uint32_t copyStreams(const CVertexStreams& source, std::uint32_t first, std::uint32_t last,
                              std::uint32_t destFirst, std::uint32_t mask);
    // The box of the positions of vertices [first, last), dequantised when positions are
    // quantised. Leaves box alone when there is no position data to read.
    void computeBoundingBox(std::uint32_t first, std::uint32_t last, core::aabbox3d<float>& box) const;
    // Adds a byte delta to every stream's offset.
    void addOffset(std::int32_t delta);

    ~CVertexStreams();
    CVertexStreams(const CVertexStreams&) = delete;
    CVertexStreams& operator=(const CVertexStreams&) = delete;

private:
    CVertexStreams(std::uint32_t vertexCount, std::uint32_t attributeMask, std::uint8_t texCoordCount,
                   std::uint8_t streamCount, const SVertexStream* streams, const SDequantization* records);

    std::uint32_t AttributeMask;
    std::uint32_t VertexCount;
    std::uint8_t TexCoordCount;
    std::uint8_t StreamCount;
    std::uint16_t States;
};

} // namespace lumora::video
