// The attached player's kill streak, read each frame of a match from his match statistics: a
// changed streak may earn kill chains (the kinds and the kills each needs are the gameplay
// state's table, less the streak skill's value; only matches with military support have them).
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/SkillsMP.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

namespace {

constexpr int kStreakSkill = 10;

} // namespace

HudKillChains::Match Hud::KillChainMatch(int streak) const
{
    HudKillChains::Match match;
    Gameplay* game = m_world ? m_world->GetGameplay() : nullptr;
    WorldSynchronizer* sync = GetMatch();
    match.enabled = sync && sync->GetSettings().GetMilitarySupport();
    if (game)
        for (Gameplay::KillChain const& chain : game->KillChains())
            match.requirements.push_back(chain.kills);
    if (m_character && m_character->HasSkill(kStreakSkill))
        match.skillReduction = SkillsMP::GetSkill(kStreakSkill, m_character->GetSkillUpgradeLevel(kStreakSkill)).value;
    match.currentStreak = streak;
    match.hasStats = game && game->GetMatchStatistics();
    return match;
}

void Hud::ReadKillStreakMP()
{
    Gameplay* game = m_world ? m_world->GetGameplay() : nullptr;
    MatchStatistics* statistics = game ? game->GetMatchStatistics() : nullptr;
    if (!statistics || !m_character)
        return;
    PlayerStats* stats = statistics->Stats().GetStatsForPlayer(m_character);
    if (!stats || !stats->m_streakChanged)
        return;
    HudKillChains::Match const match = KillChainMatch(stats->m_killsThisLife);
    // The HUD made before the table was read holds no kinds yet.
    if (m_killChains.GetKinds() == 0)
        m_killChains.Resize(int(match.requirements.size()));
    CheckNewKillchain(stats->m_killsThisLife, match);
    stats->m_streakChanged = false;
}

bool Hud::AddKillchain(int kind, bool restore, bool onlyIfStored)
{
    Gameplay* game = m_world ? m_world->GetGameplay() : nullptr;
    MatchStatistics* statistics = game ? game->GetMatchStatistics() : nullptr;
    PlayerStats* stats = statistics && m_character ? statistics->Stats().GetStatsForPlayer(m_character) : nullptr;
    HudKillChains::Match const match = KillChainMatch(stats ? stats->m_killsThisLife : 0);
    if (m_killChains.GetKinds() == 0)
        m_killChains.Resize(int(match.requirements.size()));
    return m_killChains.AddKillchain(kind, restore, onlyIfStored, match);
}
