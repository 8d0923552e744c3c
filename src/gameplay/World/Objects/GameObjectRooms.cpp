// Which room an object stands in as it moves, so the rooms' walks (drawing, rays) find it.
#include "World/Objects/GameObject.h"

#include "Effects/ShadowManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/World.h"

namespace {

bool FollowsOwnerRoom(int type)
{
    return type == GameObject::kTypeFPArms || type == GameObject::kTypeWeapon || type == GameObject::kTypeTurret ||
           type == GameObject::kTypeWeaponAttachment;
}

} // namespace

void GameObject::InitRoom()
{
    if (m_world)
        m_world->InitRoom(*this);
}

void GameObject::UpdateRoom(bool ownerOnly)
{
    if (m_initialFlags & ROOMLESS)
        return;
    CustomSceneManager* scene = m_world ? m_world->GetRoomScene() : nullptr;
    if (ownerOnly || FollowsOwnerRoom(m_type)) {
        ChangeRoom(m_owner ? m_owner->m_room : nullptr);
        if (m_type == kTypeWeapon)
            UpdateRoomAttachments();
        return;
    }
    if (!scene)
        return;
    vec3 const& position = m_position;
    SceneRoom* room = nullptr;
    if (m_type == kTypeCharacter) {
        room = HasArmsCameraFocus() ? scene->GetCameraRoom() : scene->UpdateRoom(position, m_room);
    } else if (m_flags & FREE_ROOM) {
        // Hung on another object (a carried flag), it is where that object is: its own place
        // at his back may lag him a frame, and a carrier put elsewhere at once (a respawn, a
        // copy that jumps to its sync state) leaves no portal between the two rooms to follow.
        room = IsAttached() && m_attachObject->m_room ? m_attachObject->m_room : scene->UpdateRoom(position, m_room);
    } else if (m_portal) {
        if (!m_portal->GetBox().isPointInside(position)) {
            LeavePortal();
        } else if (!m_portal->IsFacingCamera()) {
            room = m_portal->GetRoom();
            if (room != m_room)
                if (ScenePortal* counterpart = m_portal->GetLinkedPortal())
                    counterpart->AddObject(this);
        }
    }
    ChangeRoom(room);
}

void GameObject::LeavePortal()
{
    if (!m_portal)
        return;
    m_portal->RemoveObject(this);
    if (ScenePortal* counterpart = m_portal->GetLinkedPortal())
        counterpart->RemoveObject(this);
    m_portal = nullptr;
}

void GameObject::ChangeRoom(SceneRoom* room)
{
    if (!room || room == m_room || !m_world)
        return;
    m_world->ChangeRoom(*this, room);
}

void GameObject::OnRegisteredForRendering()
{
    m_status |= RENDERED;
    if ((m_flags & CASTS_SHADOW) && m_world)
        if (ShadowManager* shadows = m_world->GetShadowManager())
            shadows->RegisterShadow(this);
}
