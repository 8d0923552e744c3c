/*
 * Gives characters their sounds, random numbers and network spawns, and settles which context each
 * one uses. Sound and spawn calls append to request lists, while a separate list tracks the looped
 * sounds still running. Random numbers are taken from a scripted queue until it is empty, then
 * from std::rand.
 */
#include "Characters/CharacterContext.h"

#include "Characters/Character.h"
#include "World/World.h"

#include <algorithm>
#include <cstdlib>

CharacterContext& CharacterContext::Default()
{
    static CharacterContext context;
    return context;
}

CharacterContext& CharacterContext::Of(CharacterContext* given, GameObject const* object)
{
    // An explicitly given context wins, then the object's own if it is a character, then that of
    // its world's player, and last the shared default.
    if (given)
        return *given;
    if (auto const* c = dynamic_cast<Character const*>(object))
        return c->Context();
    if (auto const* player = object && object->m_world ? dynamic_cast<Character const*>(object->m_world->m_player) : nullptr)
        return player->Context();
    return Default();
}

int CharacterContext::Rand()
{
    if (m_scripted.empty())
        return std::rand();
    int const v = m_scripted.front();
    m_scripted.pop_front();
    return v;
}

bool CharacterContext::IsSoundPlaying(int id) const
{
    return std::find(m_playing.begin(), m_playing.end(), id) != m_playing.end();
}

void CharacterContext::PlaySound(int id, bool looped)
{
    m_sounds.push_back({looped ? SoundRequest::PlayLooped : SoundRequest::Play, id, 0});
    // One-shot sounds never count as playing, and a looped id is entered once even when requested
    // again.
    if (looped && !IsSoundPlaying(id))
        m_playing.push_back(id);
}

void CharacterContext::StopSound(int id, int fadeMs)
{
    m_sounds.push_back({SoundRequest::Stop, id, fadeMs});
    m_playing.erase(std::remove(m_playing.begin(), m_playing.end(), id), m_playing.end());
}

void CharacterContext::RequestSpawnNetworkObject(GameObject* object, Character* owner)
{
    if (!object)
        return;
    object->m_owner = owner;
    object->Respawn();
    m_networkSpawns.push_back({object, owner});
}

bool CharacterContext::OwnsPerkObject(Character const* owner, int metatype) const
{
    // Entries stay listed after their object unspawns, hence the last test. The object needs no
    // null check because RequestSpawnNetworkObject refuses null.
    return std::any_of(m_networkSpawns.begin(), m_networkSpawns.end(), [&](NetworkSpawn const& s) {
        return s.owner == owner && s.object->m_metatype == metatype && !s.object->IsUnspawned();
    });
}
