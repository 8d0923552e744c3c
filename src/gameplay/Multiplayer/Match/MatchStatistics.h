#pragma once
// One match's statistics over the running match: the world host and the statistics manager,
// made anew for every match (the next match after one ends included), with the local player's
// slot taken first and every other player's in the match at once. The synchronizer's owner keeps
// it beside the synchronizer.
#include "Multiplayer/Match/MatchStatsWorldHost.h"
#include "Profiles/MultiplayerStatsManager.h"

class MatchStatistics {
public:
    MatchStatistics(WorldMatchWorld& world, WorldSynchronizer& synchronizer, GameSettings& settings);
    MatchStatistics(MatchStatistics const&) = delete;
    MatchStatistics& operator=(MatchStatistics const&) = delete;

    MatchStatsWorldHost& Host() { return m_host; }
    MultiplayerStatsManager& Stats() { return m_stats; }

private:
    MatchStatsWorldHost m_host;
    MultiplayerStatsManager m_stats;
};
