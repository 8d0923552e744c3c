#pragma once
// Meshes for selector tests and benchmarks, built in client memory: a grid of square cells
// (two triangles each) in the XZ plane with optional hills, and single buffers of any position
// layout.
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/mesh/CMesh.h"

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace selectortest {

using lumora::scene::CMesh;
using lumora::scene::CMeshBuffer;

inline boost::intrusive_ptr<lumora::video::IBuffer> clientBuffer(lumora::video::E_BUFFER_TYPE type,
                                                                 const std::vector<unsigned char>& bytes)
{
    auto* data = new unsigned char[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return new lumora::video::CNullDriver::CBuffer(type, lumora::video::EBU_NONE,
                                                   static_cast<unsigned>(bytes.size()), data, true);
}

template <class T>
std::vector<unsigned char> bytesOf(const std::vector<T>& values)
{
    std::vector<unsigned char> out(values.size() * sizeof(T));
    if (!values.empty())
        std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// One buffer whose position stream has the given layout over vertexBytes; no indices when
// indexBytes is empty, and then indexCount is the vertex count of the run.
inline boost::intrusive_ptr<CMeshBuffer> makeBuffer(const std::vector<unsigned char>& vertexBytes,
                                                    lumora::video::E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType,
                                                    std::uint16_t components, std::uint16_t stride,
                                                    std::uint32_t offset, const std::vector<unsigned char>& indexBytes,
                                                    lumora::video::E_INDEX_TYPE indexType, std::uint32_t indexCount,
                                                    lumora::video::E_PRIMITIVE_TYPE primitiveType =
                                                        lumora::video::EPT_TRIANGLES)
{
    using namespace lumora::video;
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(0u);
    SVertexStreamData position;
    position.Buffer = clientBuffer(EBT_VERTEX, vertexBytes);
    position.Offset = offset;
    position.ValueType = valueType;
    position.ComponentCount = components;
    position.Stride = stride;
    streams->setupStreams(&position, 1u << EVA_POSITION, false);
    streams->setVertexCount(stride != 0 ? static_cast<std::uint32_t>(vertexBytes.size() / stride) : 0u);
    boost::intrusive_ptr<IBuffer> indices;
    if (!indexBytes.empty())
        indices = clientBuffer(EBT_INDEX, indexBytes);
    CPrimitiveStream primitives(indices, 0, indexCount, 0, streams->getVertexCount(), indexType, primitiveType);
    return new CMeshBuffer(streams, primitives);
}

// Float3 positions with 16-bit indices, or without indices when indices is empty.
inline boost::intrusive_ptr<CMeshBuffer> makeFloatBuffer(const std::vector<float>& xyz,
                                                         const std::vector<std::uint16_t>& indices)
{
    const auto count = static_cast<std::uint32_t>(indices.empty() ? xyz.size() / 3 : indices.size());
    return makeBuffer(bytesOf(xyz), lumora::video::EVAVT_FLOAT, 3, 12, 0, bytesOf(indices), lumora::video::EIT_16BIT,
                      count);
}

inline boost::intrusive_ptr<CMesh> meshOf(const std::vector<boost::intrusive_ptr<CMeshBuffer>>& buffers)
{
    boost::intrusive_ptr<CMesh> mesh(new CMesh);
    for (const auto& b : buffers)
        mesh->addMeshBuffer(b);
    return mesh;
}

// cellsX by cellsZ cells of size cell from the origin towards +X and +Z; cell (i, j) gives
// triangles 2 (j cellsX + i) and 2 (j cellsX + i) + 1. With hills the height varies smoothly.
inline boost::intrusive_ptr<CMesh> makeGridMesh(unsigned cellsX, unsigned cellsZ, float cell, bool hills)
{
    std::vector<float> xyz;
    for (unsigned z = 0; z <= cellsZ; ++z)
        for (unsigned x = 0; x <= cellsX; ++x) {
            const float px = x * cell, pz = z * cell;
            xyz.insert(xyz.end(), {px, hills ? 2.0f * std::sin(px * 0.07f) * std::cos(pz * 0.05f) : 0.0f, pz});
        }
    std::vector<std::uint16_t> indices;
    const unsigned row = cellsX + 1;
    for (unsigned z = 0; z < cellsZ; ++z)
        for (unsigned x = 0; x < cellsX; ++x) {
            const auto a = static_cast<std::uint16_t>(z * row + x);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + row);
            const auto d = static_cast<std::uint16_t>(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return meshOf({makeFloatBuffer(xyz, indices)});
}

} // namespace selectortest
