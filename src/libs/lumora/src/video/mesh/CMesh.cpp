/*
 * Holds a list of parts, each a mesh buffer with an optional material and attribute map, and one
 * bounding box around them. Adding a part or changing its vertices does not touch the box, so
 * recalculateBoundingBox has to be called afterwards. The getters answer null for an index past
 * the end, and setMaterial ignores such an index.
 */
#include "lumora/video/mesh/CMesh.h"

#include <limits>

namespace lumora::scene {

CMesh::SBuffer::SBuffer(const boost::intrusive_ptr<CMeshBuffer>& meshBuffer,
                        const boost::intrusive_ptr<video::CMaterial>& material,
                        const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
    : MeshBuffer(meshBuffer), Material(material), AttributeMap(attributeMap)
{
}

// The minimum lies above the maximum on every axis, a state no measured box has;
// recalculateBoundingBox uses it to spot parts without readable positions.
core::aabbox3d<float> CMesh::invertedBox()
{
    const float m = std::numeric_limits<float>::max();
    return core::aabbox3d<float>(m, m, m, -m, -m, -m);
}

CMesh::CMesh() : BoundingBox(invertedBox()) {}

CMesh::~CMesh()
{
    clear();
}

// Copies the list of pointers, not what they point to: both meshes share mesh buffers, materials
// and maps, but a part added to one later does not show in the other.
boost::intrusive_ptr<IMesh> CMesh::clone() const
{
    boost::intrusive_ptr<CMesh> copy(new CMesh);
    copy->Buffers = Buffers;
    copy->BoundingBox = BoundingBox;
    return copy;
}

std::uint32_t CMesh::getMeshBufferCount() const
{
    return static_cast<std::uint32_t>(Buffers.size());
}

boost::intrusive_ptr<CMeshBuffer> CMesh::getMeshBuffer(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].MeshBuffer : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CMesh::getMaterial(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].Material : nullptr;
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap> CMesh::getMaterialVertexAttributeMap(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].AttributeMap : nullptr;
}

void CMesh::setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                        const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
{
    if (index >= Buffers.size())
        return;
    Buffers[index].Material = material;
    Buffers[index].AttributeMap = attributeMap;
}

void CMesh::addMeshBuffer(const boost::intrusive_ptr<CMeshBuffer>& meshBuffer,
                          const boost::intrusive_ptr<video::CMaterial>& material,
                          const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
{
    // Null is turned away here, so recalculateBoundingBox can dereference MeshBuffer without a
    // test.
    if (!meshBuffer)
        return;
    Buffers.emplace_back(meshBuffer, material, attributeMap);
}

void CMesh::recalculateBoundingBox()
{
    const core::aabbox3d<float> inverted = invertedBox();
    // This zero-size box at the origin is the result when no part has readable positions or there
    // are no parts.
    core::aabbox3d<float> box(0, 0, 0, 0, 0, 0);
    bool first = true;
    for (const SBuffer& part : Buffers) {
        const CMeshBuffer& mb = *part.MeshBuffer;
        core::aabbox3d<float> partBox = inverted;
        const video::CPrimitiveStream& primitives = mb.getPrimitiveStream();
        if (mb.getVertexStreams())
            mb.getVertexStreams()->computeBoundingBox(primitives.VertexStart, primitives.VertexEnd, partBox);
        // A part whose positions cannot be read keeps the inverted box; merged, it would blow the
        // mesh box up to the whole float range, so it is left out.
        if (partBox == inverted)
            continue;
        // The first box replaces the zero box instead of joining it; otherwise a part from 5 to 6
        // would give 0 to 6.
        if (first)
            box = partBox;
        else
            box.addInternalBox(partBox);
        first = false;
    }
    BoundingBox = box;
}

void CMesh::clear()
{
    for (SBuffer& part : Buffers) {
        part.AttributeMap.reset();
        part.Material.reset();
        part.MeshBuffer.reset();
    }
    Buffers.clear();
    Buffers.shrink_to_fit();
}

} // namespace lumora::scene
