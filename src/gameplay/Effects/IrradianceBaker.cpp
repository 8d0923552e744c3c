/*
 * Bakes ambient light into vertex colours. BakeNode gathers the mesh nodes under a node and passes
 * each mesh down through its buffers to BakeBuffer, which rewrites the colours in mapped memory.
 * The quality travels in m_quality rather than as an argument, so code that enters at
 * BakeMeshBuffer or BakeBuffer has to call SetQuality first.
 */
#include "Effects/IrradianceBaker.h"

#include "Effects/IrradianceManager.h"
#include "Effects/IrradianceShaderHelper.h"
#include "Scene/Objects/SceneObject.h"

#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/mesh/IMesh.h"
#include "vnf/base/FourCC.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

using namespace lumora;
using core::vector3d;

namespace {

// The untyped list must be a std::vector of ISceneNode pointers, as FindMeshes passes it; nodes of
// other types are passed over.
bool CollectMesh(scene::ISceneNode* node, void* list)
{
    static constexpr std::uint32_t meshTypes[] = {vnf::FourCC("daem"), vnf::FourCC("daes"), vnf::FourCC("daeM"),
                                                   vnf::FourCC("mesh")};
    const auto type = static_cast<std::uint32_t>(node->getType());
    if (std::find(std::begin(meshTypes), std::end(meshTypes), type) != std::end(meshTypes))
        static_cast<std::vector<scene::ISceneNode*>*>(list)->push_back(node);
    return true;
}

// Truncates rather than rounds: 0.5 gives 127, while 1 and anything brighter give 255.
std::uint32_t Channel(float v)
{
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

} // namespace

std::vector<scene::ISceneNode*> IrradianceBaker::FindMeshes(scene::ISceneNode* node)
{
    std::vector<scene::ISceneNode*> list;
    if (node)
        SceneObject::CallRecursively(&CollectMesh, &list, node);
    return list;
}

// A node can match by type and still not be an IMeshSceneNode; the cast then gives null and the
// node is skipped.
void IrradianceBaker::BakeNode(scene::ISceneNode* node, Quality quality)
{
    for (scene::ISceneNode* found : FindMeshes(node))
        if (auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(found))
            BakeMesh(meshNode->getMesh(), quality);
}

void IrradianceBaker::BakeMesh(boost::intrusive_ptr<scene::IMesh> const& mesh, Quality quality)
{
    // Stored before the null check, so the quality changes even when there is no mesh to bake.
    m_quality = quality;
    if (!mesh)
        return;
    const core::aabbox3d<float>& box = mesh->getBoundingBox();
    // A box from (0, 0, 0) to (10, 4, 6) is lit from (5, 2, 3), and all buffers of the mesh share
    // that place.
    const vector3d<float> centre = (box.MinEdge + box.MaxEdge) * 0.5f;
    for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
        BakeMeshBuffer(mesh->getMeshBuffer(i), centre);
}

void IrradianceBaker::BakeMeshBuffer(boost::intrusive_ptr<scene::CMeshBuffer> const& buffer, vector3d<float> const& centre)
{
    video::CVertexStreams* streams = buffer ? buffer->getVertexStreams().get() : nullptr;
    if (!streams)
        return;
    video::SVertexStream const* normal = streams->getStream(video::EVA_NORMAL);
    video::SVertexStream const* colour = streams->getStream(video::EVA_COLOR0);
    video::SVertexStream const* position = streams->getStream(video::EVA_POSITION);
    const bool perVertex = m_quality == PerVertex;
    if (!normal || !colour || !normal->Buffer || !colour->Buffer || (perVertex && (!position || !position->Buffer)))
        return;
    // The three lie in one interleaved buffer; anything else is left alone.
    if (colour->Buffer != normal->Buffer || (perVertex && position->Buffer != normal->Buffer))
        return;
    void* data = normal->Buffer->map(video::EBMA_READ_WRITE);
    if (!data)
        return;
    // The stride of the normals serves all three attributes, which holds because they share one
    // interleaved buffer.
    BakeBuffer(data, centre, perVertex ? static_cast<int>(position->Offset) : 0, static_cast<int>(normal->Offset),
               static_cast<int>(colour->Offset), static_cast<int>(normal->Stride),
               static_cast<int>(streams->getVertexCount()));
    normal->Buffer->unmap();
}

void IrradianceBaker::BakeBuffer(void* vertices, vector3d<float> const& centre, int positionOffset, int normalOffset,
                                 int colourOffset, int stride, int vertexCount)
{
    if (!m_irradiance || !vertices)
        return;
    auto* base = static_cast<unsigned char*>(vertices);
    IrradiancePoint point;
    // One look-up serves the whole buffer here; the normals still make the colours differ from
    // vertex to vertex.
    if (m_quality != PerVertex)
        point = m_irradiance->GetPoint(centre);
    for (int i = 0; i < vertexCount; ++i) {
        unsigned char* v = base + static_cast<std::ptrdiff_t>(i) * stride;
        if (m_quality == PerVertex) {
            vector3d<float> p;
            // Copied bytewise because an offset into raw vertex data need not be aligned for a
            // float vector.
            std::memcpy(&p, v + positionOffset, sizeof p);
            point = m_irradiance->GetPoint(p);
        }
        vector3d<float> n;
        std::memcpy(&n, v + normalOffset, sizeof n);
        vector3d<float> c;
        IrradianceShaderHelper::EvalDiffuse(point, n, c);
        std::uint32_t word;
        std::memcpy(&word, v + colourOffset, 4);
        // Keeps the top byte, the alpha, and packs red, green and blue below it: (1, 0.5, 0) sets
        // the lower three bytes to FF7F00.
        word = (word & 0xFF000000u) | Channel(c.X) << 16 | Channel(c.Y) << 8 | Channel(c.Z);
        std::memcpy(v + colourOffset, &word, 4);
    }
}
