// Rays through the level's rooms: each room's collision and objects are tested, and the ray
// follows open portals into the rooms behind them. Every hit shortens the ray, so a later portal
// or room only counts when it lies before the nearest hit so far; a query visits each room once.
#include "World/World.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"

#include "lumora/scene/node/ISceneNode.h"

#include <cmath>

namespace {

using CollisionResult = PhysicalMap::CollisionResult;
using vec3 = lumora::core::vector3df;

bool IsHit(CollisionResult const& r)
{
    // A distance of exactly zero is a miss, so a surface the ray starts on does not stop it.
    return r.m_distance > 0.0f;
}

// Keeps the direction of v: (0, 0, 10) with length 4 is multiplied by 0.4 and gives (0, 0, 4). A
// zero vector comes back unchanged, as it would divide by zero.
vec3 WithLength(vec3 v, float length)
{
    float const l = v.getLength();
    return l > 0.0f ? v * (length / l) : v;
}

bool Testable(GameObject const& o, IterationCondition const& condition)
{
    if ((o.m_status & (GameObject::UNSPAWNED | GameObject::MODEL_RELEASED)) != 0)
        return false;
    if ((o.m_flags & GameObject::RAY_TRANSPARENT) != 0)
        return false;
    return condition.IsRespected(o);
}

} // namespace

// The walk starts in the room of `from`, or in the camera's room without one. A ROOMLESS object
// that has no m_room is placed by its position; another object without a room gets an empty
// result, and hitIndex stays unwritten.
CollisionResult World::CollideRay(GameObject* from, vec3 const& start, vec3 const& ray, IterationCondition* condition,
                                  int* hitIndex, bool testGeometry)
{
    SceneRoom* room = nullptr;
    if (from != nullptr) {
        room = from->m_room;
        if (room == nullptr && (from->m_flags & GameObject::ROOMLESS) != 0 && m_roomScene != nullptr)
            room = m_roomScene->PickRoom(from->GetPosition(), true);
    } else if (m_roomScene != nullptr) {
        room = m_roomScene->GetCameraRoom();
    }
    if (room == nullptr)
        return CollisionResult{};
    // A new id makes the stamps of the query before stale at once, so no pass over the rooms has
    // to reset them.
    ++m_rayId;
    return CollideRayRooms(room, start, ray, condition, hitIndex, true, testGeometry);
}

CollisionResult World::CollideRayRooms(SceneRoom* room, vec3 const& start, vec3 const& ray, IterationCondition* condition,
                                       int* hitIndex, bool followPortals, bool testGeometry)
{
    // Stamped before any portal is followed; two rooms joined by portals would otherwise call each
    // other without end.
    room->m_rayTestStamp = m_rayId;
    CollisionResult result;
    vec3 r = ray;

    if (testGeometry) {
        float distance = 0.0f;
        lumora::core::triangle3df triangle{};
        vec3 point;
        int material = -1;
        if (room->CollideRay(start, r, distance, &triangle, &point, &material) && distance > 0.0f) {
            result.m_material = material;
            result.m_position = point;
            result.m_distance = distance;
            result.m_type = CollisionResult::k_room;
            result.m_owner = room;
            result.m_triangle = triangle;
            // The room collision reports no triangle index of its own.
            if (hitIndex != nullptr)
                *hitIndex = 0;
            // A wall met at 4 on a ray of 10 leaves only the first 4 for the objects and portals
            // below.
            r = WithLength(r, distance);
        }
    }

    if (condition != nullptr) {
        bool found = false;
        auto test = [&](GameObject& o) {
            if (!Testable(o, *condition))
                return;
            CollisionResult const hit = o.CollideSelf(start, r);
            // r is not shortened between objects, so this comparison finds the nearest; at equal
            // distance the earlier result stays.
            if (!IsHit(hit) || (IsHit(result) && !(hit.m_distance < result.m_distance)))
                return;
            result = hit;
            found = true;
        };
        // Relies on the unbroken run that ChangeRoom keeps: the first object of another room ends
        // the walk.
        for (GameObject* o = room->GetFirst(); o != nullptr && o->m_room == room; o = o->m_next)
            test(*o);
        if (m_gameObjectManager != nullptr && m_roomScene != nullptr)
            for (GameObject* o : m_gameObjectManager->UnroomedObjects())
                if (o != nullptr && m_roomScene->PickRoom(o->GetPosition(), true) == room)
                    test(*o);
        // Objects end the walk in their room: no portal is followed.
        if (found)
            return result;
    }

    if (!followPortals)
        return result;
    for (int i = 0; i < room->GetNumPortals(); ++i) {
        ScenePortal* portal = room->GetPortal(i);
        SceneRoom* other = portal ? portal->GetRoom() : nullptr;
        if (other == nullptr || other->GetCollisionNode() == nullptr || other->m_rayTestStamp == m_rayId)
            continue;
        // A bypass portal needs neither a crossing nor to be open, but the walk goes only one room
        // deep through it, as followPortals is then false.
        bool const bypass = portal->GetType() == ScenePortal::k_bypass;
        vec3 crossing;
        float distanceSQ = 0.0f;
        lumora::core::triangle3df triangle{};
        if (!bypass && !portal->GetIntersectionWithLine(start, start + r, crossing, distanceSQ, triangle))
            continue;
        if (bypass || portal->IsOpen()) {
            int subIndex = 0;
            // The room behind gets the shortened ray, and its geometry is tested even when the
            // caller left out that of the first room.
            CollisionResult const sub =
                CollideRayRooms(other, start, r, condition, hitIndex != nullptr ? &subIndex : nullptr, !bypass, true);
            if (IsHit(sub) && (!IsHit(result) || sub.m_distance < result.m_distance)) {
                result = sub;
                r = WithLength(r, sub.m_distance);
                if (hitIndex != nullptr)
                    *hitIndex = subIndex;
            } else if (!bypass) {
                // Nothing nearer lies behind the open portal: only type and owner change, while
                // position and distance stay as they were, so IsHit answers as before.
                result.m_type = CollisionResult::k_portal;
                result.m_owner = portal;
            }
            continue;
        }
        // A closed portal stops the ray like a wall of this room. It was crossed within the
        // shortened ray, so it replaces the result without a comparison.
        float const distance = std::sqrt(distanceSQ);
        result.m_position = crossing;
        result.m_distance = distance;
        result.m_type = CollisionResult::k_room;
        result.m_owner = room;
        result.m_triangle = triangle;
        r = WithLength(r, distance);
        if (hitIndex != nullptr)
            *hitIndex = 0;
    }
    return result;
}
