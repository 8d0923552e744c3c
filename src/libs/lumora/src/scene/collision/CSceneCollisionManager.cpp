/*
 * Converts between screen pixels and world rays, picks scene nodes by their bounding boxes, finds
 * the nearest triangle a segment meets, and moves an ellipsoid through triangles with sliding and
 * gravity. Picking builds a ray and walks the node tree with it. The segment and ellipsoid tests
 * ask a selector for triangles near the path and check them one by one. Both use the one
 * TriangleBuffer, sized by prepareBuffer before each query, so its contents last only until the
 * next query. Ellipsoid state travels in SCollisionData through the recursive passes.
 */
#include "lumora/scene/collision/CSceneCollisionManager.h"

#include "scene/node/SceneNodeMath.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/collision/ITriangleSelector.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "vnf/base/Saturate.h"

#include <cmath>
#include <limits>
#include <utility>

namespace lumora::scene {

namespace {

constexpr float kMaxFloat = std::numeric_limits<float>::max();

core::rect<int> currentViewport(const video::IVideoDriver* driver)
{
    const video::IRenderTarget* target = driver != nullptr ? driver->getCurrentRenderTarget() : nullptr;
    return target != nullptr ? target->getViewport() : core::rect<int>(0, 0, 0, 0);
}

} // namespace

CSceneCollisionManager::CSceneCollisionManager(CSceneManager* sceneManager,
                                               const boost::intrusive_ptr<video::IVideoDriver>& driver)
    : SceneManager(sceneManager), Driver(driver)
{
}

// Sizes the buffer for the selector's full triangle count, so a query has room for whatever part
// of it matches. False means there is nothing to test.
bool CSceneCollisionManager::prepareBuffer(const ITriangleSelector& selector)
{
    const int count = selector.getTriangleCount();
    if (count <= 0)
        return false;
    TriangleBuffer.resize(static_cast<std::size_t>(count));
    return true;
}

// ---- screen and rays ----

core::vector2d<int> CSceneCollisionManager::getScreenCoordinatesFrom3DPosition(
    const core::vector3df& position, const boost::intrusive_ptr<ICameraSceneNode>& camera)
{
    // Stands for a missing manager, driver or camera; a point behind the camera gives (-10000,
    // -10000) instead.
    const core::vector2d<int> none(-1000, -1000);
    if (SceneManager == nullptr || !Driver)
        return none;
    ICameraSceneNode* cam = camera ? camera.get() : SceneManager->getActiveCamera().get();
    if (cam == nullptr)
        return none;

    const core::rect<int> viewport = currentViewport(Driver.get());
    const int hw = (viewport.LowerRightCorner.X - viewport.UpperLeftCorner.X) / 2;
    const int hh = (viewport.LowerRightCorner.Y - viewport.UpperLeftCorner.Y) / 2;

    const core::matrix4& projection = cam->getProjectionMatrix();
    const core::matrix4& view = cam->getViewMatrix();
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    if (view.getDefinitelyIdentityMatrix())
        m = projection;
    else if (projection.getDefinitelyIdentityMatrix())
        m = view;
    else
        m = projection * view;

    const float* M = m.pointer();
    const float x = position.X, y = position.Y, z = position.Z;
    // The translation sits in elements 12 to 15. The row for depth is left out, since a pixel
    // position does not need it.
    const float X = M[0] * x + M[4] * y + M[8] * z + M[12];
    const float Y = M[1] * x + M[5] * y + M[9] * z + M[13];
    const float W = M[3] * x + M[7] * y + M[11] * z + M[15];
    if (W < 0.0f)
        return core::vector2d<int>(-10000, -10000);
    // W of 0 would divide by zero, so the coordinates are then used undivided.
    const float div = W == 0.0f ? 1.0f : 1.0f / W;
    // Far-off points overflow an int: saturate instead of the undefined cast.
    const int sx = vnf::SaturateCast<int>(0.5f + div * (static_cast<float>(hw) * X));
    const int sy = vnf::SaturateCast<int>(0.5f + static_cast<float>(hh) * (div * Y));
    // Clip Y points up and pixel Y down, hence the minus. In an 800 by 600 viewport, X/W = 0.5 and
    // Y/W = 0.5 land near (600, 150). The sums are done in double because hw plus a saturated sx
    // can pass the int range.
    return core::vector2d<int>(vnf::SaturateCast<int>(static_cast<double>(hw) + sx),
                               vnf::SaturateCast<int>(static_cast<double>(hh) - sy));
}

core::line3df CSceneCollisionManager::getRayFromScreenCoordinates(const core::vector2d<int>& pixel,
                                                                  const boost::intrusive_ptr<ICameraSceneNode>& camera)
{
    // This zero-length ray is the failure result; getSceneNodeFromScreenCoordinatesBB recognises
    // it by start being equal to end.
    core::line3df ray(0, 0, 0, 0, 0, 0);
    if (SceneManager == nullptr)
        return ray;
    ICameraSceneNode* cam = camera ? camera.get() : SceneManager->getActiveCamera().get();
    if (cam == nullptr || !Driver)
        return ray;
    const core::rect<int> viewport = currentViewport(Driver.get());
    const int width = viewport.LowerRightCorner.X - viewport.UpperLeftCorner.X;
    const int height = viewport.LowerRightCorner.Y - viewport.UpperLeftCorner.Y;
    // An empty viewport has no pixels to cast through.
    if (width <= 0 || height <= 0)
        return ray;

    const SViewFrustum& f = cam->getViewFrustum();
    const core::vector3df farLeftUp = f.getFarCorner(SViewFrustum::VF_TOP_PLANE, SViewFrustum::VF_LEFT_PLANE);
    const core::vector3df across =
        f.getFarCorner(SViewFrustum::VF_TOP_PLANE, SViewFrustum::VF_RIGHT_PLANE) - farLeftUp;
    const core::vector3df down = f.getFarCorner(SViewFrustum::VF_BOTTOM_PLANE, SViewFrustum::VF_LEFT_PLANE) - farLeftUp;
    // Fractions of the viewport, used to step over the far plane from its top left corner. Pixel
    // (200, 300) of 800 by 600 gives 0.25 and 0.5: a quarter of the way across and halfway down.
    const float dx = static_cast<float>(pixel.X) / static_cast<float>(width);
    const float dy = static_cast<float>(pixel.Y) / static_cast<float>(height);

    ray.end = farLeftUp + across * dx + down * dy;
    ray.start = f.CameraPosition;
    // Without perspective the start has to move with the pixel, or the rays would fan out from one
    // point. The centre, 0.5 and 0.5, gives no shift.
    if (cam->isOrthogonal())
        ray.start = f.CameraPosition + across * (dx - 0.5f) + down * (dy - 0.5f);
    return ray;
}

// ---- picking ----

boost::intrusive_ptr<ISceneNode> CSceneCollisionManager::getSceneNodeFromScreenCoordinatesBB(
    const core::vector2d<int>& pixel, int idMask, bool skipDebugObjects)
{
    const core::line3df ray = getRayFromScreenCoordinates(pixel, nullptr);
    if (ray.start == ray.end)
        return nullptr;
    return getSceneNodeFromRayBB(ray, idMask, skipDebugObjects, nullptr);
}

boost::intrusive_ptr<ISceneNode> CSceneCollisionManager::getSceneNodeFromCameraBB(
    const boost::intrusive_ptr<ICameraSceneNode>& camera, int idMask, bool skipDebugObjects)
{
    if (!camera)
        return nullptr;
    const core::vector3df start = camera->getAbsolutePosition();
    const core::vector3df direction = normalized(camera->getTarget() - start);
    const core::vector3df end = start + direction * camera->getFarValue();
    return getSceneNodeFromRayBB(core::line3df(start, end), idMask, skipDebugObjects, nullptr);
}

boost::intrusive_ptr<ISceneNode> CSceneCollisionManager::getSceneNodeFromRayBB(
    core::line3df ray, int idMask, bool skipDebugObjects, const boost::intrusive_ptr<ISceneNode>& start)
{
    // The search covers what lies below this node; the node itself is not tested.
    const ISceneNode* from = start ? start.get() : (SceneManager != nullptr ? SceneManager->getRootSceneNode() : nullptr);
    if (from == nullptr)
        return nullptr;
    float bestDistance = kMaxFloat;
    boost::intrusive_ptr<ISceneNode> best;
    getPickedNodeBB(from, ray, idMask, skipDebugObjects, bestDistance, best);
    return best;
}

// Walks the tree depth first and carries the best hit in the two reference arguments, so the
// caller must start bestDistance high. An invisible child is skipped with its whole subtree, while
// one ruled out by the mask or the debug flag still has its children searched.
void CSceneCollisionManager::getPickedNodeBB(const ISceneNode* node, const core::line3df& ray, int idMask,
                                             bool skipDebugObjects, float& bestDistance,
                                             boost::intrusive_ptr<ISceneNode>& bestNode) const
{
    for (const ISceneNode& childRef : node->getChildren()) {
        ISceneNode* child = const_cast<ISceneNode*>(&childRef);
        if (!child->isVisible())
            continue;
        // A mask of 0 admits any ID; otherwise one shared bit is enough. Mask 4 admits ID 6 but
        // not ID 3.
        const bool candidate = !(skipDebugObjects && child->isDebugObject())
                               && (idMask == 0 || (child->getID() & idMask) != 0);
        if (candidate) {
            core::matrix4 inverse(core::matrix4::EM4CONST_NOTHING);
            // No inverse: neither the node nor anything below it can be hit.
            if (!child->getAbsoluteTransformation().getInverse(inverse))
                continue;
            // The ray is taken into the child's own space, where its bounding box is aligned with
            // the axes.
            core::vector3df start, end;
            inverse.transformVect(start, ray.start);
            inverse.transformVect(end, ray.end);
            const core::aabbox3df& box = child->getBoundingBox();
            if (box.intersectsWithLine(start, end)) {
                core::vector3df corners[8];
                box.getEdges(corners);
                float distance = 0.0f;
                // A box is ranked by its farthest corner, as a squared distance. A small box
                // inside a large one can therefore win although the ray enters the large one
                // first.
                for (const core::vector3df& c : corners) {
                    const float d = c.getDistanceFromSQ(start);
                    if (d > distance)
                        distance = d;
                }
                if (distance < bestDistance) {
                    bestDistance = distance;
                    bestNode = child;
                }
            }
        }
        getPickedNodeBB(child, ray, idMask, skipDebugObjects, bestDistance, bestNode);
    }
}

// ---- segment hit ----

bool CSceneCollisionManager::getCollisionPoint(const core::line3df& ray,
                                               const boost::intrusive_ptr<ITriangleSelector>& selector,
                                               core::vector3df& point, core::triangle3df& triangle)
{
    // On a false return, point and triangle keep the values the caller gave them.
    if (!selector || !prepareBuffer(*selector))
        return false;
    core::aabbox3df box(ray.start);
    box.addInternalPoint(ray.end);
    int count = 0;
    selector->getTriangles(TriangleBuffer.data(), static_cast<int>(TriangleBuffer.size()), count, box, nullptr);
    if (count <= 0)
        return false;
    if (static_cast<std::size_t>(count) > TriangleBuffer.size())
        count = static_cast<int>(TriangleBuffer.size());

    const core::vector3df dir = normalized(ray.end - ray.start);
    const float lengthSQ = ray.start.getDistanceFromSQ(ray.end);
    float nearest = kMaxFloat;
    bool found = false;

    for (int i = 0; i < count; ++i) {
        const core::triangle3df& t = TriangleBuffer[static_cast<std::size_t>(i)];
        const core::vector3df* p[3] = {&t.pointA, &t.pointB, &t.pointC};
        bool outside = false;
        // Drops a triangle when all three corners lie beyond the same face of the box. One whose
        // corners lie beyond different faces may still cross it and is kept.
        for (int axis = 0; axis < 3 && !outside; ++axis) {
            const auto coord = [axis](const core::vector3df& v) { return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z); };
            const float lo = coord(box.MinEdge);
            const float hi = coord(box.MaxEdge);
            outside = (coord(*p[0]) < lo && coord(*p[1]) < lo && coord(*p[2]) < lo)
                      || (coord(*p[0]) > hi && coord(*p[1]) > hi && coord(*p[2]) > hi);
        }
        if (outside)
            continue;
        // No test on the corners' distances: a large triangle can be met nearer than all its
        // corners, behind a smaller one met first.
        const core::vector3df n = normalized(t.getNormal());
        const float d = n.dotProduct(dir);
        // The segment runs along the triangle's plane, and dividing by d would give a meaningless
        // distance. The absolute value lets both faces of a triangle be hit.
        if (std::fabs(d) <= 1e-6f)
            continue;
        const core::vector3df hit = ray.start + dir * (-(n.dotProduct(ray.start) - n.dotProduct(t.pointA)) / d);
        if (!t.isPointInside(hit))
            continue;
        const float s = hit.getDistanceFromSQ(ray.start);
        const float e = hit.getDistanceFromSQ(ray.end);
        // A hit on the line lies between the ends when it is nearer to each of them than they are
        // to each other. With length 10, a hit at 4 gives 16 and 36, both below 100; one at 12
        // gives 144 and fails. Hits exactly on an end do not count, nor does a segment of zero
        // length.
        if (s < lengthSQ && e < lengthSQ && s < nearest) {
            nearest = s;
            point = hit;
            triangle = t;
            found = true;
        }
    }
    return found;
}

// ---- ellipsoid movement ----

core::vector3df CSceneCollisionManager::getCollisionResultPosition(
    const boost::intrusive_ptr<ITriangleSelector>& selector, const core::vector3df& position,
    const core::vector3df& radius, const core::vector3df& velocity, core::triangle3df& triangle, bool& falling,
    float standOff, const core::vector3df& gravity)
{
    return collideEllipsoidWithWorld(selector, position, radius, velocity, standOff, gravity, triangle, falling);
}

// Divides space by the radius so that the ellipsoid becomes a sphere of radius 1: with radius (2,
// 4, 2), position (10, 8, 6) becomes (5, 2, 3). The velocity is followed first, then gravity from
// where that ended. A zero radius would divide by zero, so the position comes back as it was, with
// triangle and falling untouched. standOff is not divided and counts in the scaled units.
core::vector3df CSceneCollisionManager::collideEllipsoidWithWorld(
    const boost::intrusive_ptr<ITriangleSelector>& selector, const core::vector3df& position,
    const core::vector3df& radius, const core::vector3df& velocity, float standOff, const core::vector3df& gravity,
    core::triangle3df& triangle, bool& falling)
{
    if (!selector || radius.X == 0.0f || radius.Y == 0.0f || radius.Z == 0.0f)
        return position;

    SCollisionData data;
    data.Radius = radius;
    data.WorldVelocity = velocity;
    data.WorldPosition = position;
    data.NearestDistance = kMaxFloat;
    data.Selector = selector.get();
    data.StandOff = standOff;
    data.HitCount = 0;

    core::vector3df result = collideWithWorld(0, data, position / radius, velocity / radius);
    falling = false;
    if (gravity != core::vector3df(0.0f, 0.0f, 0.0f)) {
        data.WorldPosition = result * radius;
        data.WorldVelocity = gravity;
        // Cleared so that falling depends on the gravity pass alone. With gravity set, triangle
        // therefore also comes from that pass.
        data.HitCount = 0;
        result = collideWithWorld(0, data, result, gravity / radius);
        falling = data.HitCount == 0;
    }
    if (data.HitCount != 0) {
        triangle = data.HitTriangle;
        // The hit was recorded in scaled space, so its corners are taken back to world units.
        triangle.pointA *= radius;
        triangle.pointB *= radius;
        triangle.pointC *= radius;
    }
    return result * radius;
}

core::vector3df CSceneCollisionManager::collideWithWorld(int depth, SCollisionData& data,
                                                         const core::vector3df& position,
                                                         const core::vector3df& velocity)
{
    // Depths 0 to 5 make at most six passes; after that the rest of the slide is dropped and the
    // body stays where it got to.
    if (depth > 5)
        return position;

    data.Velocity = velocity;
    data.Direction = normalized(velocity);
    data.BasePoint = position;
    data.HitFound = false;
    data.NearestDistance = kMaxFloat;

    // The query box is in world units and grown by the radius, since the body reaches that far
    // around its path. The scale matrix below then brings the returned triangles into unit-sphere
    // space.
    core::aabbox3df box(data.WorldPosition);
    box.addInternalPoint(data.WorldPosition + data.WorldVelocity);
    box.MinEdge -= data.Radius;
    box.MaxEdge += data.Radius;

    core::matrix4 scale(core::matrix4::EM4CONST_IDENTITY);
    scale[0] = 1.0f / data.Radius.X;
    scale[5] = 1.0f / data.Radius.Y;
    scale[10] = 1.0f / data.Radius.Z;
    // The elements were written one by one, so the flag is cleared here; a selector that trusts an
    // identity flag would hand the triangles back unscaled.
    scale.setDefinitelyIdentityMatrix(false);

    int count = 0;
    if (prepareBuffer(*data.Selector))
        data.Selector->getTriangles(TriangleBuffer.data(), static_cast<int>(TriangleBuffer.size()), count, box, &scale);
    if (static_cast<std::size_t>(count) > TriangleBuffer.size())
        count = static_cast<int>(TriangleBuffer.size());
    for (int i = 0; i < count; ++i)
        testTriangleIntersection(&data, TriangleBuffer[static_cast<std::size_t>(i)]);

    if (!data.HitFound)
        return position + velocity;

    const core::vector3df destination = position + velocity;
    core::vector3df newBase = position;
    // The body stops StandOff short of the contact, and the hit point is pulled back by the same
    // amount so that the slide plane moves with it. A body already closer than StandOff does not
    // advance.
    if (data.NearestDistance >= data.StandOff) {
        const core::vector3df v = normalized(velocity) * (data.NearestDistance - data.StandOff);
        newBase = data.BasePoint + v;
        data.HitPoint -= normalized(v) * data.StandOff;
    }

    // The rest of the move is projected onto the plane through the hit point, facing the sphere's
    // centre. With no stand-off, a sphere at (0, 2, 0) moving (3, -3, 0) over ground at height 0
    // stops at (1, 1, 0) and touches (1, 0, 0). The destination (3, -1, 0) becomes (3, 0, 0),
    // leaving a new velocity of (2, 0, 0).
    const core::vector3df slideNormal = normalized(newBase - data.HitPoint);
    const core::vector3df newDestination =
        destination - slideNormal * (slideNormal.dotProduct(destination) - slideNormal.dotProduct(data.HitPoint));
    const core::vector3df newVelocity = newDestination - data.HitPoint;
    if (newVelocity.getLength() < data.StandOff)
        return newBase;
    return collideWithWorld(depth + 1, data, newBase, newVelocity);
}

// Sweeps the unit sphere along Velocity against one triangle: first the face, then corners and
// edges if the face is not met. True means the hit became the nearest so far. Corner order
// matters, because it decides which way the normal faces.
bool CSceneCollisionManager::testTriangleIntersection(SCollisionData* data, const core::triangle3df& triangle)
{
    const core::vector3df& A = triangle.pointA;
    const core::vector3df& B = triangle.pointB;
    const core::vector3df& C = triangle.pointC;
    const core::vector3df n = normalized((B - A).crossProduct(C - A));
    // Only triangles facing the movement count.
    if (n.dotProduct(data->Direction) > 0.0f)
        return false;

    const float dist = n.dotProduct(data->BasePoint) - n.dotProduct(A);
    const float nv = n.dotProduct(data->Velocity);
    bool embedded = false;
    float t0 = 0.0f;
    // Moving along the plane: with the centre 1 or more away the sphere cannot reach it. Otherwise
    // it cuts the plane throughout, so there is no first touch and just corners and edges are
    // tested.
    if (std::fabs(nv) <= 1e-6f) {
        if (std::fabs(dist) >= 1.0f)
            return false;
        embedded = true;
    } else {
        // Times at which the centre is 1 from the plane on either side. With dist 3 and nv -4 they
        // are 1 and 0.5; swapped, the sphere touches the plane from halfway through the move until
        // its end.
        t0 = (-1.0f - dist) / nv;
        float t1 = (1.0f - dist) / nv;
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > 1.0f || t1 < 0.0f)
            return false;
        if (t0 < 0.0f)
            t0 = 0.0f;
    }

    core::vector3df contact;
    bool found = false;
    float t = 1.0f;

    if (!embedded) {
        // The point of the sphere that touches the plane at t0.
        const core::vector3df p = data->BasePoint - n + data->Velocity * t0;
        const core::vector3df f = B - A, g = C - A, w = p - A;
        const float a = f.dotProduct(f), b = f.dotProduct(g), c = g.dotProduct(g);
        const float d = w.dotProduct(f), e = w.dotProduct(g);
        // Scaled weights of p along the two sides from A, kept undivided so that their signs
        // decide. With sides (1, 0, 0) and (0, 1, 0), w = (0.25, 0.25, 0) gives x = y = 0.25 and z
        // = -0.5, which is inside; (0.75, 0.75, 0) gives z = 0.5, outside.
        const float x = d * c - e * b;
        const float y = e * a - d * b;
        const float z = x + y - (a * c - b * b);
        if (std::signbit(z) && !std::signbit(x) && !std::signbit(y)) {
            found = true;
            contact = p;
            t = t0;
        }
    }

    if (!found) {
        const core::vector3df& velocity = data->Velocity;
        const core::vector3df& base = data->BasePoint;
        const float a = velocity.dotProduct(velocity);
        float root = 0.0f;
        for (const core::vector3df* P : {&A, &B, &C}) {
            if (found)
                break;
            // Solves for the time at which the centre is exactly 1 from the corner. From here on t
            // is the upper limit, so an edge replaces an earlier find if it is met sooner.
            const float b = 2.0f * velocity.dotProduct(base - *P);
            const float c = P->getDistanceFromSQ(base) - 1.0f;
            if (getLowestRoot(a, b, c, t, &root)) {
                t = root;
                contact = *P;
                found = true;
            }
        }
        const core::vector3df* edges[3][2] = {{&A, &B}, {&B, &C}, {&C, &A}};
        for (const auto& edge : edges) {
            const core::vector3df e = *edge[1] - *edge[0];
            const core::vector3df w = *edge[0] - base;
            const float ee = e.dotProduct(e);
            const float ev = e.dotProduct(velocity);
            const float ew = e.dotProduct(w);
            // The same for the endless line through the edge. An edge of zero length makes ea 0,
            // which getLowestRoot refuses, so the division by ee below is not reached.
            const float ea = ee * -velocity.dotProduct(velocity) + ev * ev;
            const float eb = ee * 2.0f * velocity.dotProduct(w) - 2.0f * ev * ew;
            const float ec = ee * (1.0f - w.dotProduct(w)) + ew * ew;
            if (getLowestRoot(ea, eb, ec, t, &root)) {
                // Where along the edge the contact lies, 0 at its first corner and 1 at its
                // second; beyond that the line is met but not the edge.
                const float f = (ev * root - ew) / ee;
                if (f >= 0.0f && f <= 1.0f) {
                    t = root;
                    contact = *edge[0] + e * f;
                    found = true;
                }
            }
        }
    }

    if (!found)
        return false;
    // t is a fraction of the move, so the length turns it into a distance that can be compared
    // with StandOff.
    const float distance = t * data->Velocity.getLength();
    if (!data->HitFound || distance < data->NearestDistance) {
        data->NearestDistance = distance;
        data->HitPoint = contact;
        data->HitFound = true;
        data->HitTriangle = triangle;
        ++data->HitCount;
        return true;
    }
    return false;
}

// Gives the smaller root lying strictly between 0 and maxRoot. Roots -0.2 and 0.4 with a limit of
// 1 give 0.4. On false, root is left unwritten.
bool CSceneCollisionManager::getLowestRoot(float a, float b, float c, float maxRoot, float* root)
{
    const float determinant = b * b - 4.0f * a * c;
    if (determinant < 0.0f || a == 0.0f)
        return false;
    const float sq = std::sqrt(determinant);
    float r1 = (-b - sq) / (2.0f * a);
    float r2 = (sq - b) / (2.0f * a);
    // A negative a, as the edge test can pass, makes r1 the larger one.
    if (r1 > r2)
        std::swap(r1, r2);
    if (r1 > 0.0f && r1 < maxRoot) {
        *root = r1;
        return true;
    }
    if (r2 > 0.0f && r2 < maxRoot) {
        *root = r2;
        return true;
    }
    return false;
}

} // namespace lumora::scene
