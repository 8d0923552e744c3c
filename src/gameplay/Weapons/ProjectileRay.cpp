/*
 * Gives flying projectiles their shared ray, room and sound handling. Exclusion guards are held on
 * the objects to pass through while ProjectileCastRay runs. FollowPortals comes after the move,
 * with the old position passed in, so that the next ray starts in the right room.
 */
#include "Weapons/ProjectileRay.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

// The object is remembered only if its flag was set, so one that was already untargetable, or is
// guarded twice, is not switched on by the wrong destructor. The object must outlive the guard.
ProjectileRayExclusion::ProjectileRayExclusion(GameObject* object)
    : m_object(object && (object->m_flags & GameObject::RAY_TARGET) ? object : nullptr)
{
    if (m_object)
        m_object->m_flags &= ~GameObject::RAY_TARGET;
}

ProjectileRayExclusion::~ProjectileRayExclusion()
{
    if (m_object)
        m_object->m_flags |= GameObject::RAY_TARGET;
}

GameObject* ProjectileRayBody(GameObject* thrower)
{
    Character* c = Character::Cast(thrower);
    return c && c->GetFPArms() ? c->GetFPArms() : thrower;
}

void AlertThrowerEnemies(Character& thrower, GameObject const& projectile)
{
    // The distance handed over is squared: a projectile 300 units from the enemy passes 90000.
    for (Character* enemy : thrower.GetCharacters(true))
        if (!enemy->IsUnspawned() && enemy->IsAlive() && !enemy->IsMain())
            enemy->AddDetectedSound(thrower.GetPosition(), projectile.GetPosition().getDistanceFromSQ(enemy->GetPosition()),
                                   AwarenessCharacter::kNoiseExplosion);
}

void FollowPortals(GameObject& projectile, lumora::core::vector3df const& from)
{
    CustomSceneManager const* rooms = projectile.m_world ? projectile.m_world->GetRoomScene() : nullptr;
    if (!rooms || (projectile.m_initialFlags & GameObject::ROOMLESS) || projectile.m_attachObject)
        return;
    projectile.ChangeRoom(rooms->UpdateRoomByPortal(from, projectile.GetPosition(), projectile.m_room));
}

lumora::core::vector3df HitNormal(PhysicalMap::CollisionResult const& hit, lumora::core::vector3df const& motion)
{
    lumora::core::triangle3df const& t = hit.m_triangle;
    // For A (0, 0, 0), B (1, 0, 0) and C (0, 0, 1) the cross product is (0, -1, 0); a motion of
    // (0, -5, 0) gives a dot product of 5, so the normal flips to (0, 1, 0).
    lumora::core::vector3df n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
    if (n.dotProduct(motion) > 0.0f)
        n = -n;
    return n.normalize();
}

PhysicalMap::CollisionResult ProjectileCastRay(GameObject& projectile, lumora::core::vector3df const& start,
                                               lumora::core::vector3df const& ray, IterationCondition* condition)
{
    World* world = projectile.m_world;
    if (!world)
        return {};
    if (projectile.m_room || !world->GetRoomScene())
        return world->CollideRay(&projectile, start, ray, condition, nullptr, true);
    SceneRoom* room = world->GetRoomScene()->PickRoom(start, true);
    if (!room)
        return {};
    world->NewRayId();
    return world->CollideRayRooms(room, start, ray, condition, nullptr, true, true);
}
