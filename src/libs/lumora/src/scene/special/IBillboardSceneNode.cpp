/*
 * Gives billboard nodes their starting state, with identity rotation and unit scale at the given
 * position, and passes them to the culling consumer.
 */
#include "lumora/scene/special/IBillboardSceneNode.h"

#include "lumora/scene/culling/ICullingDataConsumer.h"

namespace lumora::scene {

IBillboardSceneNode::IBillboardSceneNode(int id, const core::vector3df& position)
    : ISceneNode(id, position, core::quaternion(0.0f, 0.0f, 0.0f, 1.0f), core::vector3df(1.0f, 1.0f, 1.0f))
{
}

void IBillboardSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

} // namespace lumora::scene
