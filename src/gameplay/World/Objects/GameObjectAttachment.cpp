#include "World/Objects/GameObject.h"

#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <cmath>

int GameObject::FindDummy(char const* name) const
{
    return m_3dObject ? m_3dObject->FindNode(name) : -1;
}

void GameObject::AttachToNode(GameObject* object, int node)
{
    Detach();
    if (!object || node < 0)
        return;
    m_attachNode = node;
    m_attachObject = object;
    object->m_hasAttachments = true;
    m_status |= DIRTY;
}

bool GameObject::AttachToObject(GameObject* object, int node)
{
    if (!object || node < 0)
        return false;
    if (GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr)
        manager->ObjectsDependsOn(this, object);
    AttachToNode(object, node);
    return true;
}

bool GameObject::AttachToObject(GameObject* object, char const* dummyName)
{
    int const node = object ? object->FindDummy(dummyName) : -1;
    return node >= 0 && AttachToObject(object, node);
}

void GameObject::Detach()
{
    if (!IsAttached())
        return;
    m_attachNode = -1;
    m_attachObject = nullptr;
    // A follower re-binds to its followed object from where it is now.
    if (GameObject* followed = m_followObject) {
        SetFollowObject(nullptr, 0);
        SetFollowObject(followed, 0);
    }
}

void GameObject::DetachOwnedObjects()
{
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    if (!(m_status & HAS_OWNED_OBJECTS) || !manager)
        return;
    IterationConditionOwner owned(this);
    for (GameObject* o = manager->Head(); o; o = o->m_next)
        if (o != this && owned.IsRespected(*o))
            o->Detach();
}

void GameObject::On3dObjectLost()
{
    DetachOwnedObjects();
    Detach();
    m_status |= DIRTY;
}

GameObject::vec3 GameObject::ComputeAttachmentRotation() const
{
    LevelSceneObject const* model = IsAttached() ? m_attachObject->Get3DObject() : nullptr;
    if (!model)
        return {};
    LevelSceneObject::matrix4 const m = model->GetNodeAbsolute(m_attachNode);
    vec3 const d(-m[8], -m[9], -m[10]);
    float const yaw = std::atan2(d.Z, d.X);
    float const pitch = std::atan2(d.Y, std::sqrt(d.X * d.X + d.Z * d.Z));
    return {pitch, yaw, 0.0f};
}

void GameObject::UpdateAttachment()
{
    LevelSceneObject const* model = IsAttached() ? m_attachObject->Get3DObject() : nullptr;
    if (!model)
        return;
    // The node is read from the model where it is drawn: one that moved since it was last drawn
    // (or was never drawn yet) is placed first, or this object would hang where the model stood
    // before, at the level's origin for a model never placed.
    if (m_attachObject->m_status & DIRTY)
        m_attachObject->Synchronize3dObject();
    LevelSceneObject::matrix4 const m = model->GetNodeAbsolute(m_attachNode);
    SetPosition(m.getTranslation());
    float const yaw = std::atan2(m[2], m[0]);
    vec3 rotation = GetRotation();
    rotation.Y = yaw;
    if (!IsCharacter()) {
        float const pitch = std::atan2(m[1], std::sqrt(m[0] * m[0] + m[2] * m[2]));
        rotation.X = pitch * std::cos(yaw);
        rotation.Z = pitch * std::sin(yaw);
    }
    SetRotation(rotation);
    m_status |= DIRTY;
    if (m_world && m_world->IsSkippingCutscene()) {
        m_attachObject->Synchronize3dObject();
        UpdateFollower();
    }
}

void GameObject::FaceCamera()
{
    vec3 camera;
    if (!m_world || !m_world->GetScene().GetActiveCameraPosition(camera))
        return;
    vec3 rotation = GetRotation();
    // Yaw 0 faces +z: the quarter turn takes the x axis of atan2 round to it.
    rotation.Y = std::atan2(camera.Z - m_position.Z, camera.X - m_position.X) - 1.57079632679f;
    SetRotation(rotation);
    m_status |= DIRTY;
}
