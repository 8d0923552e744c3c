/*
 * Gives base answers to the node queries by screen point, ray and camera: each one ignores its
 * arguments and returns a null pointer. Callers must therefore be ready for null, which here comes
 * back whatever the scene holds.
 */
#include "lumora/scene/collision/ISceneCollisionManager.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::scene {

boost::intrusive_ptr<ISceneNode> ISceneCollisionManager::getSceneNodeFromScreenCoordinatesBB(const core::vector2d<int>&,
                                                                                           int, bool)
{
    return nullptr;
}

boost::intrusive_ptr<ISceneNode> ISceneCollisionManager::getSceneNodeFromRayBB(core::line3df, int, bool,
                                                                             const boost::intrusive_ptr<ISceneNode>&)
{
    return nullptr;
}

boost::intrusive_ptr<ISceneNode> ISceneCollisionManager::getSceneNodeFromCameraBB(
    const boost::intrusive_ptr<ICameraSceneNode>&, int, bool)
{
    return nullptr;
}

} // namespace lumora::scene
