// The rooms a character keeps awake: its weapon goes where it stands, and an alerted soldier
// near the player's room wakes its own so that it goes on acting while out of sight.
#include "Characters/Character.h"

#include "Scene/Rooms/SceneRoom.h"
#include "World/World.h"

void Character::UpdateRooms()
{
    if (!m_room)
        return;
    if (GameObject* weapon = GetCurrentWeapon())
        weapon->UpdateRoom(false);
    // A knife in the hand is drawn in its holder's room.
    for (GameObject* knife : {m_knife, m_knifeR})
        if (knife && (knife->m_flags & VISIBLE))
            knife->UpdateRoom(true);
    if (IsMain() || !m_world || !m_world->GetPlayer())
        return;
    SceneRoom* playerRoom = m_world->GetPlayer()->m_room;
    // The depth counts portal steps from the player's room, as the chase does.
    if (playerRoom && m_room != playerRoom && m_awarenessLevel == 3 && m_roomChaseDepth > 0 &&
        m_room->IsAdjacent(playerRoom, m_roomChaseDepth - 1))
        m_room->Activate(this);
}
