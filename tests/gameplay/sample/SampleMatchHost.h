#pragma once
// The program hosting the sample's match level on 127.0.0.1 from its menus, alone, and starting
// play as a host does once its lobby's wait ends: its own player spawns at a spawn point.
#include "gameplay/sample/SampleGame.h"

#include "Data/GameSettings.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "vntools/SampleMission.h"

#include <optional>
#include <string>

namespace sampletest {

// Restores the link's addresses and ends the program's link when it goes.
class LoopbackLink {
public:
    explicit LoopbackLink(SampleGame& game) : m_game(game) { CWlanIPhone::s_bindAddress = "127.0.0.1"; }
    ~LoopbackLink()
    {
        m_game.EndNetCommunication();
        CWlanIPhone::s_bindAddress = m_oldBind;
    }
    LoopbackLink(LoopbackLink const&) = delete;
    LoopbackLink& operator=(LoopbackLink const&) = delete;

private:
    SampleGame& m_game;
    std::string m_oldBind = CWlanIPhone::s_bindAddress;
};

// From the menus: a team deathmatch on the sample's match level hosted on 127.0.0.1, loaded,
// play started and a few frames played; false (with why) when a step does not come. Military
// support (kill chains) as the settings have it unless given; no time limit and a team
// deathmatch unless given.
inline bool HostSampleMatchAndSpawn(SampleGame& game, std::string& why, std::optional<bool> militarySupport = {},
                                    int timeLimitMinutes = 0,
                                    int gameMode = MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH)
{
    using MMS = MultiplayerMatchSettings;
    ::Gameplay* gameplay = game.Game();
    if (!gameplay || !game.RunUntil(SampleGame::kMenu, 4)) {
        why = "no menu";
        return false;
    }
    if (!game.StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0)) {
        why = "no socket";
        return false;
    }
    MMS& settings = gameplay->GetMatchSettings().Settings();
    settings.SetWorldId(vntools::sample::kMatchWorldId);
    settings.SetGameMode(gameMode);
    settings.SetScoreLimit(3);
    // No time limit by default: a timed match refuses every hit of its first ten seconds, and
    // the tests hurt the players at once.
    settings.SetTimeLimit(timeLimitMinutes);
    if (militarySupport)
        settings.SetMilitarySupport(*militarySupport);
    for (int i = 0; i < 200 && !game.In(SampleGame::kPlay); ++i)
        game.Frame();
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    if (!game.In(SampleGame::kPlay) || !gameplay->GetWorld() || !sync) {
        why = "the match level did not play: " + gameplay->LoadError();
        return false;
    }
    // The host starts play from the lobby (as it does when the lobby's time runs out with
    // players in it): every player in the match spawns at a spawn point.
    sync->StartMatchFromLobby();
    for (int i = 0; i < 12; ++i)
        game.Frame();
    if (!sync->IsStateReceived(sync->GetLocalPlayerId())) {
        why = "the host's player did not spawn";
        return false;
    }
    return true;
}

// From the menus with the settings as they saved them (the sample's match level, the mode, the
// time limit and the score limit when given): the match hosted on 127.0.0.1 up to its lobby,
// which waits for the host of a timed match to start it, and two frames drawn, so that the one
// read back shows the lobby's lines; false (with why) when a step does not come.
inline bool HostToTheLobby(SampleGame& game, std::string& why, int gameMode, int timeLimitMinutes,
                           std::optional<int> scoreLimit = {})
{
    using MMS = MultiplayerMatchSettings;
    if (!game.RunUntil(SampleGame::kMenu, 6)) {
        why = "no menu";
        return false;
    }
    MMS& saved = GameSettings::GetInstance()->GetMatchSettings();
    saved.SetWorldId(vntools::sample::kMatchWorldId);
    saved.SetGameMode(gameMode);
    saved.SetTimeLimit(timeLimitMinutes);
    if (scoreLimit)
        saved.SetScoreLimit(*scoreLimit);
    if (!game.StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0)) {
        why = "no socket";
        return false;
    }
    if (!game.RunUntil(SampleGame::kPlay, 300) || !game.Game()->IsInMatchLobbyScreen()) {
        why = "no lobby: " + game.Game()->LoadError();
        return false;
    }
    game.Frame();
    game.Frame();
    return true;
}

} // namespace sampletest
