/*
 * Answers questions about the current match and passes hits and events on to it, fetching the
 * object concerned from m_game on every call. Nothing is cached here, so when that object is
 * absent the answer is simply neutral: false, -1 or no effect.
 */
#include "World/GameplayMatchRole.h"

#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "World/Gameplay.h"

bool GameplayMatchRole::IsMatchHost() const
{
    WorldSynchronizer const* sync = m_game.GetWorldSynchronizer();
    return sync != nullptr && sync->IsServer();
}

bool GameplayMatchRole::HasPeers() const
{
    return m_game.GetMatchLink() != nullptr;
}

int GameplayMatchRole::GetGameMode() const
{
    WorldSynchronizer const* sync = m_game.GetWorldSynchronizer();
    // -1 means there is no synchronizer to ask, so test for it before using the mode as an index.
    return sync ? sync->GetSettings().GetGameMode() : -1;
}

void GameplayMatchRole::IncHit(GameObject* attacker, GameObject* victim, float amount)
{
    if (MatchStatistics* statistics = m_game.GetMatchStatistics())
        statistics->Stats().IncHit(attacker, victim, amount);
}

bool GameplayMatchRole::GameplayEventMP(Character* character, int id, GameObject* object)
{
    MatchGameplayEvents* events = m_game.GetMatchEvents();
    // False covers both a missing events object and an event it returned false for; callers can't
    // tell them apart.
    return events && events->GameplayEventMP(character, id, object);
}

bool GameplayMatchRole::GameplayEventMP(int id, GameObject* object)
{
    MatchGameplayEvents* events = m_game.GetMatchEvents();
    return events && events->GameplayEventMP(id, object);
}

bool GameplayMatchRole::ScriptGameplayEventMP(GameObject& source, int id)
{
    MatchGameplayEvents* events = m_game.GetMatchEvents();
    return events && events->ScriptEvent(source, id);
}
