#include "Multiplayer/Match/MatchStatistics.h"

MatchStatistics::MatchStatistics(WorldMatchWorld& world, WorldSynchronizer& synchronizer, GameSettings& settings)
    : m_host(world, synchronizer, settings), m_stats(m_host)
{
    // The match's baselines (rank, challenges, kill signatures) are taken now, before any award.
    m_stats.Init();
    if (Character* local = m_host.LocalPlayer())
        m_stats.PlayerConnected(local);
}
