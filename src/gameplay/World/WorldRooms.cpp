// The rooms of the level's objects: each spawned object that keeps a room sits in the room at its
// place, and a room's objects follow one another in the object list from the room's first object
// on, so that a walk over a room's objects (rays, drawing) reads only them.
#include "World/World.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"

#include <vector>

void World::InitRooms()
{
    if (!m_roomScene || !m_gameObjectManager)
        return;
    // Moving objects reorders the list: the objects are taken in their order first.
    std::vector<GameObject*> objects;
    for (GameObject* o = m_gameObjectManager->Head(); o; o = o->m_next)
        objects.push_back(o);
    for (GameObject* o : objects)
        if (!o->IsUnspawned())
            InitRoom(*o);
}

void World::InitRoom(GameObject& object)
{
    if (!m_roomScene || (object.m_flags & GameObject::ROOMLESS))
        return;
    GameObject::vec3 const p = object.GetPosition();
    SceneRoom* room = m_roomScene->PickRoom(p, true);
    ChangeRoom(object, room);
    // A door or zone placed in a doorway borders both rooms until it first spawns.
    bool const doorway = (object.m_type == GameObject::kTypeObject || object.m_type == GameObject::kTypeTriggerZone) &&
                         object.m_spawnTime == 0 && !(object.m_flags & GameObject::FREE_ROOM);
    if (!room || !doorway)
        return;
    ScenePortal* portal = room->PickPortal(p);
    if (portal && portal != object.m_portal) {
        object.LeavePortal();
        if (portal->AddObject(&object))
            object.m_portal = portal;
    }
}

void World::ChangeRoom(GameObject& object, SceneRoom* room)
{
    if (!room || object.m_room == room || !m_gameObjectManager)
        return;
    // Out of the old room's run: a first object hands the room on to the next one of the room.
    if (SceneRoom* old = object.m_room; old && old->GetFirst() == &object)
        old->SetFirst(object.m_next && object.m_next->m_room == old ? object.m_next : nullptr);
    m_gameObjectManager->Remove(&object);
    if (GameObject* first = room->GetFirst())
        m_gameObjectManager->InsertAfter(&object, first);
    else {
        m_gameObjectManager->Add(&object, false);
        room->SetFirst(&object);
    }
    object.m_room = room;
}

void World::ForgetRoomObjects()
{
    if (!m_roomScene)
        return;
    for (int i = 0; i < m_roomScene->GetNumRooms(); ++i)
        if (SceneRoom* room = m_roomScene->GetRoom(i))
            room->SetFirst(nullptr);
    if (m_gameObjectManager)
        for (GameObject* o = m_gameObjectManager->Head(); o; o = o->m_next) {
            o->LeavePortal();
            o->m_room = nullptr;
        }
}
