#pragma once
// Bounded reads of vertex attributes and indices from mapped buffers. Offsets, strides and
// indices come from files, so every read is checked against the buffer's end.
#include "lumora/core/vector3d.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/EBufferTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumora::video {

// Reads the components of one attribute stored as T, as floats (x, y, z; missing ones 0).
template <class T>
class SAttributeReader {
public:
    SAttributeReader(const unsigned char* data, std::size_t size, const SVertexStream& stream)
        : Data(data), Size(size), Offset(stream.Offset), Stride(stream.Stride),
          Components(stream.ComponentCount > 4 ? 4u : stream.ComponentCount)
    {
    }

    // False when the vertex lies past the buffer's end.
    bool read(std::uint32_t vertex, core::vector3df& out) const
    {
        const std::size_t start = Offset + std::size_t(vertex) * Stride;
        const std::size_t bytes = sizeof(T) * Components;
        if (start > Size || bytes > Size - start)
            return false;
        T v[4] = {};
        std::memcpy(v, Data + start, bytes);
        out.set(static_cast<float>(v[0]), Components >= 2 ? static_cast<float>(v[1]) : 0.0f,
                Components >= 3 ? static_cast<float>(v[2]) : 0.0f);
        return true;
    }

private:
    const unsigned char* Data;
    std::size_t Size;
    std::size_t Offset;
    std::size_t Stride;
    unsigned Components;
};

// Index i of a run starting offset bytes in, or false past the buffer's end.
inline bool readIndex(const unsigned char* data, std::size_t size, std::size_t offset, E_INDEX_TYPE type,
                      std::uint32_t i, std::uint32_t& out)
{
    const std::size_t width = type == EIT_8BIT ? 1 : type == EIT_16BIT ? 2 : 4;
    const std::size_t at = offset + std::size_t(i) * width;
    if (at > size || width > size - at)
        return false;
    if (width == 1) {
        out = data[at];
    } else if (width == 2) {
        std::uint16_t v;
        std::memcpy(&v, data + at, 2);
        out = v;
    } else {
        std::memcpy(&out, data + at, 4);
    }
    return true;
}

// Calls f(SAttributeReader<T> const&) with T the stream's value type; false for a type that
// has no reader.
template <class F>
bool withAttributeReader(const unsigned char* data, std::size_t size, const SVertexStream& stream, F&& f)
{
    switch (stream.ValueType) {
    case EVAVT_BYTE:
        f(SAttributeReader<std::int8_t>(data, size, stream));
        return true;
    case EVAVT_UBYTE:
        f(SAttributeReader<std::uint8_t>(data, size, stream));
        return true;
    case EVAVT_SHORT:
        f(SAttributeReader<std::int16_t>(data, size, stream));
        return true;
    case EVAVT_USHORT:
        f(SAttributeReader<std::uint16_t>(data, size, stream));
        return true;
    case EVAVT_INT:
        f(SAttributeReader<std::int32_t>(data, size, stream));
        return true;
    case EVAVT_UINT:
        f(SAttributeReader<std::uint32_t>(data, size, stream));
        return true;
    case EVAVT_FLOAT:
        f(SAttributeReader<float>(data, size, stream));
        return true;
    default:
        return false;
    }
}

} // namespace lumora::video
