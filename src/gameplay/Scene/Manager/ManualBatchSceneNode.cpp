/*
 * Keeps, for each scene node, the group of batch segments compiled from it and its descendants, so
 * that parts of one shared batch can be drawn separately. The compile callback feeds
 * RecordSegment, which files a segment under the node and its ancestors. ReserveSegmentGroup then
 * marks the groups in use, and EndCompilation erases the others, computes boxes and sizes the
 * per-batch flags. Claims must therefore fall between compiling and EndCompilation: earlier there
 * is no group to find, later the unclaimed ones are gone.
 */
#include "Scene/Manager/ManualBatchSceneNode.h"

#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/scene/culling/ECullingTypes.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/material/CMaterial.h"

#include <set>

bool ManualBatchSceneNode::s_useVertexBufferObjects = true;

ManualBatchSceneNode::ManualBatchSceneNode(int id, lumora::video::IVideoDriver* driver,
                                           boost::intrusive_ptr<lumora::scene::CBatchMesh> const& mesh)
    : CBatchSceneNode(id, driver, lumora::video::EBU_NONE, mesh, false, true)
{
    SetupSceneNode(this);
    setAutomaticCulling(nullptr, lumora::scene::EAC_OFF);
    setName("RoomBatch");
}

ManualBatchSceneNode::~ManualBatchSceneNode() = default;

void ManualBatchSceneNode::setup()
{
    // The engine's set-up goes first; empty material slots are skipped.
    CBatchSceneNode::setup();
    for (unsigned i = 0; i < getMaterialCount(); ++i)
        if (boost::intrusive_ptr<lumora::video::CMaterial> material = getMaterial(i))
            SetupMaterial(material.get());
}

void ManualBatchSceneNode::RecordSegment(lumora::scene::ISceneNode* node, std::uint32_t segment)
{
    // A segment from a mesh under room_a is added to the mesh's group, to room_a's and to those of
    // all nodes above, so a claim at any level covers its subtree.
    for (lumora::scene::ISceneNode const* n = node; n; n = n->getParent()) {
        SegmentMapElement& entry = m_segmentGroups[n];
        if (!entry.m_group)
            entry.m_group = std::make_unique<BatchSegmentGroup>();
        entry.m_group->AddSegment(segment);
    }
}

// The map owns the group; the pointer ends when the group is replaced or erased.
BatchSegmentGroup* ManualBatchSceneNode::GetSegmentGroup(lumora::scene::ISceneNode const* node) const
{
    auto const it = m_segmentGroups.find(node);
    return it == m_segmentGroups.end() ? nullptr : it->second.m_group.get();
}

BatchSegmentGroup* ManualBatchSceneNode::ReserveSegmentGroup(lumora::scene::ISceneNode const* node,
                                                             std::unique_ptr<BatchSegmentGroup> replacement)
{
    auto const it = m_segmentGroups.find(node);
    if (it == m_segmentGroups.end())
        return nullptr;
    // The recorded segments are not copied into the replacement, and pointers taken earlier to the
    // old group become invalid.
    if (replacement)
        it->second.m_group = std::move(replacement);
    it->second.m_reserved = true;
    return it->second.m_group.get();
}

void ManualBatchSceneNode::FreeUnreservedSegmentGroup()
{
    for (auto it = m_segmentGroups.begin(); it != m_segmentGroups.end();) {
        if (it->second.m_reserved)
            ++it;
        else
            it = m_segmentGroups.erase(it);
    }
}

lumora::core::aabbox3df ManualBatchSceneNode::ComputeSegmentBoundingBox(std::uint32_t segment)
{
    lumora::core::aabbox3df box = lumora::scene::CBatchMesh::emptyBox();
    lumora::scene::CBatchMesh const& mesh = *getBatchMesh();
    if (mesh.getHandle(segment) == nullptr)
        return box;
    lumora::scene::CBatchMesh::Segment const& s = mesh.getSegment(segment);
    if (s.Box)
        box = *s.Box;
    // Indexed by segment number, so segment 9 needs ten entries. Growing may move the table and
    // invalidate pointers from GetSegmentCorners.
    if (m_segmentCorners.size() <= segment)
        m_segmentCorners.resize(segment + 1);
    box.getEdges(m_segmentCorners[segment].data());
    return box;
}

std::array<lumora::core::vector3df, 8> const* ManualBatchSceneNode::GetSegmentCorners(std::uint32_t segment) const
{
    return segment < m_segmentCorners.size() ? &m_segmentCorners[segment] : nullptr;
}

void ManualBatchSceneNode::EndCompilation()
{
    // Erasing first means boxes and corners are computed only for claimed groups.
    FreeUnreservedSegmentGroup();
    for (auto& [node, entry] : m_segmentGroups)
        entry.m_group->ComputeBoundingBox(*this);
    lumora::scene::CBatchMesh const& mesh = *getBatchMesh();
    // Flags start cleared here. Before this the tables are empty, so SetBatchGlow and SetBatchHeat
    // ignore their calls.
    m_batchGlow.assign(mesh.getMeshBufferCount(), 0);
    m_batchHeat.assign(mesh.getMeshBufferCount(), 0);
    if (s_useVertexBufferObjects) {
        m_vboSize = 0;
        std::set<lumora::video::IBuffer const*> counted;
        for (std::uint32_t b = 0; b < mesh.getMeshBufferCount(); ++b) {
            boost::intrusive_ptr<lumora::scene::CMeshBuffer> const buffer = mesh.getMeshBuffer(b);
            if (!buffer || !buffer->getVertexStreams())
                continue;
            for (unsigned a = 0; a < lumora::video::EVA_COUNT; ++a) {
                auto const* stream =
                    buffer->getVertexStreams()->getStream(static_cast<lumora::video::E_VERTEX_ATTRIBUTE>(a));
                // Streams can share a buffer: three in one of 6000 bytes add 6000, not 18000.
                if (stream && stream->Buffer && counted.insert(stream->Buffer.get()).second)
                    m_vboSize += static_cast<int>(stream->Buffer->getSize());
            }
        }
    }
    m_compiled = true;
}

void ManualBatchSceneNode::SetBatchGlow(std::uint32_t batch, bool on)
{
    if (batch < m_batchGlow.size())
        m_batchGlow[batch] = on ? 1 : 0;
}

void ManualBatchSceneNode::SetBatchHeat(std::uint32_t batch, bool on)
{
    if (batch < m_batchHeat.size())
        m_batchHeat[batch] = on ? 1 : 0;
}

void ManualBatchCompileCallback::operator()(lumora::scene::SCompileInfo const& info)
{
    lumora::scene::ISceneNode* node = m_sceneManager->getCurrentRenderedNode();
    // With no current node, the segment goes into no group.
    if (node)
        m_batchNode->RecordSegment(node, info.SegmentIndex);
}
