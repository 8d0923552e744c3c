#pragma once
// Collision and projection queries on the scene. Only the projection the scene nodes draw with
// is declared here.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::scene {

class ICameraSceneNode;

class ISceneCollisionManager : public IReferenceCounted {
public:
    // The pixel where a world point lands through camera (null: the active camera).
    virtual core::vector2d<int> getScreenCoordinatesFrom3DPosition(const core::vector3df& position,
                                                                   const boost::intrusive_ptr<ICameraSceneNode>& camera) = 0;
};

} // namespace lumora::scene
