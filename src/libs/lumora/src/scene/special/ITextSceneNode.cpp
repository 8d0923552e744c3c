/*
 * Gives text nodes their starting state, with identity rotation and unit scale at the given
 * position, and passes them to the culling consumer.
 */
#include "lumora/scene/special/ITextSceneNode.h"

#include "lumora/scene/culling/ICullingDataConsumer.h"

namespace lumora::scene {

ITextSceneNode::ITextSceneNode(int id, const core::vector3df& position)
    : ISceneNode(id, position, core::quaternion(0.0f, 0.0f, 0.0f, 1.0f), core::vector3df(1.0f, 1.0f, 1.0f))
{
}

void ITextSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

} // namespace lumora::scene
