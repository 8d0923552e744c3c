/*
 * Default answers of the context through which characters reach the game. Sound requests are
 * logged in order, with running loops kept in a separate list, and random numbers drain a script
 * before falling back to rand(). Weapon spawning and gift racks go through function pointers
 * installed from outside and shared by every context. Spawn points and perk objects are looked up
 * in the character's world.
 */
#include "Characters/Context/CharacterContext.h"

#include "Characters/Character.h"
#include "Characters/Context/GameCharacterContext.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <algorithm>
#include <cstdlib>

CharacterContext& CharacterContext::Default()
{
    static GameCharacterContext context;
    return context;
}

CharacterContext& CharacterContext::Of(CharacterContext* given, GameObject const* object)
{
    if (given)
        return *given;
    if (auto const* c = dynamic_cast<Character const*>(object))
        return c->Context();
    // A null object or one without a world skips this step and ends at the default.
    if (auto const* player = object && object->m_world ? dynamic_cast<Character const*>(object->m_world->GetPlayer()) : nullptr)
        return player->Context();
    return Default();
}

GameObject* CharacterContext::StartPointMP(Character const& character, int slot, int team) const
{
    World const* world = character.m_world;
    if (!world || team < 0 || team > 1 || slot < 0)
        return nullptr;
    std::vector<GameObject*> const& points = world->GetStartPoints(team);
    // A model past the team's six takes its first point.
    std::size_t const index = slot <= 5 ? static_cast<std::size_t>(slot) : 0u;
    return index < points.size() ? points[index] : nullptr;
}

int CharacterContext::Rand()
{
    if (m_scripted.empty())
        return std::rand();
    // Scripted values come back unchanged and are used up in order, one per call.
    int const v = m_scripted.front();
    m_scripted.pop_front();
    return v;
}

void CharacterContext::PlayShotHitSound(World&, int id)
{
    if (!shotHitPlaying)
        PlaySound(id, false);
}

bool CharacterContext::IsSoundPlaying(int id) const
{
    // PlaySound lists only loops, so a one-shot is reported as not playing here.
    return std::find(m_playing.begin(), m_playing.end(), id) != m_playing.end();
}

void CharacterContext::PlaySound(int id, bool looped)
{
    m_sounds.push_back({looped ? SoundRequest::PlayLooped : SoundRequest::Play, id, 0});
    // A loop asked for twice is logged twice but listed once.
    if (looped && !IsSoundPlaying(id))
        m_playing.push_back(id);
}

void CharacterContext::StopSound(int id, int fadeMs)
{
    // The stop is logged even when the id isn't playing.
    m_sounds.push_back({SoundRequest::Stop, id, fadeMs});
    m_playing.erase(std::remove(m_playing.begin(), m_playing.end(), id), m_playing.end());
}

namespace {

CharacterContext::WeaponSpawner s_weaponSpawner = nullptr;
CharacterContext::GiftRackFinder s_giftRackFinder = nullptr;

} // namespace

CharacterContext::WeaponSpawner CharacterContext::SetWeaponSpawner(WeaponSpawner spawner)
{
    // The previous spawner is handed back so that a caller can restore it later.
    WeaponSpawner const previous = s_weaponSpawner;
    s_weaponSpawner = spawner;
    return previous;
}

CharacterContext::GiftRackFinder CharacterContext::SetGiftRackFinder(GiftRackFinder finder)
{
    GiftRackFinder const previous = s_giftRackFinder;
    s_giftRackFinder = finder;
    return previous;
}

GameObject* CharacterContext::FindGiftRack(World* world, GameObject const* weapon, int team)
{
    return s_giftRackFinder ? s_giftRackFinder(world, weapon, team) : nullptr;
}

void CharacterContext::UpdateWeaponSpawn(Character& character)
{
    ++weaponSpawns;
    if (s_weaponSpawner)
        s_weaponSpawner(character);
}

void CharacterContext::RequestSpawnNetworkObject(GameObject* object, Character* owner)
{
    if (!object)
        return;
    // The owner is set first, so it is already in place when Respawn runs.
    object->m_owner = owner;
    object->Respawn();
    m_networkSpawns.push_back({object, owner});
}

bool CharacterContext::OwnsPerkObject(Character const* owner, int metatype) const
{
    // Asked of the owner's world, never of the remembered spawns: those may be gone with a
    // level the shared default context outlived.
    GameObjectManager const* manager = owner && owner->m_world ? owner->m_world->GetGameObjectManager() : nullptr;
    // Unspawned objects can still be in the list, so they are passed over; a null owner or world
    // leaves nothing to walk and gives false.
    for (GameObject const* o = manager ? manager->Head() : nullptr; o; o = o->m_next)
        if (o->m_metatype == metatype && o->m_owner == owner && !o->IsUnspawned())
            return true;
    return false;
}
