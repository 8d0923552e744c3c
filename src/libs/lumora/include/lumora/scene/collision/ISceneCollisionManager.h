#pragma once
// The scene's geometric questions: where a point lands on the screen, which ray a pixel casts,
// which node a ray hits by bounding box, where a segment first meets a selector's triangles,
// and where a moving ellipsoid comes to rest after sliding along them. Failures are told by
// sentinel results, never by exceptions. Only the projection is required of an implementation;
// the other questions answer their "nothing" results unless overridden.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/line3d.h"
#include "lumora/core/triangle3d.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::scene {

class ICameraSceneNode;
class ISceneNode;
class ITriangleSelector;

class ISceneCollisionManager : public virtual IReferenceCounted {
public:
    ~ISceneCollisionManager() override = default;

    // The nearest point where the segment meets the selector's triangles, and that triangle;
    // the outputs are written only on a hit.
    virtual bool getCollisionPoint(const core::line3df& /*ray*/,
                                   const boost::intrusive_ptr<ITriangleSelector>& /*selector*/,
                                   core::vector3df& /*point*/, core::triangle3df& /*triangle*/)
    {
        return false;
    }
    // The centre where an ellipsoid moving by velocity comes to rest, then falls by gravity;
    // falling tells whether the gravity pass touched nothing.
    virtual core::vector3df getCollisionResultPosition(const boost::intrusive_ptr<ITriangleSelector>& /*selector*/,
                                                       const core::vector3df& position,
                                                       const core::vector3df& /*radius*/,
                                                       const core::vector3df& /*velocity*/,
                                                       core::triangle3df& /*triangle*/, bool& /*falling*/,
                                                       float /*standOff*/, const core::vector3df& /*gravity*/)
    {
        return position;
    }
    // A null camera means the scene's active camera. The zero segment when there is none.
    virtual core::line3df getRayFromScreenCoordinates(const core::vector2d<int>& /*pixel*/,
                                                      const boost::intrusive_ptr<ICameraSceneNode>& /*camera*/)
    {
        return core::line3df(0, 0, 0, 0, 0, 0);
    }
    // (-1000, -1000) without a camera or driver, (-10000, -10000) behind the camera.
    virtual core::vector2d<int> getScreenCoordinatesFrom3DPosition(
        const core::vector3df& position, const boost::intrusive_ptr<ICameraSceneNode>& camera) = 0;
    // A zero id mask accepts every id.
    virtual boost::intrusive_ptr<ISceneNode> getSceneNodeFromScreenCoordinatesBB(const core::vector2d<int>& pixel,
                                                                               int idMask, bool skipDebugObjects);
    // Only descendants of start (the root when null) are candidates.
    virtual boost::intrusive_ptr<ISceneNode> getSceneNodeFromRayBB(core::line3df ray, int idMask,
                                                                 bool skipDebugObjects,
                                                                 const boost::intrusive_ptr<ISceneNode>& start);
    virtual boost::intrusive_ptr<ISceneNode> getSceneNodeFromCameraBB(
        const boost::intrusive_ptr<ICameraSceneNode>& camera, int idMask, bool skipDebugObjects);
};

} // namespace lumora::scene
