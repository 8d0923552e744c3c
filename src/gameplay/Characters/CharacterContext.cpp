#include "Characters/CharacterContext.h"

#include "Characters/GameCharacterContext.h"

#include <algorithm>
#include <cstdlib>

CharacterContext& CharacterContext::Default()
{
    static GameCharacterContext context;
    return context;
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
    if (looped && !IsSoundPlaying(id))
        m_playing.push_back(id);
}

void CharacterContext::StopSound(int id, int fadeMs)
{
    m_sounds.push_back({SoundRequest::Stop, id, fadeMs});
    m_playing.erase(std::remove(m_playing.begin(), m_playing.end(), id), m_playing.end());
}
