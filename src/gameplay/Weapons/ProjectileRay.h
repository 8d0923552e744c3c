#pragma once
// What thrown grenades and fired rockets share in flight: leaving their thrower out of their own
// rays, and the enemies of the thrower hearing them.
#include "Scene/Rooms/PhysicalMap.h"

#include <cstdint>

class Character;
class GameObject;

// Clears an object's RAY_TARGET flag while the guard lives, so a ray passes through it.
class ProjectileRayExclusion {
public:
    explicit ProjectileRayExclusion(GameObject* object);
    ~ProjectileRayExclusion();
    ProjectileRayExclusion(ProjectileRayExclusion const&) = delete;
    ProjectileRayExclusion& operator=(ProjectileRayExclusion const&) = delete;

private:
    GameObject* m_object;
};

class IterationCondition;

// The world's ray from start along ray through the rooms, starting in the projectile's room, or,
// for a projectile the rooms do not hold yet, in the room around the start.
PhysicalMap::CollisionResult ProjectileCastRay(GameObject& projectile, lumora::core::vector3df const& start,
                                               lumora::core::vector3df const& ray, IterationCondition* condition);

// The projectile's room follows the doorways its move from `from` crossed. A roomless or attached
// projectile keeps its room.
void FollowPortals(GameObject& projectile, lumora::core::vector3df const& from);

// What stands for a thrower in a ray: a character's first-person arms when it has them.
GameObject* ProjectileRayBody(GameObject* thrower);

// The unit normal of the triangle a ray hit, turned to face against the motion: level triangles
// come in either winding, and the face met is the one the projectile flew into.
lumora::core::vector3df HitNormal(PhysicalMap::CollisionResult const& hit, lumora::core::vector3df const& motion);

// Every living enemy of the thrower (the player aside) hears an explosion-kind sound at the
// thrower's place, as loud as the projectile is near to it. Outside a match only.
void AlertThrowerEnemies(Character& thrower, GameObject const& projectile);
