/*
 * Ties a pooled object to a rack: Preload stocks the pool, Place brings one object into play and
 * links it with the rack both ways, and Release drops the rack's side of the link.
 */
#include "Weapons/RackUser.h"

#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

namespace RackUser {

void Preload(GameObject& rack, int metatype)
{
    GameObjectManager* manager = rack.m_world ? rack.m_world->GetGameObjectManager() : nullptr;
    // Made for the pool: a plain object out of play is not one the rack's placing finds free.
    if (metatype != -1 && manager && manager->MetatypesLoaded())
        manager->SpawnGameObjectForPooling(metatype);
}

GameObject* Place(GameObject& rack, int metatype)
{
    if (metatype < 0 || !rack.m_world)
        return nullptr;
    GameObject* object = rack.m_world->GetAvailableOrOldestObject(metatype);
    if (!object)
        return nullptr;
    // The position is set before Respawn, so the object comes back into play at the rack.
    object->SetPosition(rack.m_position);
    object->Respawn();
    object->m_owner = &rack;
    rack.m_status |= GameObject::HAS_OWNED_OBJECTS;
    rack.SetUser(object);
    return object;
}

void Release(GameObject& rack)
{
    // A user of another type is not unspawned here; the rack just lets go of it.
    if (rack.m_user && rack.m_user->m_type == GameObject::kTypePickable)
        rack.m_user->Unspawn(false);
    rack.SetUser(nullptr);
}

} // namespace RackUser
