/*
 * Launches a character's rocket from the pool. ShootRocket discards a rocket still held, takes a
 * free one, has PrepareLaunch ready it and yield the direction, and asks for leave when in a
 * match. Target and homing values are then set before Throw and Activate start the flight.
 */
#include "Weapons/RocketShot.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Weapons/Rocket.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

int RocketShot::DefaultMetatype(bool player, bool onTurret, bool inMatch)
{
    if (player)
        return onTurret ? 1552 : inMatch ? 1550 : 1551;
    return inMatch ? 1545 : 1546;
}

Rocket* RocketShot::ShootRocket(int rocketType)
{
    if (m_c.GetRocket()) {
        m_c.GetRocket()->Unspawn(false);
        m_c.SetRocket(nullptr);
    }
    CharacterContext& context = m_c.Context();
    bool const player = m_c.IsMain();
    int const metatype = rocketType >= 0 ? rocketType : DefaultMetatype(player, m_onTurret, context.inMatch);
    World* world = m_c.m_world;
    // A missing world, an empty pool and an object of another class all end as a null rocket.
    auto* rocket = world ? dynamic_cast<Rocket*>(world->GetAvailableObject(metatype)) : nullptr;
    if (!rocket)
        return nullptr;
    m_c.SetRocket(rocket);

    // Off a turret the rocket leaves from the weapon's muzzle; from the feet it would start
    // in the floor.
    auto const* held = dynamic_cast<Weapon const*>(m_c.GetCurrentWeapon());
    Character::vec3 origin = m_c.GetPosition();
    if (m_onTurret) {
        origin.Y -= kTurretDrop;
        ++world->GetLevelStats().rocketShots;
    } else if (held) {
        origin = held->ComputeBulletOrigin();
    }
    Character::vec3 const direction = m_c.PrepareLaunch(*rocket, origin, !m_onTurret);

    if (context.inMatch && !context.RequestThrowRocket(kMatchRequestMetatype, &m_c, rocket->GetPosition(), direction)) {
        rocket->Unspawn(false);
        m_c.SetRocket(nullptr);
        return nullptr;
    }
    if (m_onTurret && (!player || !context.railMode))
        context.PlaySound(kTurretSound, false);
    if (player) {
        // The lock must be read before ResetLockOn drops it.
        rocket->SetTarget(context.LockedOnTarget());
        context.ResetLockOn();
    }
    // Both values are written at each launch because Respawn does not reset them on a pooled
    // rocket. Without a held weapon the strength is 0, which leaves the heading unchanged.
    rocket->m_homingStrength = held ? static_cast<float>(held->m_rocketHoming) : 0.0f;
    rocket->m_homingStartDistance = held ? held->m_rocketHoming2 : 0;
    rocket->Throw(&m_c, direction);
    rocket->Activate(&m_c, true);
    // Letting go here keeps the next shot from unspawning a rocket in flight.
    m_c.SetRocket(nullptr);
    return rocket;
}
