/*
 * Takes a node's position and box once, at construction; FreeSceneNode drops only the node
 * reference, so both values outlast it while GetName falls back to "unnamed".
 */
#include "Scene/BoxedNode.h"

#include "lumora/scene/node/ISceneNode.h"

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
