// A match hosted from the program's menus on the sample data: the game (its own start-up, state
// machine and in-game state, on the null driver) opens the match link as a host on 127.0.0.1 in
// the menus with the map the settings screen offers first; the menus go on, through waiting for
// the connection, to loading the settings' level, the sample's match level, which plays as a
// match over the link it was hosted with, its lobby waiting for players.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Hud/Hud.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "World/World.h"
#include "vecta/front/RuzoDA.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

namespace {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

class SampleMatch : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        if (mGame)
            mGame->EndNetCommunication();
        CWlanIPhone::s_bindAddress = mOldBind;
        SampleMission::TearDown();
    }
    std::string mOldBind = CWlanIPhone::s_bindAddress;
};

TEST_F(SampleMatch, AMatchHostedFromTheMenusPlaysTheSampleMatchLevelOverItsLink)
{
    // The sample's match level is the game's second multiplayer map, the one the settings
    // screen shows first.
    ASSERT_EQ(MMS::MapIndexToWorldId(1), sample::kMatchWorldId);
    ASSERT_EQ(sample::MakeSampleData().Id(sample::kMatchDescriptorName), sample::kMatchWorldId);

    Gameplay* gameplay = mGame->Game();
    ASSERT_NE(gameplay, nullptr);
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    CWlanIPhone::s_bindAddress = "127.0.0.1";
    ASSERT_TRUE(mGame->StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0));
    MMS& settings = gameplay->GetMatchSettings().Settings();
    settings.SetWorldId(MMS::MapIndexToWorldId(1));
    settings.SetGameMode(MMS::GAME_MODE_TEAM_DEATHMATCH);
    settings.SetScoreLimit(3);
    CWlanIPhone* const link = mGame->GetComms();
    ASSERT_NE(link, nullptr);

    // The host's settings are known at once: the menus go on to the level, which loads.
    for (int i = 0; i < 200 && !mGame->In(sampletest::SampleGame::kPlay); ++i) {
        mGame->Frame();
        ASSERT_EQ(mGame->GetComms(), link) << "the link ended at frame " << i;
    }
    ASSERT_TRUE(mGame->In(sampletest::SampleGame::kPlay)) << gameplay->LoadError();
    ASSERT_NE(gameplay->GetWorld(), nullptr);
    EXPECT_EQ(gameplay->WorldToLoad(), sample::kMatchWorldId);

    // A match over that link: the host is player 0 of the team deathmatch, the level's spawn
    // points are the match's, and its lobby waits for players.
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(gameplay->GetMatchWorld(), nullptr);
    EXPECT_EQ(sync->GetLocalPlayerId(), 0);
    EXPECT_EQ(gameplay->GetMatchWorld()->SpawnPointCount(), 2 * sample::kMatchSpawnPointsPerTeam);
    for (int i = 0; i < 30; ++i)
        mGame->Frame();
    EXPECT_EQ(mGame->GetComms(), link);
    EXPECT_TRUE(mGame->In(sampletest::SampleGame::kPlay));
    EXPECT_EQ(sync->GetPlayerCount(), 1);
}

// The host's lobby lists its players in its line: the host's own name as it shows, again when
// the game tells it the players changed.
TEST_F(SampleMatch, TheLobbyListsItsPlayersAsItShowsAndWhenTheyChange)
{
    Gameplay* gameplay = mGame->Game();
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    CWlanIPhone::s_bindAddress = "127.0.0.1";
    ASSERT_TRUE(mGame->StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0));
    gameplay->GetMatchSettings().Settings().SetWorldId(sample::kMatchWorldId);
    for (int i = 0; i < 200 && !mGame->In(sampletest::SampleGame::kPlay); ++i)
        mGame->Frame();
    ASSERT_TRUE(mGame->In(sampletest::SampleGame::kPlay)) << gameplay->LoadError();
    for (int i = 0; i < 10; ++i)
        mGame->Frame();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_NE(hud, nullptr);
    MenuBase* lobby = hud->GetMatchLobbyScreen();
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(lobby->IsVisible()) << "the lobby shows";
    vecta::CharacterHandle const line = lobby->getOwner()->find(sample::kLobbyPlayersLine, lobby->getCharacter());
    ASSERT_TRUE(line.isValid());
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    WorldSynchronizer::PlayerInfo const* me = sync->GetPlayerInfo(sync->GetLocalPlayerId());
    ASSERT_NE(me, nullptr);
    std::string const name(me->name, strnlen(me->name, sizeof me->name));
    EXPECT_EQ(name, sample::kMatchDefaultName) << "a player who gave no name goes by the default one";
    EXPECT_NE(std::string(line.getText().c_str()).find(name), std::string::npos) << "line: " << line.getText().c_str();

    // The synchronizer's news of a change of players has the lobby write its list again.
    vecta::CharacterHandle cleared = line;
    cleared.setText("");
    ASSERT_TRUE(sync->onLobbyPlayersChanged);
    sync->onLobbyPlayersChanged();
    EXPECT_NE(std::string(line.getText().c_str()).find(name), std::string::npos) << "line: " << line.getText().c_str();
}

} // namespace
