// What the menus ask of a running match beyond its messages: the next match asked of the
// server, and the player's scores saved and uploaded.
#include "Multiplayer/Match/WorldSynchronizer.h"

#include "Data/GameSettings.h"
#include "Multiplayer/Net/Comms.h"

#include <vnf/base/ByteWriter.h>

std::function<void(bool, bool, bool)> WorldSynchronizer::s_uploadOnlineScore;

void WorldSynchronizer::RequestNextMatch()
{
    if (IsHostRole()) {
        StartNextMatch();
        return;
    }
    // A menu pressed twice asks once for the same match.
    if (m_nextMatchRequestId == m_matchId)
        return;
    m_nextMatchRequestId = m_matchId;
    if (IsInMatchLobby()) {
        m_out.clear();
        vnf::ByteWriter(m_out).u8(MSG_START_MATCH).i32(m_matchId);
        Send(true, 0);
        return;
    }
    SendSettings(0);
}

void WorldSynchronizer::SendOnlineScore(bool matchEnded, bool withStatistics)
{
    m_onlineScoreFlags[0] = matchEnded;
    m_onlineScoreFlags[1] = withStatistics;
    // The profile's scores live in the settings file: kept on the device first.
    if (GameSettings* settings = GameSettings::GetInstance())
        settings->SaveSettings();
    if (s_uploadOnlineScore)
        s_uploadOnlineScore(matchEnded, withStatistics, m_comms && m_comms->m_connectionMode == kOnlineConnection);
}
