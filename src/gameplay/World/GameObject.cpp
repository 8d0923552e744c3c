/*
 * Carries a level object through loading, initialising, spawning and removal by changing its flags
 * and status bits. Load must come before Initialize, which copies the initial flags over m_flags
 * and so drops changes made in between. Load and Respawn mark the object dirty, and
 * Synchronize3dObject clears the mark.
 */
#include "World/GameObject.h"

namespace {

int s_liveObjects = 0;

} // namespace

int GameObject::s_loadedObjectsCount = 0;

GameObject::GameObject(int type, GameObject* parent, World* world) : m_type(type), m_parent(parent), m_world(world)
{
    ++s_liveObjects;
}

GameObject::~GameObject()
{
    --s_liveObjects;
}

int GameObject::LiveCount()
{
    return s_liveObjects;
}

void GameObject::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    m_record = std::move(record);
    // A null record still replaces the earlier one, but leaves the other fields and the load
    // counter as they were.
    if (!m_record)
        return;
    m_metatype = m_record->metatype;
    m_name = m_record->name;
    m_initialFlags = static_cast<std::uint32_t>(m_record->flags);
    // Obstruction is applied by Initialize, once the object's place is known.
    m_flags = m_initialFlags & ~static_cast<std::uint32_t>(OBSTRUCT);
    m_loadIndex = s_loadedObjectsCount++;
    m_status |= DIRTY;
}

void GameObject::Initialize()
{
    m_flags = m_initialFlags;
    m_status |= INITIALIZED;
}

void GameObject::Update(int)
{
    ++m_updateCount;
}

void GameObject::Synchronize3dObject()
{
    m_status &= ~static_cast<std::uint32_t>(DIRTY);
}

void GameObject::Unspawn(bool)
{
    m_status |= UNSPAWNED;
    m_status &= ~static_cast<std::uint32_t>(UNSPAWN_PENDING);
}

void GameObject::Respawn()
{
    m_status &= ~static_cast<std::uint32_t>(UNSPAWNED);
    m_status |= DIRTY;
}

int GameObject::GetCharacterFlags() const
{
    // The cast gives null for a missing record or one of another type, so both cases answer 0.
    auto const* character = IsCharacter() ? dynamic_cast<Structs::Character const*>(m_record.get()) : nullptr;
    return character ? character->CharacterFlags() : 0;
}

int GameObject::GetFaction() const
{
    auto const* character = IsCharacter() ? dynamic_cast<Structs::Character const*>(m_record.get()) : nullptr;
    return character ? character->Faction() : 0;
}
