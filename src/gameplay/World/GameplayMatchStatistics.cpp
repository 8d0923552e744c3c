// What a match's statistics tell the rest of the game: experience, rank-ups, challenges and game
// events go to the HUD, the match experience to the synchronizer's score line, a first blood to
// the sound manager, and a changed profile to the save and the online upload.
#include "World/Gameplay.h"

#include "Characters/Character.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/Comms.h"
#include "Sound/SoundManager.h"
#include "World/GameplayHud.h"

namespace {

// The link's connection mode of an online match.
constexpr int kOnlineLink = 2;

} // namespace

void Gameplay::ConnectMatchStatistics()
{
    if (!m_matchStatistics)
        return;
    MatchStatsWorldHost::Hooks& hooks = m_matchStatistics->Host().m_hooks;
    hooks.isOnline = [this] { return m_matchLink && m_matchLink->m_connectionMode == kOnlineLink; };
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
