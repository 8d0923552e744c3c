/*
 * Answers picking and movement queries for a scene: rays and screen pixels tested against triangle
 * selectors or node boxes, and an ellipsoid moved through a selector's triangles. The public calls
 * hand results back through their return value and reference parameters. A movement query keeps
 * its working state in one SCollisionData record, which collideWithWorld and
 * testTriangleIntersection share, while candidate triangles go through the member array that
 * prepareBuffer sizes beforehand.
 */
#pragma once
// The scene manager's collision manager. Holds one triangle array reused by every query, so
// one query runs at a time (main thread). The ellipsoid slide works in ellipsoid space, where
// each coordinate is divided by the matching radius and the ellipsoid is the unit sphere.
#include "lumora/memory/LumoraAllocator.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <vector>

namespace lumora::scene {

// A pointer is all this header needs, so the forward declaration avoids including the scene
// manager's header.
class CSceneManager;

class CSceneCollisionManager : public ISceneCollisionManager {
public:
    struct SCollisionData {
        // The divisor for ellipsoid space: with radius (2, 4, 2) the world point (6, 8, 2) becomes
        // (3, 2, 1). A zero component would make that division meaningless.
        core::vector3df Radius;
        core::vector3df WorldVelocity;
        core::vector3df WorldPosition;
        core::vector3df Velocity;
        core::vector3df Direction;
        core::vector3df BasePoint;
        bool HitFound = false;
        // Starts at 0, which could also be read as a contact at no distance, so check HitFound
        // first.
        float NearestDistance = 0.0f;
        core::vector3df HitPoint;
        core::triangle3df HitTriangle;
        int HitCount = 0;
        float StandOff = 0.0f;
        // Holds no reference; the caller's intrusive pointer must keep the selector alive while
        // the record is in use.
        ITriangleSelector* Selector = nullptr;
    };

    CSceneCollisionManager(CSceneManager* sceneManager, const boost::intrusive_ptr<video::IVideoDriver>& driver);

    bool getCollisionPoint(const core::line3df& ray, const boost::intrusive_ptr<ITriangleSelector>& selector,
                           core::vector3df& point, core::triangle3df& triangle) override;
    core::vector3df getCollisionResultPosition(const boost::intrusive_ptr<ITriangleSelector>& selector,
                                               const core::vector3df& position, const core::vector3df& radius,
                                               const core::vector3df& velocity, core::triangle3df& triangle,
                                               bool& falling, float standOff,
                                               const core::vector3df& gravity) override;
    core::line3df getRayFromScreenCoordinates(const core::vector2d<int>& pixel,
                                              const boost::intrusive_ptr<ICameraSceneNode>& camera) override;
    core::vector2d<int> getScreenCoordinatesFrom3DPosition(const core::vector3df& position,
                                                           const boost::intrusive_ptr<ICameraSceneNode>& camera) override;
    boost::intrusive_ptr<ISceneNode> getSceneNodeFromScreenCoordinatesBB(const core::vector2d<int>& pixel, int idMask,
                                                                       bool skipDebugObjects) override;
    // The ray is passed by value, so changes made to it during the search never reach the caller.
    boost::intrusive_ptr<ISceneNode> getSceneNodeFromRayBB(core::line3df ray, int idMask, bool skipDebugObjects,
                                                         const boost::intrusive_ptr<ISceneNode>& start) override;
    boost::intrusive_ptr<ISceneNode> getSceneNodeFromCameraBB(const boost::intrusive_ptr<ICameraSceneNode>& camera,
                                                            int idMask, bool skipDebugObjects) override;

    // Takes the inputs of getCollisionResultPosition in another order: standOff and gravity come
    // before the triangle and falling outputs here, after them there.
    core::vector3df collideEllipsoidWithWorld(const boost::intrusive_ptr<ITriangleSelector>& selector,
                                              const core::vector3df& position, const core::vector3df& radius,
                                              const core::vector3df& velocity, float standOff,
                                              const core::vector3df& gravity, core::triangle3df& triangle,
                                              bool& falling);

    // The smallest root of a*t*t + b*t + c in the open interval (0, maxRoot).
    static bool getLowestRoot(float a, float b, float c, float maxRoot, float* root);

protected:
    // bestDistance and bestNode are passed by reference, so one pair can carry the best candidate
    // from call to call.
    void getPickedNodeBB(const ISceneNode* node, const core::line3df& ray, int idMask, bool skipDebugObjects,
                         float& bestDistance, boost::intrusive_ptr<ISceneNode>& bestNode) const;
    core::vector3df collideWithWorld(int depth, SCollisionData& data, const core::vector3df& position,
                                     const core::vector3df& velocity);
    // Being static, it cannot reach the manager's members; whatever it needs besides the triangle
    // must be in data.
    static bool testTriangleIntersection(SCollisionData* data, const core::triangle3df& triangle);
    // Resizes the scratch array to the selector's size; false when it cannot hold a triangle.
    bool prepareBuffer(const ITriangleSelector& selector);

    // A raw pointer that keeps nothing alive, unlike the counted reference to the driver below.
    CSceneManager* SceneManager;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    // Resizing may move the storage, so pointers into it must not be kept across queries.
    std::vector<core::triangle3df, memory::LumoraAllocator<core::triangle3df>> TriangleBuffer;
};

} // namespace lumora::scene
