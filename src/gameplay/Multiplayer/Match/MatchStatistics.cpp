#include "Multiplayer/Match/MatchStatistics.h"

#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

MatchStatistics::MatchStatistics(WorldMatchWorld& world, WorldSynchronizer& synchronizer, GameSettings& settings)
    : m_host(world, synchronizer, settings), m_stats(m_host)
{
    // The match's baselines (rank, challenges, kill signatures) are taken now, before any award.
    m_stats.Init();
    Character* const local = m_host.LocalPlayer();
    if (local)
        m_stats.PlayerConnected(local);
    // Everybody already in the match (the next match after one ends) comes in again at once:
    // a saboteur's device shots before anyone hits him count.
    for (int slot = 0; slot < WorldSynchronizer::kMaxPlayers; ++slot) {
        Character* const c = world.GetCharacter(slot);
        if (c && c != local && m_stats.GetPlayerId(c) < 0)
            m_stats.PlayerConnected(c);
    }
}
