/*
 * Sets up the scene node base for cameras, with the rotation turned into a quaternion, and turns
 * automatic culling off; the culling consumer gets a single entry with null data.
 */
#include "lumora/scene/camera/ICameraSceneNode.h"

#include "lumora/scene/culling/ICullingDataConsumer.h"

namespace lumora::scene {

ICameraSceneNode::ICameraSceneNode(int id, const core::vector3df& position, const core::vector3df& rotation,
                                   const core::vector3df& scale)
    : ISceneNode(id, position, core::quaternion(rotation.X, rotation.Y, rotation.Z), scale)
{
}

E_CULLING_TYPE ICameraSceneNode::getAutomaticCulling(const void*) const
{
    return EAC_OFF;
}

void ICameraSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

} // namespace lumora::scene
