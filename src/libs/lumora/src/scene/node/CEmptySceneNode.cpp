/*
 * A node that draws nothing: it offers a stored box and its type, and clones itself.
 */
#include "lumora/scene/node/CEmptySceneNode.h"

namespace lumora::scene {

void CEmptySceneNode::render(void*) {}

const core::aabbox3df& CEmptySceneNode::getBoundingBox() const
{
    return Box;
}

E_SCENE_NODE_TYPE CEmptySceneNode::getType() const
{
    return ESNT_EMPTY;
}

boost::intrusive_ptr<ISceneNode> CEmptySceneNode::clone() const
{
    boost::intrusive_ptr<CEmptySceneNode> copy(new CEmptySceneNode(ID));
    copy->cloneMembers(this);
    // cloneMembers knows only the base class's fields, so Box is copied here.
    copy->Box = Box;
    return copy;
}

} // namespace lumora::scene
