/*
 * Passes what characters ask for on to the in-game state's screen effects, the sound manager and
 * the running match, each looked up at the moment of the call and skipped when absent. Post
 * effects also go through the base class, whose own record answers when there is no in-game state.
 * Looped sounds are noted in m_playing, which ties PlaySound and StopSound together.
 */
#include "Characters/GameCharacterContext.h"

#include "Characters/Character.h"
#include "Level/ScreenEffects.h"
#include "Sound/SoundManager.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "World/Gameplay.h"

#include <algorithm>

ScreenEffects* GameCharacterContext::Effects()
{
    return Gameplay::s_instance ? &Gameplay::s_instance->GetScreenEffects() : nullptr;
}

void GameCharacterContext::StartPostEffect(int kind)
{
    CharacterContext::StartPostEffect(kind);
    if (ScreenEffects* effects = Effects())
        effects->StartPostEffect(kind);
}

void GameCharacterContext::StopPostEffect()
{
    CharacterContext::StopPostEffect();
    if (ScreenEffects* effects = Effects())
        effects->StopPostEffect();
}

int GameCharacterContext::RunningPostEffect() const
{
    ScreenEffects const* effects = Effects();
    return effects ? effects->Current() : CharacterContext::RunningPostEffect();
}

void GameCharacterContext::StartFlash(int kind)
{
    // The flash runs for as many seconds as its kind says.
    if (ScreenEffects* effects = Effects())
        effects->m_flashDuration = static_cast<float>(kind);
    CharacterContext::StartFlash(kind);
}

void GameCharacterContext::PlaySound(int id, bool looped)
{
    // Only loops are noted: a loop reported as playing is not started twice, while a one-shot
    // plays at every call.
    if (looped) {
        if (IsSoundPlaying(id))
            return;
        m_playing.push_back(id);
    }
    if (SoundManager* sound = SoundManager::s_instance)
        sound->Play(id, looped, 0);
}

void GameCharacterContext::StopSound(int id, int fadeMs)
{
    // Forgetting the id lets the same loop start again later.
    m_playing.erase(std::remove(m_playing.begin(), m_playing.end(), id), m_playing.end());
    if (SoundManager* sound = SoundManager::s_instance)
        sound->Stop(id, fadeMs);
}

void GameCharacterContext::PlayCustomEvent(int id)
{
    if (SoundManager* sound = SoundManager::s_instance)
        sound->PlayCustomEvent(id, nullptr, false);
}

GameObject* GameCharacterContext::RandomSpawnPointMP(Character& character)
{
    WorldMatchWorld* match = Gameplay::s_instance ? Gameplay::s_instance->GetMatchWorld() : nullptr;
    // Outside a match there is no spawn point to offer, so callers must expect null.
    if (!match)
        return nullptr;
    return match->GetSpawnPointObject(match->ChooseSpawnPoint(match->SlotOf(&character)));
}
