/*
 * Re-aims the camera at each registration, at TargetNode's position or else 100 units along its
 * own negative Z axis, before the base class builds the matrices.
 */
#include "lumora/scene/camera/CCameraTargetTrackerSceneNode.h"

namespace lumora::scene {

bool CCameraTargetTrackerSceneNode::onRegisterSceneNode(const void* context)
{
    if (TargetNode) {
        setTarget(TargetNode->getAbsolutePosition());
        updateAbsolutePosition(false);
    } else {
        core::vector3df ahead(0.0f, 0.0f, -100.0f);
        getAbsoluteTransformation().transformVect(ahead);
        setTarget(ahead);
    }
    return CCameraSceneNode::onRegisterSceneNode(context);
}

} // namespace lumora::scene
