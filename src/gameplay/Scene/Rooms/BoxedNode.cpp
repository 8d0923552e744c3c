/*
 * Pairs a scene node with a position and box copied from it at construction, so both stay readable
 * once FreeSceneNode has dropped the node. While the node is still held, InitSegmentGroup walks
 * its tree and reserves groups in the room batch, and the LOD methods hang level groups under the
 * group it stored. The group pointers are plain ones that nothing here deletes.
 */
#include "Scene/Rooms/BoxedNode.h"

#include "Scene/Manager/BatchSegmentGroup.h"
#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/SceneNodeChildren.h"

#include "lumora/scene/node/ISceneNode.h"

#include <cstring>

BoxedNode::BoxedNode(boost::intrusive_ptr<lumora::scene::ISceneNode> const& node, CustomSceneManager* sceneManager)
    : m_sceneManager(sceneManager), m_node(node)
{
    if (m_node) {
        m_position = m_node->getAbsolutePosition();
        m_box = m_node->getTransformedBoundingBox();
    }
}

BoxedNode::~BoxedNode() = default;

void BoxedNode::FreeSceneNode()
{
    m_node.reset();
}

char const* BoxedNode::GetName() const
{
    char const* name = m_node ? m_node->getName() : nullptr;
    return name ? name : "unnamed";
}

namespace {

bool StartsWith(lumora::scene::ISceneNode const* node, char const* prefix)
{
    char const* name = node->getName();
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The level a node named "l<digit>_..." holds, -1 for any other name.
int LevelOfName(lumora::scene::ISceneNode const* node)
{
    char const* name = node->getName();
    // The tests run left to right, so a short name stops at its terminator: "l2_door" gives 2,
    // "l10_door" gives -1.
    if (!name || name[0] != 'l' || name[1] < '0' || name[1] > '9' || name[2] != '_')
        return -1;
    return name[1] - '0';
}

} // namespace

void BoxedNode::InitSegmentGroup(ManualBatchSceneNode* batchNode)
{
    // Cleared first, so a null batch or a freed node leaves no group from an earlier batch behind.
    m_segmentGroup = nullptr;
    if (!batchNode || !m_node)
        return;
    m_segmentGroup = batchNode->ReserveSegmentGroup(m_node.get(), nullptr);
    for (auto const& child : ChildrenOf(m_node.get()))
        InitSegmentGroupLODs(batchNode, child.get());
}

void BoxedNode::InitSegmentGroupLODs(ManualBatchSceneNode* batchNode, lumora::scene::ISceneNode* node)
{
    for (auto const& child : ChildrenOf(node)) {
        // One "l0_" child is enough to mark the parent; returning here keeps a second one from
        // reserving the parent again.
        if (StartsWith(child.get(), "l0_")) {
            InitSegmentGroupLOD(batchNode, node);
            return;
        }
        InitSegmentGroupLODs(batchNode, child.get());
    }
}

void BoxedNode::InitSegmentGroupLOD(ManualBatchSceneNode* batchNode, lumora::scene::ISceneNode* node)
{
    BatchSegmentGroup* group = batchNode->ReserveSegmentGroup(node, std::make_unique<BatchSegmentGroupLOD>(m_sceneManager));
    // A room without batch geometry of its own has nothing to hang levels on.
    if (!group || !m_segmentGroup)
        return;
    m_segmentGroup->AddChild(group);
    for (auto const& child : ChildrenOf(node)) {
        // The digit becomes the child's slot in the group, so "l2_" goes to slot 2; children
        // without a level name are passed over.
        int const level = LevelOfName(child.get());
        if (level >= 0)
            group->AddChild(batchNode->ReserveSegmentGroup(child.get(), nullptr), static_cast<std::size_t>(level));
    }
}
