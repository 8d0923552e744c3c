#pragma once
// What a mesh buffer reads of a scene-database mesh and one of its primitive groups. The
// scene-database reader fills these views from its records; the two buffer slots are the
// run-time side of the records, shared by every mesh buffer built from the same mesh or group.
#include "lumora/video/driver/EBufferTypes.h"
#include "lumora/video/driver/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::scene {

// One mesh: its vertex sources share one vertex buffer.
struct SMeshSourceView {
    // The sources are interleaved in one block (size = vertex count x stride of source 0);
    // otherwise they follow each other.
    bool Interleaved = false;
    std::uint32_t VertexCount = 0;
    std::uint32_t SourceCount = 0;
    const std::uint32_t* Strides = nullptr;
    const std::uint32_t* Offsets = nullptr;
    // E_VERTEX_ATTRIBUTE_VALUE_TYPE per source.
    const std::uint32_t* ValueTypes = nullptr;
    const std::uint32_t* ComponentCounts = nullptr;
    // Per source: six floats (scale x, y, z, offset x, y, z), or null when not quantised.
    const float* const* ScaleAndOffset = nullptr;
    void* VertexData = nullptr;
    // Null until the first mesh buffer of the mesh creates it.
    boost::intrusive_ptr<video::IBuffer>* SharedVertexBuffer = nullptr;
};

// One primitive group of a mesh. Source slots are indices into the mesh's sources, -1 for none.
struct SMeshBufferRecordView {
    // 0 triangles, 1 triangle strip, 2 lines, 3 line strip, 4 line loop.
    std::uint32_t PrimitiveKind = 0;
    std::int8_t Position = 0;
    std::int8_t Normal = -1;
    std::int8_t Color0 = -1;
    std::int8_t Color1 = -1;
    // The first -1 ends each list.
    std::int8_t TexCoords[4] = {-1, -1, -1, -1};
    std::int8_t Binormals[4] = {-1, -1, -1, -1};
    std::int8_t Tangents[4] = {-1, -1, -1, -1};
    std::int8_t SkinWeights = -1;
    std::int8_t SkinIndices = -1;
    std::uint32_t MinIndex = 0;
    std::uint32_t MaxIndex = 0;
    std::uint32_t IndexCount = 0;
    // 16-bit indices when MaxIndex - MinIndex + 1 is below 65536, else 32-bit.
    void* IndexData = nullptr;
    // Null until the first mesh buffer of the group creates it.
    boost::intrusive_ptr<video::IBuffer>* SharedIndexBuffer = nullptr;
};

struct SBufferConfig {
    video::E_BUFFER_USAGE Usage = video::EBU_STATIC;
    // Create the device object at once.
    bool BindNow = false;
    unsigned BindArgument = 0;
};

} // namespace lumora::scene
