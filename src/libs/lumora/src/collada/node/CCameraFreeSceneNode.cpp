/*
 * Aims a camera from its record whenever the node registers. The record's up and direction vectors
 * go through the node's absolute transformation, and only then does the base camera's registration
 * run.
 */
#include "lumora/collada/node/CCameraFreeSceneNode.h"

#include "vnf/base/FourCC.h"

#include <algorithm>

namespace lumora::collada {

bool CCameraFreeSceneNode::onRegisterSceneNode(const void* context)
{
    const core::matrix4& m = getAbsoluteTransformation();
    core::vector3df up(Camera->Up[0], Camera->Up[1], Camera->Up[2]);
    m.rotateVect(up);
    setUpVector(up);
    const core::vector3df position = m.getTranslation();
    // The largest signed coordinate, or 1 if that is greater, scales the direction: position (10,
    // 500, -3) gives k = 500.
    const float k = std::max({position.X, position.Y, position.Z, 1.0f});
    core::vector3df target = core::vector3df(Camera->Direction[0], Camera->Direction[1], Camera->Direction[2]) * k;
    m.transformVect(target);
    setTarget(target);
    // The record gives the view direction: the tracker's own aiming step is not run.
    return scene::CCameraSceneNode::onRegisterSceneNode(context);
}

scene::E_SCENE_NODE_TYPE CCameraFreeSceneNode::getType() const
{
    return static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeC"));
}

} // namespace lumora::collada
