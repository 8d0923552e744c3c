// Which device drives a shared object of a match: the host holds the masters.
#include "World/Objects/GameObject.h"

#include "World/World.h"
#include "World/WorldMatchRole.h"

bool GameObject::IsNetworkObjectMP() const
{
    return (m_initialFlags & NETWORK_OBJECT) != 0 && m_world != nullptr && m_world->GetMatchRole() != nullptr;
}

bool GameObject::IsNetworkObjectMasterMP() const
{
    return IsNetworkObjectMP() && m_world->GetMatchRole()->IsMatchHost();
}

bool GameObject::IsNetworkObjectSlaveMP() const
{
    return IsNetworkObjectMP() && !m_world->GetMatchRole()->IsMatchHost();
}
