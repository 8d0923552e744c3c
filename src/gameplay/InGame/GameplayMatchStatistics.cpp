// What a match's statistics tell the rest of the game: experience, rank-ups, challenges and game
// events go to the HUD, the match experience to the synchronizer's score line, a first blood to
// the sound manager, and a changed profile to the save and the online upload. A completed
// match is written into the profile's match history.
#include "InGame/Gameplay.h"

#include "Characters/Character.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Net/Comms.h"
#include "Profiles/PlayerProfileBase.h"
#include "Sound/SoundManager.h"
#include "World/GameplayHud.h"

#include <iterator>

namespace {


// The history parts of the five records.
constexpr int kHistoryParts[] = {PlayerProfileBase::kKeyHdt1, PlayerProfileBase::kKeyHdt2, PlayerProfileBase::kKeyHdt3,
                                 PlayerProfileBase::kKeyHdt4, PlayerProfileBase::kKeyHdt5};

} // namespace

void Gameplay::MakeMatchStatistics()
{
    m_matchStatistics.reset();
    // The statistics read the match the synchronizer runs; they take their baselines now.
    if (GameSettings* settings = GameSettings::GetInstance(); settings && m_matchWorld && m_worldSynchronizer)
        m_matchStatistics = std::make_unique<MatchStatistics>(*m_matchWorld, *m_worldSynchronizer, *settings);
    ConnectMatchStatistics();
    if (m_matchEvents)
        m_matchEvents->stats = m_matchStatistics ? &m_matchStatistics->Stats() : nullptr;
}

void Gameplay::ConnectMatchStatistics()
{
    if (m_worldSynchronizer) {
        m_worldSynchronizer->onMatchRecorded = [this](WorldSynchronizer::MatchResult const& result, int map, int mode) {
            GameSettings* settings = GameSettings::GetInstance();
            PlayerProfileBase* profile = settings ? settings->GetPlayerProfile() : nullptr;
            if (!profile)
                return;
            int const slot = profile->GetCurrentMatchIndex();
            if (slot < 0 || slot >= int(std::size(kHistoryParts)))
                return;
            profile->ReadFromMatchResult(result, map, mode, slot);
            profile->ValidateProfilePart(kHistoryParts[slot]);
            if (IsOnlineMatch() && WorldSynchronizer::s_uploadProfilePart) {
                WorldSynchronizer::s_uploadProfilePart(kHistoryParts[slot]);
                WorldSynchronizer::s_uploadProfilePart(PlayerProfileBase::kKeyHhds);
            } else {
                settings->SaveSettings();
            }
        };
    }
    if (!m_matchStatistics)
        return;
    // Players get their statistics as they take a slot and lose them as they leave it.
    if (m_matchWorld)
        m_matchWorld->onPlayerSlot = [this](Character& c, bool joined) {
            if (!m_matchStatistics)
                return;
            MultiplayerStatsManager& stats = m_matchStatistics->Stats();
            if (!joined)
                stats.PlayerDisconnected(&c);
            else if (stats.GetPlayerId(&c) < 0)
                stats.PlayerConnected(&c);
        };
    MatchStatsWorldHost::Hooks& hooks = m_matchStatistics->Host().m_hooks;
    hooks.isOnline = [this] { return IsOnlineMatch(); };
    hooks.playerEarnXP = [this](Character* c, int xp) {
        if (m_worldSynchronizer)
            m_worldSynchronizer->PlayerEarnXP(c, xp);
    };
    hooks.sendOnlineScore = [this] {
        if (m_worldSynchronizer)
            m_worldSynchronizer->SendOnlineScore(false, false);
    };
    hooks.xpMessage = [this](int textId, int xp, int action) {
        if (m_hud)
            m_hud->StartXPMessage(textId, xp, action);
    };
    hooks.rankPop = [this] {
        if (m_hud)
            m_hud->RankPop();
    };
    hooks.newRankMessage = [this](int textId, int rank) {
        if (m_hud)
            m_hud->StartNewRankMessage(textId, rank);
    };
    hooks.challengeCompletedMessage = [this](int xp, int challenge, int tier) {
        if (m_hud)
            m_hud->StartChallengeCompletedMessage(xp, challenge, tier);
    };
    hooks.gameEventMessage = [this](Character* c, int textId) {
        if (m_hud)
            m_hud->StartGameEventMessage(c, textId, -1);
    };
    hooks.playSound = [](int event) {
        if (SoundManager* sound = SoundManager::s_instance)
            sound->PlayCustomEvent(event, nullptr, false);
    };
}

bool Gameplay::IsOnlineMatch() const
{
    return m_matchLink && m_matchLink->m_connectionMode == kOnlineLink;
}
