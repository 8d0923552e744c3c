// On Mesa, the sample's multiplayer menus as a player meets them: the start menu's
// "Multiplayer" button switches the front end to the multiplayer menus' movie, whose start
// screen shows its buttons where the movie puts them; "Local Wi-Fi" leads to the local screen,
// and its "Host" saves the match settings the menus hold and hosts on 127.0.0.1: the menus go
// on, through waiting for the connection, to the settings' level, the sample's match level,
// played as a match over the link the menus started. Then, against a host in another process,
// "Join" searches and the host list's first slot joins it: the menus go on to the level the
// host's settings name.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "App/Application.h"
#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "support/PeerProcess.h"
#include "support/FreePort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::NearColour;
using sampletest::Pixel;
using sampletest::PixelText;
using MMS = MultiplayerMatchSettings;

Pixel StagePixel(float stageX, float stageY)
{
    sampletest::ScreenPoint const p = sampletest::StageOnScreen(stageX, stageY);
    return sampletest::MesaPixel(p.x, p.y);
}

// Inside a button, away from its label.
Pixel InButton(sample::MenuButton const& b)
{
    return StagePixel(static_cast<float>(b.x0) + 10.0f, static_cast<float>(b.y0) + 6.0f);
}

std::string TopScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top ? top->getName().c_str() : "";
}

struct Seen {
    std::string why;
    std::string startTop, mpTop, localTop;
    int shownMovie = -1;
    // The multiplayer start screen's "Local Wi-Fi" and the background outside its panel; the
    // local screen's "Host" and its panel below the buttons.
    Pixel localButton{}, background{}, hostButton{}, localPanel{};
    bool played = false;
    int world = -1;
    bool host = false, linkOfTheMenus = false, server = false;
    int localPlayer = -1;
    std::string sent;
};

std::string Described(MMS const& m)
{
    return "world=" + std::to_string(m.GetWorldId()) + " mode=" + std::to_string(int(m.GetGameMode())) +
           " score=" + std::to_string(m.GetScoreLimit()) + " time=" + std::to_string(m.GetTimeLimit());
}

void HostFromTheMenus(sampletest::SampleGame& game, Seen& seen)
{
    std::vector<sample::MenuScreen> const main = sample::MainMenuScreens();
    std::vector<sample::MenuScreen> const mp = sample::MultiplayerMenuScreens();
    sample::MenuScreen const& start = *sample::FindScreen(mp, "menu_multiplayerstart");
    sample::MenuScreen const& local = *sample::FindScreen(mp, "menu_multiplayerlocal");
    sampletest::Fingers player(game);
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
        seen.why = "no menu state";
        return;
    }
    player.Frames(6);
    player.Tap(*sample::FindButton(*sample::FindScreen(main, "menu_Logo"), "btn_start"));
    seen.startTop = TopScreen();
    player.Tap(*sample::FindButton(*sample::FindScreen(main, "menu_StartMenu"), "btn_multiplayer"));
    player.Frames(6);
    seen.mpTop = TopScreen();
    if (FrontEndMenus* frontEnd = FrontEndMenus::s_instance)
        seen.shownMovie = frontEnd->GetShownMovie();
    seen.localButton = InButton(*sample::FindButton(start, "btn_local"));
    seen.background = StagePixel(100.0f, 100.0f);

    player.Tap(*sample::FindButton(start, "btn_local"));
    player.Frames(6);
    seen.localTop = TopScreen();
    seen.hostButton = InButton(*sample::FindButton(local, "btn_host"));
    seen.localPanel = StagePixel(static_cast<float>(local.x0) + 10.0f, static_cast<float>(local.y1) - 10.0f);

    // The settings the player chose on the settings screen, which "Host" saves and sends.
    MenuManager* menus = MenuManager::s_instance;
    if (!menus) {
        seen.why = "no menu manager";
        return;
    }
    menus->SetGlobalVariable("_multiplayerMatchType", vecta::ASValue(int(MMS::GAME_MODE_TEAM_DEATHMATCH)),
                             MenuManager::kCurrentMovie);
    menus->SetGlobalVariable("_scoreLimit", vecta::ASValue(4), MenuManager::kCurrentMovie);
    menus->SetGlobalVariable("_timeLimit", vecta::ASValue(6), MenuManager::kCurrentMovie);
    player.Tap(*sample::FindButton(local, "btn_host"));
    CWlanIPhone* const link = game.GetComms();
    for (int i = 0; i < 300 && !game.In(sampletest::SampleGame::kPlay); ++i)
        game.Frame();
    ::Gameplay* gameplay = game.Game();
    seen.played = game.In(sampletest::SampleGame::kPlay);
    if (!seen.played || !gameplay) {
        seen.why = "not played: " + (gameplay ? gameplay->LoadError() : std::string("no gameplay"));
        return;
    }
    seen.world = gameplay->GetWorld() ? gameplay->WorldToLoad() : -1;
    seen.host = link && link->m_host;
    seen.linkOfTheMenus = link && game.GetComms() == link && gameplay->GetMatchLink() == link;
    if (WorldSynchronizer* sync = gameplay->GetWorldSynchronizer()) {
        seen.server = sync->IsServer();
        seen.localPlayer = sync->GetLocalPlayerId();
    }
    seen.sent = Described(gameplay->GetMatchSettings().Settings());
    game.EndNetCommunication();
}

struct Joined {
    std::string why;
    std::string joinTop, waitingTop;
    bool found = false, played = false;
    int world = -1, connectionId = -1, localPlayer = -1;
    std::string taken;
};

// The menus' way to join: a search, the host list, its first slot; then the settings the host
// sends take the menus on to its level.
void JoinFromTheMenus(sampletest::SampleGame& game, Joined& seen)
{
    std::vector<sample::MenuScreen> const mp = sample::MultiplayerMenuScreens();
    sample::MenuScreen const& join = *sample::FindScreen(mp, "menu_multiplayerJoin");
    sampletest::Fingers player(game);
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
        seen.why = "no menu state";
        return;
    }
    sampletest::TapToTheMultiplayerMenus(player);
    player.Tap(*sample::FindButton(*sample::FindScreen(mp, "menu_multiplayerstart"), "btn_local"));
    player.Frames(6);
    player.Tap(*sample::FindButton(*sample::FindScreen(mp, "menu_multiplayerlocal"), "btn_join"));
    player.Frames(6);
    seen.joinTop = TopScreen();
    // The host answers the search within a few frames; "Search again" asks once more.
    for (int round = 0; round < 20 && !seen.found; ++round) {
        for (int i = 0; i < 30 && !seen.found; ++i) {
            game.Frame();
            seen.found = game.GetComms() && game.GetComms()->CountNumDevices() > 0;
        }
        if (!seen.found)
            player.Tap(*sample::FindButton(join, "btn_search"));
    }
    if (!seen.found) {
        CWlanIPhone* l = game.GetComms();
        seen.why = "no host found: link " + std::string(l ? "yes" : "no") + " port " + std::to_string(l ? l->m_port : 0) +
                   " host " + std::to_string(l ? int(l->m_host) : -1) + " top " + TopScreen();
        return;
    }
    CWlanIPhone* const link = game.GetComms();
    // The waiting screen shows until the host's settings take the menus on, which on loopback
    // may be within a few frames: it is looked for after each.
    sample::MenuButton const& first = *sample::FindButton(join, "btn_server01");
    sampletest::ScreenPoint const at = sampletest::StageOnScreen(static_cast<float>(first.x0 + first.x1) / 2.0f,
                                                                 static_cast<float>(first.y0) + 8.0f);
    std::uint32_t const finger = player.Down(at);
    player.Frames(3);
    player.Up(finger, at);
    for (int i = 0; i < 8 && seen.waitingTop.empty(); ++i) {
        game.Frame();
        if (TopScreen() == "menu_multiplayerwaiting")
            seen.waitingTop = TopScreen();
    }
    for (int i = 0; i < 600 && !game.In(sampletest::SampleGame::kPlay); ++i)
        game.Frame();
    ::Gameplay* gameplay = game.Game();
    seen.played = game.In(sampletest::SampleGame::kPlay) && gameplay && game.GetComms() == link;
    if (!seen.played) {
        seen.why = "not played: " + (gameplay ? gameplay->LoadError() : std::string("no gameplay"));
        return;
    }
    seen.world = gameplay->GetWorld() ? gameplay->WorldToLoad() : -1;
    seen.connectionId = link->m_connectionId;
    if (WorldSynchronizer* sync = gameplay->GetWorldSynchronizer())
        seen.localPlayer = sync->GetLocalPlayerId();
    seen.taken = Described(gameplay->GetMatchSettings().Settings());
    game.EndNetCommunication();
}

TEST(SampleMultiplayerMenusMesa, TheStartMenuLeadsToTheMultiplayerMenusWhichHostAndJoinAMatchOnTheSampleMatchLevel)
{
    ASSERT_EQ(MMS::MapIndexToWorldId(1), sample::kMatchWorldId);
    std::string const oldBind = CWlanIPhone::s_bindAddress;
    std::string const oldDiscovery = CWlanIPhone::s_discoveryAddress;
    CWlanIPhone::s_bindAddress = "127.0.0.1";
    CWlanIPhone::s_discoveryAddress = "127.0.0.1";
    Seen seen;
    bool const ready = sampletest::RunSampleProgram(
        true, &sampletest::CaptureMesaFrame, [&seen](sampletest::SampleGame& game) { HostFromTheMenus(game, seen); });
    CWlanIPhone::s_bindAddress = oldBind;
    CWlanIPhone::s_discoveryAddress = oldDiscovery;
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    EXPECT_EQ(seen.startTop, "menu_StartMenu") << seen.why;
    EXPECT_EQ(seen.shownMovie, FrontEndMenus::kMultiplayerMovie);
    EXPECT_EQ(seen.mpTop, "menu_multiplayerstart");
    EXPECT_TRUE(NearColour(seen.localButton, sample::kMenuButtonColour)) << PixelText(seen.localButton);
    EXPECT_TRUE(NearColour(seen.background, sample::kMenuBackgroundColour)) << PixelText(seen.background);
    EXPECT_EQ(seen.localTop, "menu_multiplayerlocal");
    EXPECT_TRUE(NearColour(seen.hostButton, sample::kMenuButtonColour)) << PixelText(seen.hostButton);
    EXPECT_TRUE(NearColour(seen.localPanel, sample::kMenuPanelColour)) << PixelText(seen.localPanel);

    ASSERT_TRUE(seen.played) << seen.why;
    EXPECT_EQ(seen.world, sample::kMatchWorldId);
    EXPECT_TRUE(seen.host);
    EXPECT_TRUE(seen.linkOfTheMenus) << "the level plays over the link the menus started";
    EXPECT_TRUE(seen.server);
    EXPECT_EQ(seen.localPlayer, 0);
    // What the host's exchange sends is what the menus saved.
    EXPECT_EQ(seen.sent, "world=" + std::to_string(sample::kMatchWorldId) + " mode=" +
                             std::to_string(int(MMS::GAME_MODE_TEAM_DEATHMATCH)) + " score=4 time=6");

    // Joining: a host of the sample match (another process of this program, which stops itself)
    // on the port the menus' search asks, then the program joins it from its menus.
    ASSERT_FALSE(vntest::SelfPath().empty());
    vntest::ProcessOptions options;
    options.set["VN_SAMPLE_MATCH_PEER"] = "host";
    // A port the system gives, not the match port: another copy of the program on this machine
    // may hold that one. The menus' search asks the port the links start on.
    std::uint16_t const port = vntest::FreeLoopbackUdpPort();
    ASSERT_NE(port, 0);
    options.set["VN_SAMPLE_MATCH_PORT"] = std::to_string(port);
    std::unique_ptr<vntest::RunningProgram> const peer = vntest::StartPeer("SampleMatchPeer.Run", options);
    vntest::RunningProgram& host = *peer;
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.WaitForOutput("PEER listening ", std::chrono::seconds(60))) << host.Output();
    CWlanIPhone::s_bindAddress = "127.0.0.1";
    CWlanIPhone::s_discoveryAddress = "127.0.0.1";
    std::uint16_t const oldPort = CWlanIPhone::s_localPort;
    CWlanIPhone::s_localPort = port;
    Joined joined;
    sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame,
                                 [&joined](sampletest::SampleGame& game) { JoinFromTheMenus(game, joined); });
    CWlanIPhone::s_localPort = oldPort;
    CWlanIPhone::s_bindAddress = oldBind;
    CWlanIPhone::s_discoveryAddress = oldDiscovery;
    host.Signal(SIGTERM);
    host.Wait(std::chrono::seconds(10));
    EXPECT_EQ(joined.joinTop, "menu_multiplayerJoin");
    ASSERT_TRUE(joined.found) << joined.why << host.Output();
    EXPECT_EQ(joined.waitingTop, "menu_multiplayerwaiting");
    ASSERT_TRUE(joined.played) << joined.why;
    EXPECT_EQ(joined.world, sample::kMatchWorldId);
    EXPECT_EQ(joined.connectionId, 1);
    EXPECT_EQ(joined.localPlayer, 1);
    // The host's own settings (its peer's team deathmatch to 3 in 30 minutes).
    EXPECT_EQ(joined.taken, "world=" + std::to_string(sample::kMatchWorldId) + " mode=" +
                                std::to_string(int(MMS::GAME_MODE_TEAM_DEATHMATCH)) + " score=3 time=30");
}

// An invitation arriving while the mission plays: the level is left for the menus, which open
// the multiplayer movie for the online login (the invitation's room kept for it).
TEST(SampleMultiplayerMenusMesa, AnInvitationDuringTheMissionLeavesItForTheMultiplayerMenus)
{
    bool leftPlay = false, inMenus = false, playedOn = false;
    int shownMovie = -1;
    bool startScreen = false;
    std::string room;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        // Nothing asked: the mission plays on.
        for (int i = 0; i < 5; ++i)
            game.Frame();
        playedOn = game.In(sampletest::SampleGame::kPlay);
        autoStartGame(1, "friend's room");
        inMenus = game.RunUntil(sampletest::SampleGame::kMenu, 30);
        leftPlay = !game.In(sampletest::SampleGame::kPlay);
        for (int i = 0; i < 8; ++i)
            game.Frame();
        if (FrontEndMenus* menus = FrontEndMenus::s_instance)
            shownMovie = menus->GetShownMovie();
        MenuManager* mm = MenuManager::s_instance;
        startScreen = mm && mm->GetMenuByName("menu_multiplayerstart", MenuManager::kCurrentMovie);
        room = Application::s_roomName ? Application::s_roomName : "";
    });
    Application::StopAutoStartGame();
    Application::SetRoomName(nullptr);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_TRUE(playedOn);
    EXPECT_TRUE(inMenus) << "the level was not left for the menus";
    EXPECT_TRUE(leftPlay);
    EXPECT_EQ(shownMovie, FrontEndMenus::kMultiplayerMovie);
    EXPECT_TRUE(startScreen);
    EXPECT_EQ(room, "friend's room");
}

} // namespace
