// Which device drives a shared object of a match: the host holds the masters.
#include "World/Objects/GameObject.h"

#include "World/World.h"
#include "World/WorldMatchRole.h"

bool GameObject::IsNetworkObjectMP() const
{
    return (m_initialFlags & NETWORK_OBJECT) != 0 && m_world != nullptr && m_world->m_matchRole != nullptr;
}

bool GameObject::IsNetworkObjectMasterMP() const
{
    return IsNetworkObjectMP() && m_world->m_matchRole->IsMatchHost();
}

bool GameObject::IsNetworkObjectSlaveMP() const
{
    return IsNetworkObjectMP() && !m_world->m_matchRole->IsMatchHost();
}
