// A match hosted from the program's menus on the sample data: the game (its own start-up, state
// machine and in-game state, on the null driver) opens the match link as a host on 127.0.0.1 in
// the menus with the map the settings screen offers first; the menus go on, through waiting for
// the connection, to loading the settings' level, the sample's match level, which plays as a
// match over the link it was hosted with, its lobby waiting for players.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionFixture.h"
#include "gameplay/sample/SampleSecondDevice.h"
#include "gameplay/sample/SampleTouch.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Hud/Aim/HudTargetView.h"
#include "InGame/GameWorldScene.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Hud/Widgets/HudMessageQueues.h"
#include "Level/WorldMusic.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/MatchBombRules.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchModeRules.h"
#include "Multiplayer/Match/MatchModeState.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "Profiles/AttachmentsMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/MultiplayerStatsManager.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Sound/SoundManagerAudex.h"
#include "Weapons/Rocket.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/SyncStateGameObject.h"
#include "World/World.h"
#include "World/Zones/SpawnPointMP.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponAttachment.h"
#include "vecta/front/RuzoDA.h"
#include "vnf/base/ByteReader.h"
#include "support/AudexTestSupport.h"
#include "vnf/base/ByteWriter.h"
#include "vntools/SampleArms.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;
using vec3 = GameObject::vec3;
using sampletest::SecondDevice;

// The distance between two points in the horizontal plane.
double HorizontalDistance(GameObject::vec3 const& a, GameObject::vec3 const& b)
{
    return std::hypot(a.X - b.X, a.Z - b.Z);
}

// The armory's preset the local player has chosen; null without a local profile.
MultiplayerArmory* ChosenPreset()
{
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    return profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
}

class SampleMatch : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        mSecond.reset();
        if (mGame)
            mGame->EndNetCommunication();
        CWlanIPhone::s_bindAddress = mOldBind;
        SampleMission::TearDown();
    }

    // What a test hosts on the sample's match level: the settings' own mode, score limit and
    // time limit unless it names them.
    struct Hosting {
        std::optional<int> mode, scoreLimit, timeLimit;
    };

    // From the menus: the match level hosted on 127.0.0.1 and loaded, the program's link the same
    // through every frame of it; leaves the synchronizer and the match world in mSync and mMatch.
    void Host(Hosting const& hosting)
    {
        Gameplay* gameplay = mGame->Game();
        ASSERT_NE(gameplay, nullptr);
        ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
        CWlanIPhone::s_bindAddress = "127.0.0.1";
        ASSERT_TRUE(mGame->StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0));
        MMS& settings = gameplay->GetMatchSettings().Settings();
        settings.SetWorldId(sample::kMatchWorldId);
        if (hosting.mode)
            settings.SetGameMode(*hosting.mode);
        if (hosting.scoreLimit)
            settings.SetScoreLimit(*hosting.scoreLimit);
        if (hosting.timeLimit)
            settings.SetTimeLimit(*hosting.timeLimit);
        CWlanIPhone* const link = mGame->GetComms();
        ASSERT_NE(link, nullptr);
        for (int i = 0; i < 200 && !mGame->In(sampletest::SampleGame::kPlay); ++i) {
            mGame->Frame();
            ASSERT_EQ(mGame->GetComms(), link) << "the link ended at frame " << i;
        }
        ASSERT_TRUE(mGame->In(sampletest::SampleGame::kPlay)) << gameplay->LoadError();
        mSync = gameplay->GetWorldSynchronizer();
        mMatch = gameplay->GetMatchWorld();
        ASSERT_TRUE(mSync && mMatch);
    }

    // The match hosted alone from the menus on 127.0.0.1 and the player spawned, as a host's play
    // starts (HostSampleMatchAndSpawn); the world, the HUD and the player (TearDown ends the link).
    void HostAloneAndSpawn(World*& world, Hud*& hud, Character*& player)
    {
        CWlanIPhone::s_bindAddress = "127.0.0.1";
        std::string why;
        ASSERT_TRUE(sampletest::HostSampleMatchAndSpawn(*mGame, why)) << why;
        Gameplay* gameplay = mGame->Game();
        world = gameplay->GetWorld();
        hud = dynamic_cast<Hud*>(gameplay->GetHud());
        player = Character::Cast(world ? world->GetPlayer() : nullptr);
        ASSERT_TRUE(hud && player);
    }

    // A second device on 127.0.0.1 joins the hosted match; its link is updated with every frame
    // of the game from then on (mSecond).
    void JoinASecondPlayer()
    {
        mSecond = std::make_unique<SecondDevice>(*mGame);
        ASSERT_TRUE(mSecond->Join(*mSync));
    }

    // Play runs with the players in: started from the lobby when it still waits there, a few
    // frames played.
    void StartFromTheLobby()
    {
        if (mSync->IsInMatchLobby())
            mSync->StartMatchFromLobby();
        int frames = 0;
        mSecond->Pump([&] { return ++frames > 12; });
    }

    void HostWithASecondPlayer(Hosting const& hosting)
    {
        ASSERT_NO_FATAL_FAILURE(Host(hosting));
        ASSERT_NO_FATAL_FAILURE(JoinASecondPlayer());
        StartFromTheLobby();
    }

    // A team deathmatch hosted with a second player in, the host's player spawned with the rifle
    // in hand.
    void HostAndSpawnWithTheRifle(World*& world, Character*& player, Weapon*& rifle)
    {
        ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
        world = mGame->Game()->GetWorld();
        player = Character::Cast(world ? world->GetPlayer() : nullptr);
        ASSERT_NE(player, nullptr);
        Character* const p = player;
        ASSERT_TRUE(mSecond->Pump([p] { return !p->IsUnspawned() && p->GetCurrentWeapon(); })) << "the player never spawned";
        rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
        ASSERT_NE(rifle, nullptr);
        ASSERT_EQ(rifle->m_metatype, sample::kRifleMetatype);
    }

    // The host calls the airstrike in: the place of the waypoint its plane takes.
    void CallTheAirstrike(GameObject::vec3& waypoint)
    {
        ASSERT_EQ(mCaller->PerformAction_CallAirstrike(), Character::KILLCHAIN_DONE);
        ASSERT_NE(mPlane->GetTarget(), nullptr);
        waypoint = mPlane->GetTarget()->GetPosition();
    }

    // The host's airstrike on the other player in a team match of two: the level's pooled plane,
    // bomb and blast, the caller (the host) and his enemy, both in play and standing on the floor.
    void HostForAnAirstrike()
    {
        ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
        mWorld = mGame->Game()->GetWorld();
        mPlane = mWorld->GetAvailableObject(sample::kAirstrikePlaneMetatype);
        mBomb = mWorld->GetAvailableObject(sample::kAirstrikeBombMetatype);
        mBlast = mWorld->GetAvailableObject(sample::kAirstrikeBlastMetatype);
        ASSERT_NE(mPlane, nullptr) << "the match level pools no airstrike plane";
        ASSERT_NE(mBomb, nullptr) << "the match level pools no airstrike bomb";
        ASSERT_NE(mBlast, nullptr) << "the match level pools no airstrike blast";
        mCallerId = mSync->GetLocalPlayerId();
        mEnemyId = 1 - mCallerId;
        mCaller = mMatch->GetCharacter(mCallerId);
        mEnemy = mMatch->GetCharacter(mEnemyId);
        ASSERT_TRUE(mCaller && mEnemy);
        ASSERT_TRUE(mSecond->Pump([&] { return !mEnemy->IsUnspawned() && mCaller->IsStandingOnFloor() && mEnemy->IsStandingOnFloor(); }))
            << "the two players never stood in play";
    }

    // Each character held on the floor beside the point (dx along x) on every frame until the
    // blast has come and left play, or the victim is dead; each frame the blast is in play runs
    // eachBlastFrame. False when that never came.
    struct Place {
        Character* c;
        float dx;
    };
    bool HoldUnderTheBlast(GameObject::vec3 const& at, float floorY, std::initializer_list<Place> places, GameObject const* blast,
                           Character const* victim, std::function<void()> const& eachBlastFrame = {})
    {
        bool blasted = false;
        return mSecond->Pump([&] {
            for (Place const& p : places) {
                p.c->SetPosition(GameObject::vec3(at.X + p.dx, floorY, at.Z));
                p.c->InitRoom();
            }
            if (!blast->IsUnspawned()) {
                blasted = true;
                if (eachBlastFrame)
                    eachBlastFrame();
            }
            return (blasted && blast->IsUnspawned()) || victim->IsDead();
        });
    }

    std::string mOldBind = CWlanIPhone::s_bindAddress;
    WorldSynchronizer* mSync = nullptr;
    WorldMatchWorld* mMatch = nullptr;
    std::unique_ptr<SecondDevice> mSecond;
    // HostForAnAirstrike's cast.
    World* mWorld = nullptr;
    GameObject* mPlane = nullptr;
    GameObject* mBomb = nullptr;
    GameObject* mBlast = nullptr;
    int mCallerId = -1, mEnemyId = -1;
    Character* mCaller = nullptr;
    Character* mEnemy = nullptr;
};

TEST_F(SampleMatch, AMatchHostedFromTheMenusPlaysTheSampleMatchLevelOverItsLink)
{
    // The sample's match level is the game's second multiplayer map, the one the settings
    // screen shows first.
    ASSERT_EQ(MMS::MapIndexToWorldId(1), sample::kMatchWorldId);
    ASSERT_EQ(sample::MakeSampleData().Id(sample::kMatchDescriptorName), sample::kMatchWorldId);

    // The host's settings are known at once: the menus go on to the level, which loads.
    ASSERT_NO_FATAL_FAILURE(Host({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 3}));
    Gameplay* gameplay = mGame->Game();
    CWlanIPhone* const link = mGame->GetComms();
    ASSERT_NE(gameplay->GetWorld(), nullptr);
    EXPECT_EQ(gameplay->WorldToLoad(), sample::kMatchWorldId);

    // A match over that link: the host is player 0 of the team deathmatch, the level's spawn
    // points are the match's, and its lobby waits for players.
    WorldSynchronizer* sync = mSync;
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
    ASSERT_NO_FATAL_FAILURE(Host({}));
    Gameplay* gameplay = mGame->Game();
    for (int i = 0; i < 10; ++i)
        mGame->Frame();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_NE(hud, nullptr);
    MenuBase* lobby = hud->GetMatchLobbyScreen();
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(lobby->IsVisible()) << "the lobby shows";
    vecta::CharacterHandle const line = lobby->getOwner()->find(sample::kLobbyPlayersLine, lobby->getCharacter());
    ASSERT_TRUE(line.isValid());
    WorldSynchronizer* sync = mSync;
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

// A veteran in the lobby: his name in the players' line carries the veteran's mark, "V" and his
// veteran level, as his rank icon (90 + that level) stands for; a player who is none has none.
TEST_F(SampleMatch, TheLobbyMarksAVeteransNameWithHisVeteranLevel)
{
    ASSERT_NO_FATAL_FAILURE(Host({}));
    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    ASSERT_NE(hud, nullptr);
    MenuBase* lobby = hud->GetMatchLobbyScreen();
    ASSERT_NE(lobby, nullptr);
    vecta::CharacterHandle const line = lobby->getOwner()->find(sample::kLobbyPlayersLine, lobby->getCharacter());
    ASSERT_TRUE(line.isValid());
    constexpr std::uint32_t kRank = 5, kVeteran = 3;
    mSecond = std::make_unique<SecondDevice>(*mGame);
    ASSERT_TRUE(mSecond->Join(*mSync, kRank << 21 | kVeteran << 28));
    std::string const veteran = "second V" + std::to_string(kVeteran);
    EXPECT_TRUE(mSecond->Pump([&] { return std::string(line.getText().c_str()).find(veteran) != std::string::npos; }))
        << "line: " << line.getText().c_str();
    std::string const text = line.getText().c_str();
    std::size_t const host = text.find(sample::kMatchDefaultName);
    ASSERT_NE(host, std::string::npos) << "line: " << text;
    EXPECT_NE(text.compare(host + std::strlen(sample::kMatchDefaultName), 2, " V"), 0) << "the host is no veteran; line: " << text;
}

// Whether the character stands on one of the match's spawn points (their x by team, one z).
bool AtASpawnPoint(Character const& c)
{
    vec3 const at = c.GetPosition();
    for (auto const& team : sample::kMatchSpawnX)
        for (std::int32_t x : team)
            if (std::abs(at.X - static_cast<float>(x)) < 1.0f && std::abs(at.Z - static_cast<float>(sample::kMatchSpawnZ)) < 1.0f)
                return true;
    return false;
}

// The player's first spawn in a match: at a spawn point, in the in-game menu over the lobby
// while the match waits there; once it runs, in the armory over the level's own music restarted
// under the joining piece, with his team's voices loaded. The host alone plays no match yet.
TEST_F(SampleMatch, ThePlayersFirstSpawnTakesHimToASpawnPointAndTheLobbyOrTheArmory)
{
    ASSERT_NO_FATAL_FAILURE(Host({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
    Gameplay* gameplay = mGame->Game();
    for (int i = 0; i < 10; ++i)
        mGame->Frame();
    World* world = gameplay->GetWorld();
    WorldSynchronizer* sync = mSync;
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    Character* player = Character::Cast(world ? world->GetPlayer() : nullptr);
    ASSERT_TRUE(sync && hud && player);
    ASSERT_TRUE(sync->IsInMatchLobby());
    EXPECT_TRUE(AtASpawnPoint(*player)) << "at " << player->GetPosition().X << ", " << player->GetPosition().Z;
    EXPECT_TRUE(hud->IsInInGameMenu());
    EXPECT_EQ(hud->CurrentMatchScreen(), GameplayHud::MatchScreen::Lobby);

    // A first spawn into the running match (as a player joining it has).
    sync->StartMatchFromLobby();
    for (int i = 0; i < 12; ++i)
        mGame->Frame();
    ASSERT_FALSE(sync->IsInMatchLobby());
    ASSERT_NE(hud->CurrentMatchScreen(), GameplayHud::MatchScreen::Armory);
    WorldMusic* music = world->GetMusic();
    ASSERT_NE(music, nullptr);
    music->ChangeMusic(world->GetMusicState().defaultTrack + 1);
    ASSERT_FALSE(music->IsOneShotPlaying());
    world->SetTeamBarks(0, 1 << 2);
    world->SetTeamBarks(1, 1 << 5);
    player->SetPosition(vec3(0.0f, player->GetPosition().Y, 0.0f));
    GameSettings* game = GameSettings::GetInstance();
    PlayerProfileBase* profile = game ? game->GetPlayerProfile() : nullptr;
    ASSERT_NE(profile, nullptr);
    int const played = profile->GetTotalMatchsPlayed();
    player->FirstSpawnMP();
    EXPECT_TRUE(AtASpawnPoint(*player)) << "at " << player->GetPosition().X << ", " << player->GetPosition().Z;
    EXPECT_TRUE(hud->IsInInGameMenu());
    EXPECT_EQ(hud->CurrentMatchScreen(), GameplayHud::MatchScreen::Armory);
    EXPECT_EQ(world->GetMusicState().track, world->GetMusicState().defaultTrack);
    EXPECT_TRUE(music->IsOneShotPlaying());
    auto* sound = dynamic_cast<SoundManagerAudex*>(SoundManager::s_instance);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetVoiceMask(), world->GetTeamBarks(sync->GetLocalTeam()));
    ASSERT_TRUE(sync->IsHostAlone());
    EXPECT_EQ(profile->GetTotalMatchsPlayed(), played);
}

// With a second device's player in over the link, the host plays no longer alone: a first spawn
// into the running match counts one match played in the profile.
TEST_F(SampleMatch, AFirstSpawnIntoTheRunningMatchWithASecondPlayerCountsAMatchPlayed)
{
    ASSERT_NO_FATAL_FAILURE(Host({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
    Gameplay* gameplay = mGame->Game();
    for (int i = 0; i < 10; ++i)
        mGame->Frame();
    World* world = gameplay->GetWorld();
    WorldSynchronizer* sync = mSync;
    Character* player = Character::Cast(world ? world->GetPlayer() : nullptr);
    GameSettings* game = GameSettings::GetInstance();
    PlayerProfileBase* profile = game ? game->GetPlayerProfile() : nullptr;
    ASSERT_TRUE(sync && player && profile);
    ASSERT_TRUE(sync->IsHostAlone());

    // A second device on 127.0.0.1 joins.
    ASSERT_NO_FATAL_FAILURE(JoinASecondPlayer());
    ASSERT_FALSE(sync->IsHostAlone());

    // Play runs with both in: the first spawn into it counts the match, once.
    StartFromTheLobby();
    ASSERT_FALSE(sync->IsInMatchLobby());
    ASSERT_FALSE(sync->IsHostAlone());
    ASSERT_EQ(sync->GetPlayerCount(), 2);
    int const before = profile->GetTotalMatchsPlayed();
    player->FirstSpawnMP();
    EXPECT_EQ(profile->GetTotalMatchsPlayed(), before + 1);
    int frames = 0;
    mSecond->Pump([&] { return ++frames > 3; });
    EXPECT_EQ(profile->GetTotalMatchsPlayed(), before + 1);
}

// The host's Start on its lobby screen plays the match on: the next match (message 23) goes out
// over the link to the joined device, the new match's settings and its match state, whose phase
// is play, in one message.
TEST_F(SampleMatch, TheLobbysStartSendsTheNextMatchToTheJoinedDevice)
{
    using WS = WorldSynchronizer;
    // A timed match, as the menus host it: its lobby waits for the Start.
    ASSERT_NO_FATAL_FAILURE(Host({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = sample::kMatchTimeLimit}));
    Gameplay* gameplay = mGame->Game();
    WorldSynchronizer* sync = mSync;
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_NE(hud, nullptr);
    ASSERT_NO_FATAL_FAILURE(JoinASecondPlayer());
    SecondDevice& second = *mSecond;
    // The second player's coming opens the lobby's wait on the host.
    ASSERT_TRUE(second.Pump([&] { return hud->CurrentMatchScreen() == GameplayHud::MatchScreen::Lobby; }));
    ASSERT_TRUE(sync->IsInMatchLobby());
    second.Drain();
    int const lobbyMatch = sync->GetMatchId();

    sampletest::Fingers(*mGame).Tap(sampletest::StageOnScreen(480.0f, 335.0f));
    // The lobby's own next match may still be on its way: the one of a later match is the Start's.
    constexpr std::size_t kStateAt = 2 + 12;
    std::vector<std::uint8_t> next;
    int matchId = -1, revision = 0;
    MMS sent;
    EXPECT_TRUE(second.Pump([&] {
        for (std::vector<std::uint8_t>& m : second.Drain())
            if (m.size() >= kStateAt + 9 + WS::kStateBlockSize && m[0] == WS::MSG_NEXT_MATCH && m[1] == WS::MSG_SYNC_SETTINGS &&
                WS::DecodeSettings(&m[2], matchId, revision, sent) && matchId > lobbyMatch)
                next = std::move(m);
        return !next.empty();
    })) << "no next match reached the joined device";
    EXPECT_FALSE(sync->IsInMatchLobby()) << "the Start did not start play";
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(matchId, sync->GetMatchId());
    EXPECT_EQ(sent.GetGameMode(), MMS::GAME_MODE_TEAM_DEATHMATCH);
    EXPECT_EQ(next[kStateAt], WS::MSG_SYNC_MATCH_STATE);
    WS::MatchStateBlock block;
    WS::DecodeBlock(&next[kStateAt + 9], block);
    EXPECT_EQ(block.phase, WS::PHASE_RUNNING);
}

// A VIP match with a second device's player in: when a team's VIP dies in play, the other team
// scores its point, which ends the match.
TEST_F(SampleMatch, AVipKilledInPlayScoresThePointForTheOtherTeamAndEndsTheMatch)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_VIP, .timeLimit = 0}));
    Gameplay* gameplay = mGame->Game();
    WorldSynchronizer* sync = mSync;
    WorldMatchWorld* match = mMatch;
    ASSERT_FALSE(sync->IsMatchFinished());

    // The two players on two sides, each his side's VIP.
    int const other = 1 - sync->GetLocalPlayerId();
    WorldSynchronizer::MatchStateBlock const& block = sync->GetMatchStateBlock();
    int const team = block.players[other].GetTeamSigned();
    ASSERT_TRUE(team == 0 || team == 1);
    ASSERT_NE(block.players[sync->GetLocalPlayerId()].GetTeamSigned(), team);
    ASSERT_TRUE(sync->IsVIP(other)) << "VIPs " << sync->GetModes().GetVip(0) << ", " << sync->GetModes().GetVip(1);
    ASSERT_GT(match->Health(other), 0.0f);
    EXPECT_EQ(block.teamScore[0] + block.teamScore[1], 0);

    match->ApplyDamage(other, sync->GetLocalPlayerId(), 10000.0f, 0);
    ASSERT_LE(match->Health(other), 0.0f);
    EXPECT_EQ(block.teamScore[1 - team], 1);
    EXPECT_EQ(block.teamScore[team], 0);
    EXPECT_TRUE(sync->IsMatchCompleted());

    // The end's announcement on the HUD's message line names the winning side in the sample's
    // words.
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_NE(hud, nullptr);
    auto line = [hud] {
        std::unique_ptr<HudClip> clip = hud->GetClipSource() ? hud->GetClipSource()->FindClip("MultiMessages.line") : nullptr;
        auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
        return std::string(field ? field->GetHandle().getText().c_str() : "(no line)");
    };
    std::string const winners = sample::kTeamWinText[1 - team];
    mSecond->Pump([&] { return line() == winners; });
    EXPECT_EQ(line(), winners);
}

// The match's score line shows the two scores: in a team match the player's side first, in a
// match of each for himself the leader first; "0 - 0" at the start, "1 - 0" once the player has
// killed the other (the other way round is seen in the program).
class SampleMatchScore : public SampleMatch, public testing::WithParamInterface<int> {};

TEST_P(SampleMatchScore, TheScoreLineShowsTheKillOfTheOther)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = GetParam(), .scoreLimit = 5, .timeLimit = 0}));
    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    ASSERT_NE(hud, nullptr);
    auto line = [hud] {
        std::unique_ptr<HudClip> clip = hud->GetClipSource() ? hud->GetClipSource()->FindClip("MultiMessages.scoreLine") : nullptr;
        auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
        return std::string(field ? field->GetHandle().getText().c_str() : "(no score line)");
    };
    int const local = mSync->GetLocalPlayerId(), other = 1 - local;
    mSecond->Pump([&] { return line() == "0 - 0"; });
    EXPECT_EQ(line(), "0 - 0");
    ASSERT_TRUE(mSecond->Pump([&] { return mMatch->Health(other) > 0.0f; })) << "the other player is not in play";
    mMatch->ApplyDamage(other, local, 10000.0f, 0);
    mSecond->Pump([&] { return line() == "1 - 0"; });
    EXPECT_EQ(line(), "1 - 0");
    EXPECT_FALSE(mSync->IsMatchCompleted());
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleMatchScore, testing::Values(int(MMS::GAME_MODE_TEAM_DEATHMATCH), int(MMS::GAME_MODE_DEATHMATCH)),
                         [](testing::TestParamInfo<int> const& info) {
                             return info.param == MMS::GAME_MODE_DEATHMATCH ? "EachForHimself" : "Teams";
                         });

// Players' names in a match are written in the sample's colours: the local player's, a team
// mate's and anybody else's, as the HUD's messages, the kill feed and the name tags look them up;
// the player himself and another player's soldier get theirs.
// A kill in play goes to the HUD's kill feed: its queue shows a message within a few frames
// (the reward that comes with it writes the other line in the sample movie); the match goes on.
TEST_F(SampleMatch, AKillInPlayIsShownOnTheKillFeed)
{
    Gameplay* gameplay = mGame->Game();
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    CWlanIPhone::s_bindAddress = "127.0.0.1";
    ASSERT_TRUE(mGame->StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0));
    MMS& settings = gameplay->GetMatchSettings().Settings();
    settings.SetWorldId(sample::kMatchWorldId);
    settings.SetGameMode(MMS::GAME_MODE_TEAM_DEATHMATCH);
    settings.SetScoreLimit(20);
    settings.SetTimeLimit(0);
    for (int i = 0; i < 200 && !mGame->In(sampletest::SampleGame::kPlay); ++i)
        mGame->Frame();
    ASSERT_TRUE(mGame->In(sampletest::SampleGame::kPlay)) << gameplay->LoadError();
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    WorldMatchWorld* match = gameplay->GetMatchWorld();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_TRUE(sync && match && hud);
    SecondDevice second(*mGame);
    ASSERT_TRUE(second.Join(*sync));
    auto pump = [&](std::function<bool()> const& done) { return second.Pump(done); };
    if (sync->IsInMatchLobby())
        sync->StartMatchFromLobby();
    int frames = 0;
    pump([&] { return ++frames > 12; });
    int const local = sync->GetLocalPlayerId(), other = 1 - local;
    HudMessageQueues& queues = hud->GetMessages();
    EXPECT_EQ(queues.Queued(0) + static_cast<std::size_t>(queues.LinesInUse(0)), 0u) << "a kill message before any kill";

    match->ApplyDamage(other, local, 10000.0f, 0);
    ASSERT_LE(match->Health(other), 0.0f);
    frames = 0;
    pump([&] { return queues.LinesInUse(0) > 0 || ++frames > 30; });
    EXPECT_EQ(queues.LinesInUse(0), 1) << "the kill feed shows nothing of the kill";
    EXPECT_FALSE(sync->IsMatchCompleted());
}

// The XP the match's first kill earns the player, added to his profile: the kill's 200 and the
// first blood's 150, each 10% more with the XP-boost perk (its first level) equipped in his
// preset before he hosts; the HUD's reward line shows the first blood's XP as he earned it.
struct XpBoostCase {
    char const* name;
    bool perk;
    int xp;
    char const* reward;
};

class SampleMatchXpBoost : public SampleMatch, public testing::WithParamInterface<XpBoostCase> {};

TEST_P(SampleMatchXpBoost, AKillEarnsThePlayerItsXpBoostedByHisPerk)
{
    constexpr int kXpBoostPerk = 13;
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    PlayerProfileLocal* profile = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfileLocal() : nullptr;
    MultiplayerArmory* preset = ChosenPreset();
    ASSERT_NE(preset, nullptr);
    if (GetParam().perk)
        preset->SetSkill(kXpBoostPerk);
    else
        preset->RemoveSkill(kXpBoostPerk);
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 20, .timeLimit = 0}));
    int const local = mSync->GetLocalPlayerId(), other = 1 - local;
    Character* player = mMatch->GetCharacter(local);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->HasSkill(kXpBoostPerk), GetParam().perk) << "the preset's perk did not come with the player";
    ASSERT_TRUE(mSecond->Pump([&] { return mMatch->Health(other) > 0.0f; })) << "the other player is not in play";

    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    ASSERT_NE(hud, nullptr);
    auto line = [hud] {
        std::unique_ptr<HudClip> clip = hud->GetClipSource() ? hud->GetClipSource()->FindClip("MultiMessages.line") : nullptr;
        auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
        return std::string(field ? field->GetHandle().getText().c_str() : "(no line)");
    };
    int const before = profile->GetXp();
    mMatch->ApplyDamage(other, local, 10000.0f, 0);
    ASSERT_LE(mMatch->Health(other), 0.0f);
    std::string const reward = GetParam().reward;
    bool shown = false;
    int frames = 0;
    mSecond->Pump([&] {
        shown = shown || line() == reward;
        return shown || ++frames > 30;
    });
    EXPECT_EQ(profile->GetXp() - before, GetParam().xp);
    EXPECT_TRUE(shown) << "the reward line never showed \"" << GetParam().reward << "\"; it shows \"" << line() << "\"";
}

INSTANTIATE_TEST_SUITE_P(Perk, SampleMatchXpBoost,
                         testing::Values(XpBoostCase{"Without", false, 350, "First blood +150 XP"},
                                         XpBoostCase{"WithTheXpBoost", true, 385, "First blood +165 XP"}),
                         [](testing::TestParamInfo<XpBoostCase> const& info) { return std::string(info.param.name); });

// The airstrike called in a team match of two: the host's pooled plane takes the waypoint
// nearest to the enemy (the other player, at his team's spawn points), starts the approach's
// length back from it along its heading, turned like it, the waypoint its target; its state
// names that waypoint to the other devices. A second call finds no plane free.
TEST_F(SampleMatch, AnAirstrikeTakesTheWaypointNearestTheEnemyAndStartsBackAlongItsHeading)
{
    ASSERT_NO_FATAL_FAILURE(HostForAnAirstrike());
    ASSERT_EQ(mPlane->m_targetCount, int(std::size(sample::kAirstrikeWaypoints))) << "the plane's waypoints";
    ASSERT_TRUE(mCaller->IsEnemyWith(mEnemy)) << "the two players are on one side";

    // The waypoint nearest to the enemy, in the horizontal plane.
    GameObject::vec3 const e = mEnemy->GetPosition();
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < std::size(sample::kAirstrikeWaypoints); ++i) {
        auto const d = [&](std::size_t k) {
            double const dx = sample::kAirstrikeWaypoints[k].x - e.X, dz = sample::kAirstrikeWaypoints[k].z - e.Z;
            return dx * dx + dz * dz;
        };
        if (d(i) < d(nearest))
            nearest = i;
    }
    EXPECT_EQ(mCaller->PerformAction_CallAirstrike(), Character::KILLCHAIN_DONE);
    ASSERT_TRUE(mSecond->Pump([&] { return !mPlane->IsUnspawned(); })) << "the plane never came";
    sample::AirstrikeWaypoint const& w = sample::kAirstrikeWaypoints[nearest];
    GameObject const* target = mPlane->GetTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(std::string(target->GetName() ? target->GetName() : ""), sample::kAirstrikeWaypointPrefix + std::to_string(nearest))
        << "not the waypoint nearest to the enemy at " << e.X << ", " << e.Z;
    double const theta = w.heading * 3.14159265358979 / 180.0;
    GameObject::vec3 const at = mPlane->GetPosition();
    EXPECT_NEAR(at.X, w.x + sample::kAirstrikeApproach * std::sin(theta), 2.0);
    EXPECT_NEAR(at.Z, w.z - sample::kAirstrikeApproach * std::cos(theta), 2.0);
    EXPECT_NEAR(mPlane->GetRotation().Y, theta, 1e-3);
    // Its state carries the waypoint's place in its list in place of x.
    int place = -1;
    for (int i = 0; i < mPlane->m_targetCount; ++i)
        if (mPlane->GetTargetListObject(i) == target)
            place = i;
    ASSERT_GE(place, 0);
    std::uint8_t state[SyncStateGameObject::kObjectSize] = {};
    SyncStateGameObject::Write(*mPlane, 0.0f, 1.0f, state, mMatch->GetAirstrikeWaypoint());
    EXPECT_EQ(static_cast<std::int16_t>(state[0] | state[1] << 8), static_cast<std::int16_t>(place));
    EXPECT_EQ(mCaller->PerformAction_CallAirstrike(), Character::KILLCHAIN_NO_OBJECT) << "a second plane";
}

// Wherever the enemy stands, under either side's waypoint, the airstrike takes the waypoint
// nearest to him: the sample's rooms are lit, so he counts as its target (in a room left dark
// the plane took a waypoint at random, and came for the caller's own side as often as not).
TEST_F(SampleMatch, AnAirstrikeComesForTheEnemyUnderEitherWaypoint)
{
    ASSERT_NO_FATAL_FAILURE(HostForAnAirstrike());
    float const floorY = mEnemy->GetPosition().Y;
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < std::size(sample::kAirstrikeWaypoints); ++i) {
            sample::AirstrikeWaypoint const& w = sample::kAirstrikeWaypoints[i];
            mEnemy->SetPosition(GameObject::vec3(float(w.x) + 60.0f, floorY, float(w.z) - 50.0f));
            mEnemy->InitRoom();
            mMatch->SpawnAirstrikeMP(*mPlane, mCaller);
            GameObject const* target = mPlane->GetTarget();
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(std::string(target->GetName() ? target->GetName() : ""), sample::kAirstrikeWaypointPrefix + std::to_string(i))
                << "round " << round << ": the enemy stood by waypoint " << i;
            mPlane->Unspawn(false);
        }
}

// Called in, the airstrike plane flies: straight along its heading toward its waypoint at its
// clip's speed, keeping its height, over the waypoint and on past it, then leaves play, so the
// next airstrike finds it free again.
TEST_F(SampleMatch, TheAirstrikePlaneFliesOverItsWaypointAndLeavesPlay)
{
    ASSERT_NO_FATAL_FAILURE(HostForAnAirstrike());
    ASSERT_EQ(mCaller->PerformAction_CallAirstrike(), Character::KILLCHAIN_DONE);
    ASSERT_FALSE(mPlane->IsUnspawned()) << "the plane never came";
    GameObject const* waypoint = mPlane->GetTarget();
    ASSERT_NE(waypoint, nullptr);
    GameObject::vec3 const w = waypoint->GetPosition(), start = mPlane->GetPosition();
    double const theta = mPlane->GetRotation().Y;
    double const dirX = -std::sin(theta), dirZ = std::cos(theta);  // from the start toward the waypoint
    EXPECT_NEAR(start.Y, sample::kAirstrikeHeight, 1.0);
    // Along the heading from the start: how far it came, and how far it strays off that line.
    auto const along = [&](GameObject::vec3 const& p) { return (p.X - start.X) * dirX + (p.Z - start.Z) * dirZ; };
    auto const across = [&](GameObject::vec3 const& p) { return std::fabs((p.X - start.X) * dirZ - (p.Z - start.Z) * dirX); };
    double const toWaypoint = along(w);
    ASSERT_NEAR(toWaypoint, sample::kAirstrikeApproach, 2.0);

    int frames = 0;
    double last = 0.0, worstAcross = 0.0, worstHeight = 0.0;
    bool backwards = false;
    ASSERT_TRUE(mSecond->Pump([&] {
        GameObject::vec3 const p = mPlane->GetPosition();
        backwards = backwards || along(p) < last - 1e-3;
        last = along(p);
        worstAcross = std::max(worstAcross, across(p));
        worstHeight = std::max(worstHeight, std::fabs(double(p.Y) - start.Y));
        return along(p) >= toWaypoint - sample::kAirstrikeOverTarget || mPlane->IsUnspawned() || ++frames > 400;
    })) << "the plane did not reach its waypoint: it came " << last << " of " << toWaypoint;
    ASSERT_FALSE(mPlane->IsUnspawned()) << "the plane left before its waypoint";
    EXPECT_FALSE(backwards);
    EXPECT_LT(worstAcross, 5.0) << "the plane strays off its heading";
    EXPECT_LT(worstHeight, 1.0) << "the plane does not keep its height";
    // Its speed is the clip's: the game time of those frames at kAirstrikePlaneSpeed.
    double const seconds = frames * sampletest::SampleGame::kFrameMs / 1000.0;
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(last / seconds, sample::kAirstrikePlaneSpeed, sample::kAirstrikePlaneSpeed * 0.1);

    // Over the waypoint it flies on past it, then leaves play.
    double beyond = 0.0;
    frames = 0;
    EXPECT_TRUE(mSecond->Pump([&] {
        if (!mPlane->IsUnspawned())
            beyond = along(mPlane->GetPosition()) - toWaypoint;
        return mPlane->IsUnspawned() || ++frames > 400;
    })) << "the plane never left play";
    EXPECT_TRUE(mPlane->IsUnspawned());
    EXPECT_GT(beyond, 0.5 * sample::kAirstrikePlaneSpeed * sample::kAirstrikeFlyOnMs / 1000.0) << "it did not fly on past its waypoint";
    EXPECT_EQ(mCaller->PerformAction_CallAirstrike(), Character::KILLCHAIN_DONE) << "the plane is not free again";
}

// Over its waypoint the plane drops its bomb straight down from where it is; the bomb goes off
// on the floor by the enemy the plane came for and leaves play again.
TEST_F(SampleMatch, TheAirstrikePlaneDropsABombOverItsWaypointThatGoesOffOnTheFloor)
{
    ASSERT_NO_FATAL_FAILURE(HostForAnAirstrike());
    GameObject::vec3 w;
    ASSERT_NO_FATAL_FAILURE(CallTheAirstrike(w));

    // The bomb comes into play under the plane, near the waypoint, at the plane's height.
    GameObject::vec3 planeThen{}, dropped{};
    ASSERT_TRUE(mSecond->Pump([&] {
        planeThen = mPlane->GetPosition();
        return !mBomb->IsUnspawned() || mPlane->IsUnspawned();
    })) << "no bomb was dropped";
    ASSERT_FALSE(mBomb->IsUnspawned()) << "the plane left without dropping its bomb";
    dropped = mBomb->GetPosition();
    // Where the plane was in the frame that dropped it: at most a frame's flight back.
    double const frameFlight = sample::kAirstrikePlaneSpeed * sampletest::SampleGame::kFrameMs / 1000.0;
    EXPECT_LT(HorizontalDistance(dropped, planeThen), frameFlight + 1.0) << "the bomb is not dropped from the plane";
    EXPECT_NEAR(dropped.Y, planeThen.Y, 1.0);
    EXPECT_LE(HorizontalDistance(dropped, w), sample::kAirstrikeOverTarget + 1.0) << "the bomb is not dropped over the waypoint";

    // It falls straight down and goes off on the floor.
    double lowest = dropped.Y, drift = 0.0;
    ASSERT_TRUE(mSecond->Pump([&] {
        if (mBomb->IsUnspawned())
            return true;
        lowest = std::min<double>(lowest, mBomb->GetPosition().Y);
        drift = std::max<double>(drift, HorizontalDistance(mBomb->GetPosition(), dropped));
        return false;
    })) << "the bomb never went off";
    EXPECT_LT(drift, 1.0) << "the bomb does not fall straight down";
    EXPECT_NEAR(lowest, dropped.Y - sample::kAirstrikeHeight, 80.0) << "the bomb does not go off at the floor";
    EXPECT_LT(HorizontalDistance(mEnemy->GetPosition(), dropped), double(sample::kAirstrikeBombRadius)) << "the bomb falls far from the enemy";
    EXPECT_NE(mWorld->GetAvailableObject(sample::kAirstrikeBombMetatype), nullptr) << "the bomb is not free again";
}

// A loaded device draws fewer frames, each as long as the application lets one be (a longer one
// is cut to it), and the plane flies the farther between two: whatever the frames' length it
// drops its bomb over the waypoint it came for, and the blast kills the enemy standing where he
// spawned under it.
class SampleAirstrikeFrames : public SampleMatch, public testing::WithParamInterface<int> {};

TEST_P(SampleAirstrikeFrames, ThePlaneDropsItsBombOverItsWaypointAndKillsTheEnemyThere)
{
    static_assert(sample::kAirstrikeLongestFrameMs == Application::kFrameStepLimit);
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
    World* world = mGame->Game()->GetWorld();
    GameObject* plane = world->GetAvailableObject(sample::kAirstrikePlaneMetatype);
    GameObject* bomb = world->GetAvailableObject(sample::kAirstrikeBombMetatype);
    ASSERT_TRUE(plane && bomb);
    int const local = mSync->GetLocalPlayerId();
    Character* caller = mMatch->GetCharacter(local);
    Character* enemy = mMatch->GetCharacter(1 - local);
    ASSERT_TRUE(caller && enemy);
    ASSERT_TRUE(mSecond->Pump([&] { return !enemy->IsUnspawned() && caller->IsStandingOnFloor() && enemy->IsStandingOnFloor(); }));
    ASSERT_GT(enemy->GetHealthPoints(), 0.0f);
    ASSERT_LT(enemy->GetHealthPoints(), float(sample::kAirstrikeBombDamage)) << "the blast could not kill him";
    mGame->frameMs = GetParam();
    ASSERT_EQ(caller->PerformAction_CallAirstrike(), Character::KILLCHAIN_DONE);
    ASSERT_NE(plane->GetTarget(), nullptr);
    GameObject::vec3 const w = plane->GetTarget()->GetPosition();
    auto const flat = [](GameObject::vec3 const& a, GameObject::vec3 const& b) { return std::hypot(a.X - b.X, a.Z - b.Z); };

    double nearest = 1e9;
    ASSERT_TRUE(mSecond->Pump([&] {
        if (!plane->IsUnspawned())
            nearest = std::min<double>(nearest, flat(plane->GetPosition(), w));
        return !bomb->IsUnspawned() || plane->IsUnspawned();
    })) << "the plane never dropped its bomb nor left";
    ASSERT_FALSE(bomb->IsUnspawned()) << "the plane flew over its waypoint without dropping its bomb (it came within " << nearest
                                      << " of it)";
    EXPECT_LE(flat(bomb->GetPosition(), w), sample::kAirstrikeOverTarget + 1.0) << "the bomb is not dropped over the waypoint";
    ASSERT_TRUE(mSecond->Pump([&] { return bomb->IsUnspawned() && enemy->IsDead(); }))
        << "the enemy " << flat(enemy->GetPosition(), bomb->GetPosition()) << " from the drop lived, health "
        << enemy->GetHealthPoints();
    EXPECT_EQ(enemy->GetLastAttacker(), caller) << "the blast is not the caller's";
    EXPECT_FALSE(caller->IsDead());
}

INSTANTIATE_TEST_SUITE_P(FrameMs, SampleAirstrikeFrames, testing::Values(33, 60, 90, Application::kFrameStepLimit),
                         [](testing::TestParamInfo<int> const& info) { return std::to_string(info.param); });

// The bomb's blast goes off where the bomb reaches the floor: straight under the point the plane
// dropped it from, not at the waypoint where the plane put it; then it leaves play.
TEST_F(SampleMatch, TheAirstrikesBlastGoesOffWhereItsBombReachesTheFloor)
{
    ASSERT_NO_FATAL_FAILURE(HostForAnAirstrike());
    GameObject::vec3 w;
    ASSERT_NO_FATAL_FAILURE(CallTheAirstrike(w));

    // The enemy the plane came for stands aside, toward the middle of the level, out of the
    // bomb's way down: its fall meets nothing before the floor.
    GameObject::vec3 const aside(w.X + (w.X > 1500.0f ? -300.0f : 300.0f), mCaller->GetPosition().Y, w.Z);
    auto const standAside = [&] {
        mEnemy->SetPosition(aside);
        mEnemy->InitRoom();
    };

    ASSERT_TRUE(mSecond->Pump([&] {
        standAside();
        return !mBomb->IsUnspawned() || mPlane->IsUnspawned();
    })) << "no bomb was dropped";
    ASSERT_FALSE(mBomb->IsUnspawned());
    GameObject::vec3 const dropped = mBomb->GetPosition();
    // Where the blast stands in each frame it is in play, until it leaves.
    bool seen = false;
    GameObject::vec3 last{};
    ASSERT_TRUE(mSecond->Pump([&] {
        standAside();
        if (mBlast->IsUnspawned())
            return seen;
        seen = true;
        last = mBlast->GetPosition();
        return false;
    })) << "the blast never came, or never left";
    // The floor stops the bomb: it comes to rest its own radius off the floor, and goes off there.
    double const floorY = dropped.Y - sample::kAirstrikeHeight;
    EXPECT_LT(HorizontalDistance(last, dropped), 1.0) << "the blast is not under the bomb's drop, " << HorizontalDistance(dropped, w) << " from the waypoint";
    EXPECT_NEAR(last.Y, floorY + Rocket::kRadius, 0.5) << "the blast does not go off on the floor";
    EXPECT_GT(HorizontalDistance(dropped, w), 1.0) << "the drop was over the waypoint itself: the case shows nothing";
}

// The bomb's blast, the plane's own weapon, kills the caller's enemy under it as the bomb reaches
// the floor and spares the caller standing beside him; the kill is the caller's. Blamed on the
// plane, it hurt no one.
TEST_F(SampleMatch, TheAirstrikesBlastKillsTheCallersEnemyUnderItAndTheKillIsHis)
{
    ASSERT_NO_FATAL_FAILURE(HostForAnAirstrike());
    WorldSynchronizer::MatchStateBlock const& block = mSync->GetMatchStateBlock();
    ASSERT_NE(block.players[mCallerId].GetTeamSigned(), block.players[mEnemyId].GetTeamSigned());
    float const callersHealth = mCaller->GetHealthPoints();
    ASSERT_GT(mEnemy->GetHealthPoints(), 0.0f);
    ASSERT_LT(mEnemy->GetHealthPoints(), float(sample::kAirstrikeBombDamage)) << "the blast could not kill him";
    GameObject::vec3 w;
    ASSERT_NO_FATAL_FAILURE(CallTheAirstrike(w));
    float const floorY = mCaller->GetPosition().Y;

    // Both stand on the floor under the waypoint, a little apart, until the blast is over.
    ASSERT_TRUE(HoldUnderTheBlast(w, floorY, {{mCaller, -40.0f}, {mEnemy, 40.0f}}, mBlast, mEnemy,
                                  [&] { EXPECT_EQ(mBlast->GetOwner(), mPlane) << "the blast is not the plane's"; }))
        << "no blast came";
    EXPECT_TRUE(mEnemy->IsDead()) << "the enemy under the blast lived";
    EXPECT_EQ(mEnemy->GetLastAttacker(), mCaller) << "the blast is not the caller's";
    EXPECT_EQ(mEnemy->GetLastHitKindMP(), 9) << "not counted as the airstrike's";
    EXPECT_FALSE(mCaller->IsDead());
    EXPECT_EQ(mCaller->GetHealthPoints(), callersHealth) << "the blast hurt its caller";
    EXPECT_EQ(block.players[mCallerId].GetKills(), 1) << "the kill is not the caller's";
    EXPECT_EQ(block.players[mEnemyId].GetDeaths(), 1);
    EXPECT_EQ(block.players[mCallerId].GetDeaths(), 0);
}

// In a team match of three the airstrike's blast kills the caller's enemy and spares his team
// mate, both standing under it: the mate keeps his health, the kill is the caller's.
TEST_F(SampleMatch, TheAirstrikesBlastSparesTheCallersTeamMateBesideTheEnemyItKills)
{
    ASSERT_NO_FATAL_FAILURE(Host({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
    ASSERT_NO_FATAL_FAILURE(JoinASecondPlayer());
    SecondDevice third(*mGame);
    mSecond->PumpAlso(third);
    third.PumpAlso(*mSecond);
    ASSERT_TRUE(third.Join(*mSync, 0, 3));
    StartFromTheLobby();
    // Come into a match already under way, he asks to spawn, as his armory's Play does.
    ASSERT_TRUE(third.RequestRespawn());
    World* world = mGame->Game()->GetWorld();
    GameObject* plane = world->GetAvailableObject(sample::kAirstrikePlaneMetatype);
    GameObject* blast = world->GetAvailableObject(sample::kAirstrikeBlastMetatype);
    ASSERT_TRUE(plane && blast);
    WorldSynchronizer::MatchStateBlock const& block = mSync->GetMatchStateBlock();
    int const local = mSync->GetLocalPlayerId();
    int const team = block.players[local].GetTeamSigned();
    // Of the two who joined, one is on the caller's side and one on the other.
    int mateId = -1, enemyId = -1;
    for (int id = 0; id < 3; ++id)
        if (id != local)
            (block.players[id].GetTeamSigned() == team ? mateId : enemyId) = id;
    ASSERT_TRUE(mateId >= 0 && enemyId >= 0) << "teams " << block.players[0].GetTeamSigned() << ", "
                                             << block.players[1].GetTeamSigned() << ", " << block.players[2].GetTeamSigned();
    Character* caller = mMatch->GetCharacter(local);
    Character* mate = mMatch->GetCharacter(mateId);
    Character* enemy = mMatch->GetCharacter(enemyId);
    ASSERT_TRUE(caller && mate && enemy);
    ASSERT_TRUE(mSecond->Pump([&] {
        return !enemy->IsUnspawned() && !mate->IsUnspawned() && caller->IsStandingOnFloor() && enemy->IsStandingOnFloor() &&
               mate->IsStandingOnFloor() && enemy->GetHealthPoints() > 0.0f && mate->GetHealthPoints() > 0.0f;
    })) << "the players are not all in play: health " << enemy->GetHealthPoints() << " and " << mate->GetHealthPoints();
    ASSERT_FALSE(caller->IsEnemyWith(mate)) << "the mate is the caller's enemy";
    ASSERT_TRUE(caller->IsEnemyWith(enemy));
    float const matesHealth = mate->GetHealthPoints(), callersHealth = caller->GetHealthPoints();
    ASSERT_LT(matesHealth, float(sample::kAirstrikeBombDamage)) << "the blast could not have killed the mate";
    ASSERT_LT(enemy->GetHealthPoints(), float(sample::kAirstrikeBombDamage));
    ASSERT_EQ(caller->PerformAction_CallAirstrike(), Character::KILLCHAIN_DONE);
    ASSERT_NE(plane->GetTarget(), nullptr);
    GameObject::vec3 const w = plane->GetTarget()->GetPosition();
    float const floorY = caller->GetPosition().Y;

    // The mate and the enemy side by side under the waypoint until the blast is over; the
    // caller farther off, still within its reach.
    ASSERT_TRUE(HoldUnderTheBlast(w, floorY, {{enemy, -40.0f}, {mate, 40.0f}, {caller, 150.0f}}, blast, enemy)) << "no blast came";
    int frames = 0;
    mSecond->Pump([&] { return ++frames > 10; });
    EXPECT_TRUE(enemy->IsDead()) << "the enemy under the blast lived";
    EXPECT_EQ(enemy->GetLastAttacker(), caller) << "the blast is not the caller's";
    EXPECT_FALSE(mate->IsDead()) << "the blast killed the caller's team mate (hit kind " << mate->GetLastHitKindMP() << ")";
    EXPECT_EQ(mate->GetHealthPoints(), matesHealth) << "the blast hurt the caller's team mate";
    EXPECT_EQ(caller->GetHealthPoints(), callersHealth) << "the blast hurt its caller";
    EXPECT_EQ(block.players[local].GetKills(), 1) << "the kill is not the caller's";
    EXPECT_EQ(block.players[enemyId].GetDeaths(), 1);
    EXPECT_EQ(block.players[mateId].GetDeaths(), 0);
    EXPECT_EQ(block.players[local].GetDeaths(), 0);
}

TEST_F(SampleMatch, PlayersNamesHaveTheSamplesColoursForThePlayerHisMatesAndTheOthers)
{
    World* world = nullptr;
    Hud* hud = nullptr;
    Character* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAloneAndSpawn(world, hud, player));
    StringMgr const* strings = StringMgr::Get();
    ASSERT_NE(strings, nullptr);
    struct Colour {
        int text;
        char const* colour;
    };
    for (Colour const& c : {Colour{WorldSynchronizer::kOwnNameColourText, sample::kOwnNameColour},
                            Colour{WorldSynchronizer::kMateNameColourText, sample::kMateNameColour},
                            Colour{WorldSynchronizer::kOtherNameColourText, sample::kOtherNameColour}}) {
        char const* text = strings->GetString(c.text);
        EXPECT_STREQ(text ? text : "(none)", c.colour) << c.text;
    }
    char const* own = hud->PlayerNameColour(*player);
    EXPECT_STREQ(own ? own : "(none)", sample::kOwnNameColour);
    Character* soldier = Character::Cast(world->GetAvailableObject(sample::kSlaveMetatypeMP));
    ASSERT_NE(soldier, nullptr) << "the match pools no soldier for another player";
    char const* other = hud->PlayerNameColour(*soldier);
    EXPECT_STREQ(other ? other : "(none)", sample::kOtherNameColour);
}

// The perk whose gadget is the explosive.
constexpr int kExplosiveSkill = 1;

// The gadget perks in a match: the perk's button (HUD event 37) has the player put the match's
// pooled gadget of his preset's perk (claymore, explosive, sensor or jammer) down where he
// stands, in his room, using his charge; the player's body ends the placing at once, so that he
// can shoot again. The other gadgets stay in their pools.
struct GadgetPerk {
    char const* name;
    int skill;
    std::int32_t metatype;
};

class SampleMatchGadget : public SampleMatch, public testing::WithParamInterface<GadgetPerk> {};

// The armory's preset carries the perk of that skill, the player holds one charge of it and stands
// on the floor, ready for the perk's button.
void HoldAPerksCharge(sampletest::SampleGame& game, Character& player, int skill)
{
    MultiplayerArmory* preset = ChosenPreset();
    ASSERT_NE(preset, nullptr);
    preset->SetSkill(skill);
    player.SetSkillUses(0, 1);
    for (int i = 0; i < 30 && !player.IsStandingOnFloor(); ++i)
        game.Frame();
    ASSERT_TRUE(player.IsStandingOnFloor());
}

TEST_P(SampleMatchGadget, ThePerkPutsItsGadgetDownWhereThePlayerStandsInHisRoom)
{
    GadgetPerk const perk = GetParam();
    World* world = nullptr;
    Hud* hud = nullptr;
    Character* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAloneAndSpawn(world, hud, player));
    for (std::int32_t metatype : sample::kGadgetMetatypes)
        ASSERT_NE(world->GetAvailableObject(metatype), nullptr) << "the match pools gadget " << metatype;
    GameObject* gadget = world->GetAvailableObject(perk.metatype);
    ASSERT_NO_FATAL_FAILURE(HoldAPerksCharge(*mGame, *player, perk.skill));

    hud->SetEvent(37);
    for (int i = 0; i < 6; ++i)
        mGame->Frame();
    EXPECT_FALSE(gadget->IsUnspawned()) << "not put down";
    EXPECT_EQ(gadget->GetOwner(), player);
    GameObject::vec3 const at = gadget->GetPosition(), feet = player->GetPosition();
    EXPECT_NEAR(at.X, feet.X, 1.0f);
    EXPECT_NEAR(at.Z, feet.Z, 1.0f);
    int const room = player->Context().RoomAt(feet);
    EXPECT_GE(room, 0);
    EXPECT_EQ(player->Context().RoomAt(at), room) << "the gadget lies in the player's room";
    EXPECT_EQ(player->GetSkillUses(0), 0) << "the charge is used";
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_NONE) << "the placing ended";
    for (std::int32_t metatype : sample::kGadgetMetatypes)
        EXPECT_EQ(world->GetAvailableObject(metatype) == nullptr, metatype == perk.metatype)
            << "only the perk's gadget leaves its pool: " << metatype;
}

INSTANTIATE_TEST_SUITE_P(Perks, SampleMatchGadget,
                         testing::Values(GadgetPerk{"Claymore", 0, sample::kClaymoreMetatype},
                                         GadgetPerk{"Explosive", kExplosiveSkill, sample::kExplosiveMetatype},
                                         GadgetPerk{"Sensor", 2, sample::kSensorMetatype},
                                         GadgetPerk{"Jammer", 3, sample::kJammerMetatype}),
                         [](testing::TestParamInfo<GadgetPerk> const& info) { return std::string(info.param.name); });

// The world's perks hold the match's pooled gadgets from the level's load, while they wait
// unspawned, so the explosive the perk's button places is one of them for the button and the
// match's detonation to find.
TEST_F(SampleMatch, ThePooledGadgetsAndThePlacedExplosiveAreAmongTheWorldsPerks)
{
    World* world = nullptr;
    Hud* hud = nullptr;
    Character* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAloneAndSpawn(world, hud, player));
    std::vector<GameObject*> const& perks = world->GetPerks();
    for (std::int32_t metatype : sample::kGadgetMetatypes) {
        GameObject* pooled = world->GetAvailableObject(metatype);
        ASSERT_NE(pooled, nullptr) << "the match pools gadget " << metatype;
        EXPECT_NE(std::find(perks.begin(), perks.end(), pooled), perks.end()) << "pooled gadget " << metatype << " not among the perks";
    }
    GameObject* charge = world->GetAvailableObject(sample::kExplosiveMetatype);
    ASSERT_NO_FATAL_FAILURE(HoldAPerksCharge(*mGame, *player, kExplosiveSkill));

    hud->SetEvent(37);
    for (int i = 0; i < 6; ++i)
        mGame->Frame();
    ASSERT_FALSE(charge->IsUnspawned()) << "not put down";
    EXPECT_NE(std::find(perks.begin(), perks.end(), charge), perks.end()) << "the placed charge is not among the perks";
}

// The explosive placed by the perk's button lies waiting, inactive, harming no one; the button's
// second tap has the match fire it: it deals its damage to the characters around, its owner
// standing on it too, and leaves play, back in its pool for the next.
TEST_F(SampleMatch, TheExplosivesSecondTapSetsItOffHurtingThoseAroundAndItLeavesPlay)
{
    World* world = nullptr;
    Hud* hud = nullptr;
    Character* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAloneAndSpawn(world, hud, player));
    GameObject* charge = world->GetAvailableObject(sample::kExplosiveMetatype);
    ASSERT_NE(charge, nullptr) << "the match pools no explosive";
    ASSERT_NO_FATAL_FAILURE(HoldAPerksCharge(*mGame, *player, kExplosiveSkill));
    float const health = player->GetHealthPoints();

    hud->SetEvent(37);
    for (int i = 0; i < 30; ++i)
        mGame->Frame();
    ASSERT_FALSE(charge->IsUnspawned()) << "not put down, or gone off by itself";
    EXPECT_EQ(charge->m_flags & GameObject::ACTIVE, 0u) << "a waiting charge is not active";
    EXPECT_EQ(player->GetHealthPoints(), health) << "the charge hurt before it was fired";

    hud->SetEvent(37);
    for (int i = 0; i < 30 && !charge->IsUnspawned(); ++i)
        mGame->Frame();
    EXPECT_TRUE(charge->IsUnspawned()) << "the charge did not go off";
    EXPECT_NEAR(health - player->GetHealthPoints(), float(sample::kExplosiveDamage), 0.5f) << "health " << health << " then " << player->GetHealthPoints();
    EXPECT_EQ(world->GetAvailableObject(sample::kExplosiveMetatype), charge) << "not back in its pool";
}

// Capture the flag on the sample's match level with its flags, a second device's player in: the host's
// player in his own flag's zone leaves the enemy flag where it stands; in the enemy flag's zone he
// takes it (his now, not drawn for him); back at his own base he scores it, and it stands on its
// own base again.
class SampleFlagMatch : public SampleMatch {
protected:
    SampleFlagMatch() { mMatchFlags = true; }

    // The second device's player, his spawn confirmed as a device does before its events count,
    // takes the host's team's flag (his device's zone asked the host); he is its carrier.
    void TheSecondPlayerTakesTheHostsFlag(Character*& carrier, GameObject*& flag)
    {
        int const local = mSync->GetLocalPlayerId();
        int const other = 1 - local;
        int const team = mSync->GetMatchStateBlock().players[local].GetTeamSigned();
        ASSERT_TRUE(team == 0 || team == 1);
        carrier = mMatch->GetCharacter(other);
        flag = mMatch->GetFlag(team);
        ASSERT_TRUE(carrier && carrier->Get3DObject() && flag);
        std::vector<std::uint8_t> spawned;
        vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(other));
        ASSERT_TRUE(mSecond->Send(spawned));
        std::vector<std::uint8_t> take;
        vnf::ByteWriter(take).u8(MatchModeState::MSG_TAKE_FLAG).u8(static_cast<std::uint8_t>(other)).i16(-1);
        ASSERT_TRUE(mSecond->Send(take));
        ASSERT_TRUE(mSecond->Pump([&] { return mMatch->FlagState(team).kind == MatchFlagRecord::CARRIED; }))
            << "the host did not give him his flag";
        ASSERT_EQ(mMatch->FlagState(team).carrier, other);
        ASSERT_EQ(flag->m_attachObject, carrier);
    }
};

// The flags stand in every mode (hidden outside capture the flag) and keep spawns away from
// them: in a team deathmatch on the level with its flags each player still comes back at his
// own team's spawn points, never at the other team's (where the enemy stands).
TEST_F(SampleFlagMatch, InATeamDeathmatchEachPlayerSpawnsAtHisOwnTeamsPoints)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
    WorldSynchronizer* sync = mSync;
    WorldMatchWorld* match = mMatch;
    ASSERT_NE(match->GetFlag(0), nullptr);
    ASSERT_NE(match->GetFlag(1), nullptr);
    ASSERT_EQ(match->SpawnPointCount(), 2 * sample::kMatchSpawnPointsPerTeam);

    WorldSynchronizer::MatchStateBlock const& block = sync->GetMatchStateBlock();
    for (int slot = 0; slot < 2; ++slot) {
        int const team = block.players[slot].GetTeamSigned();
        ASSERT_TRUE(team == 0 || team == 1) << slot;
        ASSERT_NE(match->GetCharacter(slot), nullptr) << slot;
        // Many choices: a choice at random among all the points would soon take the other's.
        for (int i = 0; i < 24; ++i) {
            auto const* point = dynamic_cast<SpawnPointMP const*>(match->GetSpawnPointObject(match->ChooseSpawnPoint(slot)));
            ASSERT_NE(point, nullptr) << "slot " << slot << " choice " << i;
            EXPECT_EQ(point->GetTeam(), team) << "slot " << slot << " choice " << i << " at " << point->GetPosition().X;
        }
    }
}

// A team match's first spawns take the teams' start points (the level's spawn points made for
// it): at the match's start each player stands on one of his own team's, taken, so that the
// team's next player would be given the other one.
TEST_F(SampleFlagMatch, AtATeamMatchsStartEachPlayerTakesOneOfHisTeamsStartPoints)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
    WorldSynchronizer::MatchStateBlock const& block = mSync->GetMatchStateBlock();
    SpawnPointChooserMP& chooser = mMatch->GetSpawnChooser();
    int teams[2] = {-1, -1};
    for (int slot = 0; slot < 2; ++slot) {
        int const team = teams[slot] = block.players[slot].GetTeamSigned();
        ASSERT_TRUE(team == 0 || team == 1) << slot;
        Character const* c = mMatch->GetCharacter(slot);
        ASSERT_NE(c, nullptr) << slot;
        int standsOn = -1;
        for (int i = 0; i < sample::kMatchSpawnPointsPerTeam; ++i) {
            MatchPosition const p = chooser.StartPoint(team, i);
            EXPECT_TRUE(p.x == float(sample::kMatchSpawnX[team][0]) || p.x == float(sample::kMatchSpawnX[team][1]))
                << "team " << team << "'s start point " << i << " at " << p.x;
            if (std::abs(p.x - c->GetPosition().X) < 1.0f && std::abs(p.z - c->GetPosition().Z) < 1.0f)
                standsOn = i;
        }
        ASSERT_GE(standsOn, 0) << "player " << slot << " at " << c->GetPosition().X << " stands on none of his team's start points";
        // One player a team: the other point is the one still free.
        EXPECT_EQ(chooser.TakeStartPoint(5, team), 1 - standsOn) << "player " << slot;
    }
    EXPECT_NE(teams[0], teams[1]);
}

// A character's own first spawn asks the game for his team's start point: in a match it is the
// match's free one, taken (the player's team's other point, since he stands on the first), and
// once his team has none free, the model slot's, or the first for a slot past the team's six.
TEST_F(SampleFlagMatch, TheGamesStartPointForACharacterIsHisTeamsFreeOneThenHisModelsOwn)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .timeLimit = 0}));
    Character* player = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
    ASSERT_NE(player, nullptr);
    int const team = mSync->GetMatchStateBlock().players[mSync->GetLocalPlayerId()].GetTeamSigned();
    ASSERT_TRUE(team == 0 || team == 1);
    SpawnPointChooserMP const& chooser = mMatch->GetSpawnChooser();
    int mine = -1;
    for (int i = 0; i < sample::kMatchSpawnPointsPerTeam; ++i)
        if (std::abs(chooser.StartPoint(team, i).x - player->GetPosition().X) < 1.0f)
            mine = i;
    ASSERT_GE(mine, 0) << "the player stands on none of his team's start points";
    auto const x = [](GameObject const* o) { return o ? o->GetPosition().X : -1.0f; };
    // Asked with the model slot of the point he stands on: the free one is given first.
    EXPECT_FLOAT_EQ(x(player->Context().StartPointMP(*player, mine, team)), chooser.StartPoint(team, 1 - mine).x)
        << "the free point was not given first";
    // None free now: the model slot's own point, and the first past six.
    EXPECT_FLOAT_EQ(x(player->Context().StartPointMP(*player, mine, team)), chooser.StartPoint(team, mine).x);
    EXPECT_FLOAT_EQ(x(player->Context().StartPointMP(*player, 7, team)), chooser.StartPoint(team, 0).x);
    EXPECT_EQ(player->Context().StartPointMP(*player, 0, 2), nullptr) << "a team of none has start points";
}

TEST_F(SampleFlagMatch, ThePlayerTakesTheEnemyFlagAtItsZoneAndScoresItAtHisOwnBase)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_CTF, .scoreLimit = 3, .timeLimit = 0}));
    Gameplay* gameplay = mGame->Game();
    WorldSynchronizer* sync = mSync;
    WorldMatchWorld* match = mMatch;
    SecondDevice& second = *mSecond;
    ASSERT_FALSE(sync->IsMatchFinished());

    int const local = sync->GetLocalPlayerId();
    WorldSynchronizer::MatchStateBlock const& block = sync->GetMatchStateBlock();
    int const team = block.players[local].GetTeamSigned();
    ASSERT_TRUE(team == 0 || team == 1);
    int const enemy = 1 - team;
    for (int t = 0; t < 2; ++t) {
        ASSERT_NE(match->GetFlag(t), nullptr) << t;
        ASSERT_NE(match->GetFlagBase(t), nullptr) << t;
        EXPECT_STREQ(match->GetFlag(t)->GetName(), sample::kMatchFlagNames[t]);
        EXPECT_EQ(match->FlagState(t).kind, MatchFlagRecord::AT_BASE) << t;
        EXPECT_NE(match->GetFlag(t)->m_flags & GameObject::VISIBLE, 0u) << "flag " << t << " is not drawn at its base";
        EXPECT_NE(match->GetFlag(t)->Get3DObject(), nullptr) << "flag " << t << " has no model";
    }
    Character* player = Character::Cast(gameplay->GetWorld()->GetPlayer());
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(match->GetCharacter(local), player);

    // He steps into a zone (placed there) and stays for its machine.
    GameObject::vec3 const spawn = player->GetPosition();
    auto const stepInto = [&](int flagTeam, std::function<bool()> const& done) {
        GameObject::vec3 at = spawn;
        at.X = float(sample::kMatchFlagX[flagTeam]);
        at.Z = float(sample::kMatchFlagZ);
        player->SetPosition(at);
        player->InitRoom();
        return second.Pump(done);
    };
    // His own flag's zone: it is his team's flag at home, and the enemy flag stays where it is.
    stepInto(team, [&, n = 0]() mutable { return ++n > 60; });
    EXPECT_EQ(match->FlagState(enemy).kind, MatchFlagRecord::AT_BASE) << "his own flag's zone took the enemy flag";
    EXPECT_EQ(block.teamScore[team], 0);
    // The enemy flag's zone: he takes it.
    ASSERT_TRUE(stepInto(enemy, [&] { return match->FlagState(enemy).kind == MatchFlagRecord::CARRIED; }));
    EXPECT_EQ(match->FlagState(enemy).carrier, local);
    EXPECT_EQ(match->FlagState(team).kind, MatchFlagRecord::AT_BASE);
    EXPECT_EQ(match->GetFlag(enemy)->GetOwner(), player);
    EXPECT_EQ(match->GetFlag(enemy)->m_flags & GameObject::VISIBLE, 0u) << "the flag he carries is drawn for him";
    EXPECT_EQ(block.teamScore[team] + block.teamScore[enemy], 0) << "the enemy's base scored it";
    // Back at his own base: his team scores it, and it stands on its base again.
    ASSERT_TRUE(stepInto(team, [&] { return block.teamScore[team] == 1; }));
    EXPECT_EQ(block.teamScore[enemy], 0);
    EXPECT_EQ(match->FlagState(enemy).kind, MatchFlagRecord::AT_BASE);
    GameObject::vec3 const home = match->GetFlag(enemy)->GetPosition();
    EXPECT_FLOAT_EQ(home.X, match->GetFlagBase(enemy)->GetPosition().X);

    // The second device's player takes the host's team's flag (his device's zone asked the host):
    // on the host it hangs at the back of his soldier, at its "flag_hold" node, three quarters of
    // its size, drawn.
    int const other = 1 - local;
    Character* carrier = match->GetCharacter(other);
    ASSERT_TRUE(carrier && carrier->Get3DObject());
    int const node = carrier->FindDummy(sample::kFlagHoldNode);
    ASSERT_GE(node, 0) << "the soldier has no flag_hold node";
    // His device confirms his spawn first, as a device does before its events count.
    std::vector<std::uint8_t> spawned;
    vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(other));
    ASSERT_TRUE(second.Send(spawned));
    std::vector<std::uint8_t> take;
    vnf::ByteWriter(take).u8(MatchModeState::MSG_TAKE_FLAG).u8(static_cast<std::uint8_t>(other)).i16(-1);
    ASSERT_TRUE(second.Send(take));
    unsigned const refusedBefore = sync->GetRefusedCount();
    bool const took = second.Pump([&] { return match->FlagState(team).kind == MatchFlagRecord::CARRIED; });
    ASSERT_TRUE(took) << "refused " << sync->GetRefusedCount() - refusedBefore << " health " << carrier->GetHealthPoints()
                      << " team " << block.players[other].GetTeamSigned() << " occupied " << sync->IsSlotOccupied(other)
                      << " kind " << int(match->FlagState(team).kind);
    GameObject* flag = match->GetFlag(team);
    EXPECT_EQ(match->FlagState(team).carrier, other);
    EXPECT_EQ(flag->m_attachObject, carrier);
    EXPECT_EQ(flag->m_attachNode, node);
    EXPECT_NE(flag->m_flags & GameObject::VISIBLE, 0u);
    EXPECT_FLOAT_EQ(flag->GetScale().X, 0.75f);
    ASSERT_NE(flag->Get3DObject(), nullptr) << "the flag has no model";
    int frames = 0;
    second.Pump([&] { return ++frames > 3; });
    GameObject::vec3 const hold = carrier->Get3DObject()->GetNodeAbsolute(node).getTranslation();
    GameObject::vec3 const feet = carrier->GetPosition();
    EXPECT_NEAR(hold.Y - feet.Y, 120.0f, 8.0f) << "the node is not at his back";
    GameObject::vec3 const drawn = flag->GetPosition();
    EXPECT_NEAR(drawn.X, hold.X, 1.0f);
    EXPECT_NEAR(drawn.Y, hold.Y, 1.0f);
    EXPECT_NEAR(drawn.Z, hold.Z, 1.0f);
    // In the world, not in his model: at his feet plus the node's place in the model turned by
    // his heading (a heading h faces (-sin h, 0, cos h); the soldier's model faces +z), so the
    // flag is on his body wherever he stands.
    GameObject::vec3 const offset = carrier->Get3DObject()->GetNodeRelative(node).getTranslation();
    float const h = carrier->Get3DObject()->GetPlace().rotation[1];
    GameObject::vec3 const body(feet.X + offset.X * std::cos(h) - offset.Z * std::sin(h), feet.Y + offset.Y,
                                feet.Z + offset.X * std::sin(h) + offset.Z * std::cos(h));
    ASSERT_GT(std::hypot(feet.X, feet.Z), 100.0f) << "he stands at the level's origin: the check shows nothing";
    EXPECT_NEAR(drawn.X, body.X, 8.0f) << "the flag is not on his body; he stands at " << feet.X << ", " << feet.Z;
    EXPECT_NEAR(drawn.Y, body.Y, 8.0f);
    EXPECT_NEAR(drawn.Z, body.Z, 8.0f) << "the flag is not on his body; he stands at " << feet.X << ", " << feet.Z;
    // It is drawn with his room, not with its base's.
    ASSERT_NE(carrier->m_room, nullptr);
    EXPECT_EQ(flag->m_room, carrier->m_room) << "the carried flag stays in its base's room";
    // And his room's walk hands the flag's model to the draw: it hangs from the scene's root,
    // placed by its attachment, not in the soldier's tree (which would draw it with him).
    auto* scene = dynamic_cast<GameWorldScene*>(&mGame->Game()->GetWorld()->GetScene());
    auto const* flagModel = dynamic_cast<SceneLevelObject const*>(flag->Get3DObject());
    ASSERT_TRUE(scene && flagModel);
    struct Drawn final : RoomObjects::Sink {
        SceneObject const* wanted = nullptr;
        bool seen = false;
        bool Register(SceneObject& model) override
        {
            seen = seen || &model == wanted;
            return false;
        }
    } drawnModels;
    drawnModels.wanted = &flagModel->Object();
    scene->RegisterRoomObjects(*carrier->m_room, drawnModels);
    EXPECT_TRUE(drawnModels.seen) << "the carried flag is not drawn";
}

// The carried flag goes with its carrier from room to room: as the joined player walks the
// level's line through both openings, from room c's far end to room a's, the flag at his back is
// in his room on every frame, hangs at his back where he stands, and his room's walk hands its
// model to the draw.
TEST_F(SampleFlagMatch, TheCarriedFlagIsInItsCarriersRoomOnEveryFrameOfHisWalkThroughTheRooms)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_CTF, .scoreLimit = 3, .timeLimit = 0}));
    Character* carrier = nullptr;
    GameObject* flag = nullptr;
    ASSERT_NO_FATAL_FAILURE(TheSecondPlayerTakesTheHostsFlag(carrier, flag));
    CustomSceneManager* rooms = mGame->Game()->GetWorld()->GetRoomScene();
    auto* scene = dynamic_cast<GameWorldScene*>(&mGame->Game()->GetWorld()->GetScene());
    auto const* flagModel = dynamic_cast<SceneLevelObject const*>(flag->Get3DObject());
    ASSERT_TRUE(rooms && scene && flagModel);
    ASSERT_EQ(rooms->GetNumRooms(), 3);
    struct Drawn final : RoomObjects::Sink {
        SceneObject const* wanted = nullptr;
        bool seen = false;
        bool Register(SceneObject& model) override
        {
            seen = seen || &model == wanted;
            return false;
        }
    };

    float const y = carrier->GetPosition().Y;
    float const z = float(sample::kMatchSpawnZ);
    // 20 units a frame, about a running soldier's step at the game's frame rate.
    float const from = 3 * sample::kRoomSize - 150.0f, to = 150.0f, step = 20.0f;
    std::vector<int> visited;
    int frame = 0;
    for (float x = from; x >= to; x -= step, ++frame) {
        // Moved as his copy's sync state moves him: his model is placed anew.
        carrier->SetPosition(GameObject::vec3(x, y, z));
        carrier->m_status |= GameObject::DIRTY;
        if (frame == 0)
            carrier->InitRoom();
        mGame->Frame();
        ASSERT_NE(carrier->m_room, nullptr) << "x " << x;
        int const room = rooms->GetRoomIndex(carrier->m_room);
        if (visited.empty() || visited.back() != room)
            visited.push_back(room);
        ASSERT_EQ(flag->m_attachObject, carrier) << "x " << x;
        ASSERT_EQ(flag->m_room, carrier->m_room)
            << "the flag is in room " << rooms->GetRoomIndex(flag->m_room) << ", its carrier at x " << x << " in room " << room;
        GameObject::vec3 const at = flag->GetPosition();
        GameObject::vec3 const feet = carrier->GetPosition();
        ASSERT_LT(std::hypot(at.X - feet.X, at.Z - feet.Z), 40.0f)
            << "the flag at " << at.X << ", " << at.Z << " is not on its carrier at " << feet.X << ", " << feet.Z;
        Drawn drawn;
        drawn.wanted = &flagModel->Object();
        scene->RegisterRoomObjects(*carrier->m_room, drawn);
        ASSERT_TRUE(drawn.seen) << "his room's walk does not draw the flag at x " << x;
    }
    // From room c through the middle room to room a: three rooms, each once.
    EXPECT_EQ(visited.size(), 3u) << "the walk went through " << visited.size() << " rooms";
    EXPECT_EQ(mMatch->FlagState(mSync->GetMatchStateBlock().players[mSync->GetLocalPlayerId()].GetTeamSigned()).kind,
              MatchFlagRecord::CARRIED);
}

// A sabotage match hosted with a second player joined, timed as the menus' match is (the
// devices' health comes from the time limit); the flagged data's flags stand aside in it.
class SampleSabotageMatch : public SampleFlagMatch {
protected:
    // The HUD's match overlay's percentage of a device slot (-2: never told).
    static int DevicePercent(int slot)
    {
        MenuManager* menus = MenuManager::s_instance;
        MenuBase* overlay = menus ? menus->GetMenuByName("MultiMessages", MenuManager::kAllMovies) : nullptr;
        if (!overlay)
            return -3;
        std::string member = "devicePercent";
        member += std::to_string(slot);
        vecta::ASValue const v = overlay->getCharacter().getMember(member.c_str());
        return v.isUndefined() ? -2 : static_cast<int>(v.toNumber());
    }
    static std::vector<int> DevicePercents()
    {
        std::vector<int> out;
        for (int slot = 0; slot < sample::kHudSabotageSlots; ++slot)
            out.push_back(DevicePercent(slot));
        return out;
    }

    // Seen in play: the host's player, of the first team, put on his team's farther spawn point and
    // turned to the standing device, sees it among his enemies after a few frames, as the HUD's
    // shots need, and goes on seeing it while he stands there (a sight from before he was put there
    // does not count). `draws` random numbers are taken before the second player joins, so that the
    // spawns' and the soldiers' random choices differ from case to case of the table.
    void SeesTheDeviceFromTheFartherPoint(int draws)
    {
        ASSERT_NO_FATAL_FAILURE(Host({.mode = MMS::GAME_MODE_SABOTAGE, .timeLimit = sample::kMatchTimeLimit}));
        for (int i = 0; i < draws; ++i)
            (void)std::rand();
        ASSERT_NO_FATAL_FAILURE(JoinASecondPlayer());
        StartFromTheLobby();
        Character* player = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
        ASSERT_NE(player, nullptr);
        int const team = mSync->GetMatchStateBlock().players[mSync->GetLocalPlayerId()].GetTeamSigned();
        ASSERT_EQ(team, 0) << "the host's player does not attack";
        GameObject* device = mMatch->GetModeObject(MatchObjectKind::SabotageDevice, 0);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(player->IsEnemyWith(device)) << "the device is not the attacker's enemy";
        GameObject::vec3 at = player->GetPosition();
        at.X = float(sample::kMatchSpawnX[0][1]);
        at.Z = float(sample::kMatchSpawnZ);
        player->SetPosition(at);
        player->InitRoom();
        // A heading of 0 looks along +Z and grows towards -X.
        GameObject::vec3 const to = device->GetPosition() - at;
        player->SetRotation({0.0f, std::atan2(-to.X, to.Z), 0.0f});
        ASSERT_TRUE(player->IsObjInFront(*device, 0.05f)) << "the player does not face the device";
        HudTargetView const view;
        auto const sees = [&] {
            std::vector<GameObject*> const seen = view.VisibleEnemies(*player);
            return std::find(seen.begin(), seen.end(), device) != seen.end();
        };
        float const away = std::sqrt(to.X * to.X + to.Z * to.Z);
        ASSERT_TRUE(mSecond->Pump(sees)) << "the device " << away << " away is not seen";
        // Many of the player's awareness updates later (one each 100 ms) it is still among them.
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        int frames = 0, lost = 0;
        mSecond->Pump([&] {
            ++frames;
            lost += sees() ? 0 : 1;
            return std::chrono::steady_clock::now() > until && frames > 60;
        });
        EXPECT_EQ(lost, 0) << "the device " << away << " away was lost from sight on " << lost << " of " << frames << " frames";
    }
};

// The first team shoots the standing device: the HUD's slots follow its health, and once it is
// destroyed its slot is empty, the next device stands at full health and the attackers score.
TEST_F(SampleSabotageMatch, TheHudsDeviceSlotsFollowTheStandingDeviceAsTheAttackersShootItDown)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_SABOTAGE, .timeLimit = sample::kMatchTimeLimit}));
    WorldSynchronizer* sync = mSync;
    WorldMatchWorld* match = mMatch;
    SecondDevice& second = *mSecond;
    ASSERT_EQ(match->ModeObjectCount(MatchObjectKind::SabotageDevice), sample::kSabotageDevices);
    for (int i = 0; i < sample::kSabotageDevices; ++i)
        EXPECT_STREQ(match->GetModeObject(MatchObjectKind::SabotageDevice, i)->GetName(), sample::kSabotageDeviceNames[i]);
    ASSERT_TRUE(match->IsSabotageDeviceSpawned(0)) << "the first device does not stand";
    EXPECT_FALSE(match->IsSabotageDeviceSpawned(1)) << "the second device stands before the first is down";
    float const full = match->SabotageDeviceMaxHealth(0);
    EXPECT_EQ(full, float(sample::kMatchTimeLimit) * 800.0f * float(sync->GetSettings().GetMaxPlayers()) / 12.0f);
    EXPECT_EQ(match->SabotageDeviceHealth(0), full);
    ASSERT_TRUE(second.Pump([] { return DevicePercents() == std::vector<int>{100, 100, -1, -1}; }))
        << "the HUD's slots: " << ::testing::PrintToString(DevicePercents());

    // The warm-up refuses every hit: the attacker waits for the match's own clock.
    ASSERT_TRUE(second.Pump([&] { return sync->GetTimeRemaining() <= sample::kMatchTimeLimit * 60000; }))
        << "the warm-up never ended";

    // The attacker: the player of the first team (the second device's, when not the host's).
    WorldSynchronizer::MatchStateBlock const& block = sync->GetMatchStateBlock();
    int attacker = -1;
    for (int slot = 0; slot < 2; ++slot)
        if (block.players[slot].GetTeamSigned() == 0)
            attacker = slot;
    ASSERT_GE(attacker, 0) << "nobody attacks";
    Character* shooter = match->GetCharacter(attacker);
    auto* device = Character::Cast(match->GetModeObject(MatchObjectKind::SabotageDevice, 0));
    ASSERT_TRUE(shooter && device);
    device->DamageHealth(shooter, full / 4.0f, Character::DAMAGE_BULLET);
    EXPECT_TRUE(second.Pump([] { return DevicePercent(0) == 75; })) << "the HUD's slots: " << ::testing::PrintToString(DevicePercents());

    // Shot down: its machine asks for its destruction in the attacker's name.
    int const scoreBefore = block.teamScore[0];
    device->DamageHealth(shooter, full, Character::DAMAGE_BULLET);
    EXPECT_TRUE(second.Pump([&] { return match->IsSabotageDeviceSpawned(1); })) << "the second device never stood";
    EXPECT_LE(match->SabotageDeviceHealth(0), 0.0f);
    EXPECT_EQ(match->SabotageDeviceHealth(1), full);
    EXPECT_EQ(block.teamScore[0], scoreBefore + 1) << "the destroyed device did not score for the attackers";
    EXPECT_TRUE(second.Pump([] { return DevicePercents() == std::vector<int>{0, 100, -1, -1}; }))
        << "the HUD's slots: " << ::testing::PrintToString(DevicePercents());
    EXPECT_FALSE(sync->IsMatchFinished()) << "one device of two ended the match";

    // The destroyed device stays where it fell: the slots follow the second one.
    auto* next = Character::Cast(match->GetModeObject(MatchObjectKind::SabotageDevice, 1));
    ASSERT_NE(next, nullptr);
    next->DamageHealth(shooter, full / 2.0f, Character::DAMAGE_BULLET);
    EXPECT_TRUE(second.Pump([] { return DevicePercents() == std::vector<int>{0, 50, -1, -1}; }))
        << "the HUD's slots: " << ::testing::PrintToString(DevicePercents());
}

// The HUD's targets are the enemies a player sees: the first team sees the devices from every one
// of its spawn points, so that shots from any of them count (from the farther one, a sight of a
// room's length left the device out of them).
TEST_F(SampleSabotageMatch, TheAttackersSeeEveryDeviceFromEachOfTheirSpawnPoints)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_SABOTAGE, .timeLimit = sample::kMatchTimeLimit}));
    WorldMatchWorld* match = mMatch;
    Character* player = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
    ASSERT_NE(player, nullptr);
    float const sight = player->GetVisibilityDistSQ();
    int points = 0;
    for (int i = 0; i < match->SpawnPointCount(); ++i) {
        auto const* point = dynamic_cast<SpawnPointMP const*>(match->GetSpawnPointObject(i));
        ASSERT_NE(point, nullptr) << i;
        if (point->GetTeam() != 0)
            continue;
        ++points;
        for (int d = 0; d < sample::kSabotageDevices; ++d) {
            GameObject const* device = match->GetModeObject(MatchObjectKind::SabotageDevice, d);
            ASSERT_NE(device, nullptr) << d;
            float const apart = point->GetPosition().getDistanceFromSQ(device->GetPosition());
            EXPECT_TRUE(sight < 0.0f || apart < sight)
                << "device " << d << " stands " << std::sqrt(apart) << " from the spawn point at " << point->GetPosition().X
                << ", beyond the player's sight of " << std::sqrt(sight);
        }
    }
    EXPECT_EQ(points, sample::kMatchSpawnPointsPerTeam);
}

class SampleSabotageSight : public SampleSabotageMatch, public testing::WithParamInterface<int> {};

TEST_F(SampleSabotageMatch, FromTheFartherSpawnPointTheAttackerSeesTheStandingDevice)
{
    SeesTheDeviceFromTheFartherPoint(0);
}

TEST_P(SampleSabotageSight, FromTheFartherSpawnPointTheAttackerSeesTheDeviceWhateverTheRandomNumbers)
{
    SeesTheDeviceFromTheFartherPoint(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Draws, SampleSabotageSight, testing::Values(1, 3, 4, 6));

// The bomb mode on the sample's match level: the second device's player attacks (his device's
// zones ask the host, as messages), the host's player defends, stepping into the site himself.
class SampleBombMatch : public SampleFlagMatch {
protected:
    // The statistics' actions: a defuse of the pickable bomb started and completed, a conquest
    // zone captured.
    static constexpr int kDefuseStartedAction = 22, kDefuseCompletedAction = 23, kZoneCapturedAction = 29;
    // What the HUD's match overlay last told its action gauge (percent -2: never told).
    struct Gauge {
        std::string text;
        int percent = -2;
    };
    static Gauge ActionGauge()
    {
        Gauge g;
        MenuManager* menus = MenuManager::s_instance;
        MenuBase* overlay = menus ? menus->GetMenuByName("MultiMessages", MenuManager::kAllMovies) : nullptr;
        if (!overlay)
            return g;
        vecta::ASValue const percent = overlay->getCharacter().getMember("actionPercent");
        if (!percent.isUndefined())
            g.percent = static_cast<int>(percent.toNumber());
        g.text = overlay->getCharacter().getMember("actionText").toString().c_str();
        return g;
    }

    // What the overlay last told the planted bomb's clock (-2: never told).
    static int BombClock()
    {
        MenuManager* menus = MenuManager::s_instance;
        MenuBase* overlay = menus ? menus->GetMenuByName("MultiMessages", MenuManager::kAllMovies) : nullptr;
        vecta::ASValue const v = overlay ? overlay->getCharacter().getMember("bombTimerPercent") : vecta::ASValue();
        return v.isUndefined() ? -2 : static_cast<int>(v.toNumber());
    }

    // A match of the mode for two past its warm-up, the host's player (of the first team) away
    // from the site, the bomb and the hill, the other's spawn confirmed as his device does before
    // its events count.
    void HostABombMatch(int mode = MMS::GAME_MODE_BOMB)
    {
        ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = mode, .scoreLimit = 1, .timeLimit = sample::kLongMatchTimeLimit}));
        mRules = &mGame->Game()->GetMatchEvents()->GetRules().GetBombRules();
        mLocal = mSync->GetLocalPlayerId();
        mAttacker = 1 - mLocal;
        ASSERT_EQ(mSync->GetMatchStateBlock().players[mLocal].GetTeamSigned(), 0) << "the host's player does not defend";
        ASSERT_EQ(mSync->GetMatchStateBlock().players[mAttacker].GetTeamSigned(), 1) << "the second player does not attack";
        mDefender = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
        ASSERT_NE(mDefender, nullptr);
        mTheBomb = mMatch->GetPickableBomb();
        mSite = mMatch->GetModeObject(MatchObjectKind::PlantZone, 0);
        ASSERT_TRUE(mTheBomb && mSite) << "the level has no bomb or no site";
        StepTo(float(sample::kMatchSpawnX[0][1]) - 100.0f);
        ASSERT_TRUE(mSecond->Pump([&] { return mSync->GetTimeRemaining() <= sample::kLongMatchTimeLimit * 60000; }))
            << "the warm-up never ended";
        std::vector<std::uint8_t> spawned;
        vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(mAttacker));
        ASSERT_TRUE(mSecond->Send(spawned));
    }
    // The host's player put on the level's line at x.
    void StepTo(float x)
    {
        vec3 at = mDefender->GetPosition();
        at.X = x;
        at.Z = float(sample::kMatchSpawnZ);
        mDefender->SetPosition(at);
        mDefender->InitRoom();
    }
    // The attacker's device's event message (the site's index, or -1).
    bool AttackerAsks(int message, int arg)
    {
        std::vector<std::uint8_t> m;
        vnf::ByteWriter(m).u8(static_cast<std::uint8_t>(message)).u8(static_cast<std::uint8_t>(mAttacker)).i16(static_cast<std::int16_t>(arg));
        return mSecond->Send(m);
    }
    // The attacker takes the bomb and starts to plant it at the site: the host's plant bar runs.
    void TheAttackerStartsThePlant()
    {
        ASSERT_TRUE(AttackerAsks(MatchModeState::MSG_PICK_BOMB, -1));
        ASSERT_TRUE(mSecond->Pump([&] { return mMatch->PickableBombState().state.kind == MatchFlagRecord::CARRIED; }))
            << "the host did not give him the bomb";
        ASSERT_EQ(mMatch->PickableBombState().state.carrier, mAttacker);
        ASSERT_NO_FATAL_FAILURE(TheAttackerStepsIntoTheSite());
    }
    // The attacker with the bomb in the site: his machine there asks for the plant.
    void TheAttackerStepsIntoTheSite()
    {
        ASSERT_TRUE(AttackerAsks(MatchModeState::MSG_START_PLANT, 0));
        ASSERT_TRUE(mSecond->Pump([&] { return mRules->GetActionBar().running; })) << "the plant never started";
        EXPECT_EQ(mRules->GetActionBar().duration, MatchBombRules::kPlantMs);
        EXPECT_EQ(mRules->GetPlantTarget(), 0);
    }
    // The attacker takes the bomb and plants it half way, the bomb still on his back.
    void TheAttackerPlantsHalfWay()
    {
        ASSERT_NO_FATAL_FAILURE(TheAttackerStartsThePlant());
        mGame->frameMs = 100;
        ASSERT_TRUE(mSecond->Pump([&] {
            return mRules->GetActionBar().value >= MatchBombRules::kPlantMs / 2 || BombKind() != MatchFlagRecord::CARRIED;
        })) << "the plant did not run";
        ASSERT_EQ(BombKind(), MatchFlagRecord::CARRIED) << "planted before half way";
    }
    std::uint8_t BombKind() const { return mMatch->PickableBombState().state.kind; }
    // The attacker takes the bomb and plants it at the site: planted once the host's plant bar
    // is full.
    void TheAttackerPlantsTheBomb()
    {
        ASSERT_NO_FATAL_FAILURE(TheAttackerStartsThePlant());
        mGame->frameMs = 100;
        ASSERT_TRUE(mSecond->Pump([&] { return mMatch->PickableBombState().state.kind == MatchFlagRecord::PLANTED; }))
            << "the plant bar ran out and the bomb was not planted";
    }

    MatchBombRules* mRules = nullptr;
    int mLocal = -1, mAttacker = -1;
    Character* mDefender = nullptr;
    GameObject* mTheBomb = nullptr;
    GameObject* mSite = nullptr;
};

// The bomb and its site stand only in the bomb mode, the hill only in conquest: in the other
// modes they are out of play (a bomb in play keeps spawns away from it, and a zone in play would
// take its events into any mode).
class SampleModeObjects : public SampleBombMatch, public testing::WithParamInterface<int> {};

TEST_P(SampleModeObjects, EachModesObjectsAreInPlayInItsModeOnly)
{
    int const mode = GetParam();
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = mode, .timeLimit = 0}));
    GameObject* bomb = mMatch->GetPickableBomb();
    GameObject* site = mMatch->GetModeObject(MatchObjectKind::PlantZone, 0);
    GameObject* hill = mMatch->GetModeObject(MatchObjectKind::ConquestZone, 0);
    ASSERT_TRUE(bomb && site && hill);
    EXPECT_STREQ(hill->GetName(), sample::kHillName);
    bool const bombMode = mode == MMS::GAME_MODE_BOMB;
    EXPECT_EQ(bomb->IsUnspawned(), !bombMode);
    EXPECT_EQ((bomb->m_flags & GameObject::VISIBLE) != 0, bombMode);
    EXPECT_EQ(site->IsUnspawned(), !bombMode);
    EXPECT_EQ(hill->IsUnspawned(), mode != MMS::GAME_MODE_CONQUEST);
    GameObject* crown = mMatch->GetFlag(-1);
    ASSERT_NE(crown, nullptr);
    EXPECT_STREQ(crown->GetName(), sample::kCrownName);
    EXPECT_EQ((crown->m_flags & GameObject::VISIBLE) != 0, mode == MMS::GAME_MODE_KOTH);
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleModeObjects,
                         testing::Values(int(MMS::GAME_MODE_TEAM_DEATHMATCH), int(MMS::GAME_MODE_CTF), int(MMS::GAME_MODE_SABOTAGE),
                                         int(MMS::GAME_MODE_BOMB), int(MMS::GAME_MODE_CONQUEST), int(MMS::GAME_MODE_KOTH)));

// The attacker takes the bomb at his start and plants it at the site in ten seconds (the host's
// gauge stays hidden: he is not the planter); the defender steps into the site, his gauge shows
// the defuse as it fills, and fifteen seconds on it is defused: his team's point ends the match.
TEST_F(SampleBombMatch, ThePlantedBombIsDefusedByTheDefenderInTheSiteForHisTeamsPoint)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    EXPECT_STREQ(mTheBomb->GetName(), sample::kBombName);
    EXPECT_STREQ(mSite->GetName(), sample::kBombSiteName);
    EXPECT_EQ(mMatch->ModeObjectCount(MatchObjectKind::PlantZone), 1);
    EXPECT_FALSE(mTheBomb->IsUnspawned());
    EXPECT_NE(mTheBomb->m_flags & GameObject::VISIBLE, 0u) << "the bomb is not drawn at its home";
    EXPECT_NE(mTheBomb->Get3DObject(), nullptr) << "the bomb has no model";
    EXPECT_EQ(mMatch->PickableBombState().state.kind, MatchFlagRecord::FREE);
    EXPECT_NEAR(mTheBomb->GetPosition().X, float(sample::kBombX), 1.0f);

    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsTheBomb());
    // While he planted, the other players saw it on his back and no gauge of their own.
    EXPECT_LT(ActionGauge().percent, 0) << "the host's gauge showed the attacker's plant";
    vec3 const planted = mTheBomb->GetPosition();
    EXPECT_NEAR(planted.X, float(sample::kBombSiteX), 1.0f);
    EXPECT_NEAR(planted.Z, float(sample::kBombSiteZ), 1.0f);
    EXPECT_FALSE(mTheBomb->IsAttached()) << "the planted bomb hangs on its planter";
    EXPECT_TRUE(mRules->GetBombTimer().running);
    EXPECT_EQ(mRules->GetBombTimer().duration, MatchBombRules::kBombMs);
    EXPECT_FALSE(mRules->GetActionBar().running);

    // Into the site: his machine there starts the defuse, which his statistics count.
    PlayerProfileBase const* profile = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfile() : nullptr;
    ASSERT_NE(profile, nullptr);
    int const started = profile->GetGameplayAction(kDefuseStartedAction);
    int const xp = profile->GetXp();
    StepTo(float(sample::kBombSiteX) - 100.0f);
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->GetModes().IsInDefuseZone(mLocal); })) << "the site did not start his defuse";
    EXPECT_EQ(profile->GetGameplayAction(kDefuseStartedAction), started + 1);
    EXPECT_EQ(mRules->GetActionBar().duration, MatchBombRules::kDefuseMs);
    ASSERT_TRUE(mSecond->Pump([&] { return ActionGauge().percent > 0; })) << "the HUD's gauge never showed the defuse";
    Gauge const first = ActionGauge();
    EXPECT_EQ(first.text, sample::kDefuseText);
    ASSERT_TRUE(mSecond->Pump([&] { return ActionGauge().percent >= first.percent + 20 || mSync->IsMatchFinished(); }));
    EXPECT_FALSE(mSync->IsMatchFinished()) << "the defuse took less than " << MatchBombRules::kDefuseMs << " ms";
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->IsMatchFinished(); })) << "the defuse never ended the match";
    WorldSynchronizer::MatchStateBlock const& block = mSync->GetMatchStateBlock();
    EXPECT_EQ(block.teamScore[0], 1);
    EXPECT_EQ(profile->GetGameplayAction(kDefuseCompletedAction), 1) << "his statistics count no completed defuse";
    EXPECT_GE(profile->GetXp(), xp + 50 + 500) << "the defuse earned " << profile->GetXp() - xp << " experience";
    EXPECT_EQ(block.teamScore[1], 0);
}

// A defender who steps out of the site while defusing cancels it (his machine there tells the
// host): the gauge hides and the bar stops, and stepping back in starts the defuse again from
// nothing.
TEST_F(SampleBombMatch, SteppingOutOfTheSiteCancelsTheDefuseWhichStartsAgainFromNothing)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsTheBomb());
    StepTo(float(sample::kBombSiteX));
    ASSERT_TRUE(mSecond->Pump([&] { return mRules->GetActionBar().value >= MatchBombRules::kDefuseMs / 3; }))
        << "the defuse did not run";
    StepTo(float(sample::kMatchSpawnX[0][1]) - 100.0f);
    ASSERT_TRUE(mSecond->Pump([&] { return !mSync->GetModes().IsInDefuseZone(mLocal); })) << "leaving the site did not cancel the defuse";
    EXPECT_FALSE(mRules->GetActionBar().running);
    EXPECT_EQ(mRules->GetActionBar().value, 0);
    EXPECT_TRUE(mSecond->Pump([] { return ActionGauge().percent < 0; })) << "the gauge stayed up after the cancel";
    EXPECT_EQ(mMatch->PickableBombState().state.kind, MatchFlagRecord::PLANTED);
    StepTo(float(sample::kBombSiteX));
    ASSERT_TRUE(mSecond->Pump([&] { return mRules->GetActionBar().running; })) << "back in the site, no defuse";
    EXPECT_LT(mRules->GetActionBar().value, MatchBombRules::kDefuseMs / 3) << "the defuse went on from where it stopped";
    EXPECT_FALSE(mSync->IsMatchFinished());
}

// An attacker who steps out of the site half way through his plant gives it up (his machine
// there tells the host): the bar stops and empties, nothing is planted however long he stays
// out, the bomb stays on his back and no bomb clock runs; back in, his plant starts again from
// nothing and takes its whole time.
TEST_F(SampleBombMatch, SteppingOutOfTheSiteHalfWayGivesUpThePlantWhichStartsAgainFromNothing)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsHalfWay());
    auto const kind = [&] { return BombKind(); };
    EXPECT_LT(mRules->GetActionBar().Percent(), 100);
    int const left = MatchBombRules::kPlantMs - mRules->GetActionBar().value;
    ASSERT_TRUE(AttackerAsks(MatchModeState::MSG_CANCEL_PLANT, -1));
    int stoppedAfter = 0;
    ASSERT_TRUE(mSecond->Pump([&] {
        stoppedAfter += mGame->frameMs;
        return !mRules->GetActionBar().running;
    })) << "stepping out did not give up the plant";
    // Stopped as the message came, not when the bar ran out.
    EXPECT_LT(stoppedAfter, left / 2) << "the plant ran on " << stoppedAfter << " ms after he stepped out";
    EXPECT_EQ(mRules->GetActionBar().value, 0);
    EXPECT_EQ(mRules->GetPlantTarget(), -1);
    // Out of the site for longer than a whole plant.
    int frames = 0;
    mSecond->Pump([&] { return ++frames > MatchBombRules::kPlantMs / 100 + 20 || kind() != MatchFlagRecord::CARRIED; });
    EXPECT_EQ(kind(), MatchFlagRecord::CARRIED) << "the bomb given up half way was planted or dropped";
    EXPECT_EQ(mMatch->PickableBombState().state.carrier, mAttacker);
    EXPECT_FALSE(mRules->GetActionBar().running);
    EXPECT_FALSE(mRules->GetBombTimer().running) << "a bomb clock runs with nothing planted";
    EXPECT_TRUE(mTheBomb->IsAttached()) << "the bomb given up half way is not on his back";
    EXPECT_FALSE(mSync->IsMatchFinished());

    // Back in: from nothing, and planted only after the plant's whole time.
    ASSERT_NO_FATAL_FAILURE(TheAttackerStepsIntoTheSite());
    EXPECT_LT(mRules->GetActionBar().value, MatchBombRules::kPlantMs / 2) << "the plant went on from where he gave it up";
    int ms = 0;
    ASSERT_TRUE(mSecond->Pump([&] {
        ms += mGame->frameMs;
        return kind() == MatchFlagRecord::PLANTED;
    })) << "the plant started again was never done";
    EXPECT_GE(ms, MatchBombRules::kPlantMs - 300) << "planted " << ms << " ms after he stepped back in";
    EXPECT_NEAR(mTheBomb->GetPosition().X, float(sample::kBombSiteX), 1.0f);
    EXPECT_TRUE(mRules->GetBombTimer().running);
}

// An attacker shot dead half way through his plant gives it up as he drops the bomb: the host's
// plant bar stops and empties, the bomb lies free where he fell, and nothing is planted however
// long it lies there.
TEST_F(SampleBombMatch, AnAttackerKilledHalfWayThroughHisPlantDropsTheBombUnplanted)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    Character* attacker = mMatch->GetCharacter(mAttacker);
    ASSERT_NE(attacker, nullptr);
    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsHalfWay());
    auto const kind = [&] { return BombKind(); };
    vec3 const fell = attacker->GetPosition();
    attacker->OnDeath(mDefender, 500.0f, Character::DAMAGE_BULLET, false);
    EXPECT_FALSE(mRules->GetActionBar().running) << "his plant runs on after his death";
    EXPECT_EQ(mRules->GetActionBar().value, 0);
    EXPECT_EQ(mRules->GetPlantTarget(), -1);
    ASSERT_EQ(kind(), MatchFlagRecord::FREE) << "the bomb did not drop";
    int frames = 0;
    mSecond->Pump([&] { return ++frames > MatchBombRules::kPlantMs / 100 + 20 || kind() != MatchFlagRecord::FREE; });
    EXPECT_EQ(kind(), MatchFlagRecord::FREE) << "the dropped bomb was planted or taken";
    EXPECT_FALSE(mRules->GetBombTimer().running) << "a bomb clock runs with nothing planted";
    EXPECT_FALSE(mTheBomb->IsAttached()) << "the dropped bomb hangs on him";
    EXPECT_NEAR(mTheBomb->GetPosition().X, fell.X, 100.0f) << "the bomb does not lie where he fell";
    EXPECT_NEAR(mTheBomb->GetPosition().Z, fell.Z, 100.0f);
    EXPECT_FALSE(mSync->IsMatchFinished());
}

// A defender shot dead half way through his defuse gives it up: he is out of the defusers, the
// bar stops and empties, and the planted bomb stays planted, its clock running on. Given up by
// his death as by a cancel, his defuse cooldown starts again then: a defuse start at once earns
// nothing, though his first start lies more than the cooldown back.
TEST_F(SampleBombMatch, ADefenderKilledHalfWayThroughHisDefuseGivesItUp)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsTheBomb());
    StepTo(float(sample::kBombSiteX));
    ASSERT_TRUE(mSecond->Pump(
        [&] { return mRules->GetActionBar().value >= MatchBombRules::kDefuseMs / 2 || mSync->IsMatchFinished(); }))
        << "the defuse did not run";
    ASSERT_FALSE(mSync->IsMatchFinished()) << "defused before he was shot";
    ASSERT_TRUE(mSync->GetModes().IsInDefuseZone(mLocal));
    int const clock = mRules->GetBombTimer().value;
    mDefender->OnDeath(mMatch->GetCharacter(mAttacker), 500.0f, Character::DAMAGE_BULLET, false);
    EXPECT_FALSE(mSync->GetModes().IsInDefuseZone(mLocal)) << "the dead defender still defuses";
    EXPECT_FALSE(mRules->GetActionBar().running) << "his defuse runs on after his death";
    EXPECT_EQ(mRules->GetActionBar().value, 0);
    mSecond->Pump([&, n = 0]() mutable { return ++n > 10; });
    EXPECT_EQ(mMatch->PickableBombState().state.kind, MatchFlagRecord::PLANTED);
    EXPECT_TRUE(mRules->GetBombTimer().running);
    EXPECT_GT(mRules->GetBombTimer().value, clock) << "the bomb's clock stopped with his defuse";
    EXPECT_FALSE(mSync->IsMatchFinished());

    MultiplayerStatsManager* stats = mGame->Game()->GetMatchEvents()->stats;
    ASSERT_NE(stats, nullptr);
    PlayerProfileBase const* profile = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfile() : nullptr;
    ASSERT_NE(profile, nullptr);
    ASSERT_GE(MatchBombRules::kDefuseMs / 2, MultiplayerStatsManager::kCooldownMs);
    int const started = profile->GetGameplayAction(kDefuseStartedAction);
    stats->IncStartDefuseBomb(mDefender);
    EXPECT_EQ(profile->GetGameplayAction(kDefuseStartedAction), started) << "his death did not restart his defuse cooldown";
}

// Planted and left alone, the bomb beeps from its last minute on, faster and faster, and goes
// off at its two minutes: the attackers' point ends the match, the level's explosion where it lay.
TEST_F(SampleBombMatch, APlantedBombLeftAloneBeepsFasterToItsEndAndGoesOffForTheAttackersPoint)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    EXPECT_LT(BombClock(), 0) << "the HUD's bomb clock shows before the plant";
    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsTheBomb());
    std::vector<int> beeps;  // the bomb clock's value at each beep
    int clockShown = -1;     // the HUD's clock, as far as it went
    auto const played = [&] {
        if (mRules->LastBeep() >= 0)
            beeps.push_back(mRules->GetBombTimer().value);
        if (!mSync->IsMatchFinished())
            clockShown = std::max(clockShown, BombClock());
        return mSync->IsMatchFinished();
    };
    // Two minutes of play at a tenth of a second a frame: more than one pump's wait.
    for (int i = 0; i < 8 && !mSync->IsMatchFinished(); ++i)
        mSecond->Pump(played);
    ASSERT_TRUE(mSync->IsMatchFinished()) << "the bomb never went off";
    EXPECT_GE(clockShown, 95) << "the HUD's bomb clock did not run to the bomb's end";
    mSecond->Pump([&, n = 0]() mutable { return ++n > 3; });
    EXPECT_LT(BombClock(), 0) << "the bomb clock stays up after the match";
    WorldSynchronizer::MatchStateBlock const& block = mSync->GetMatchStateBlock();
    EXPECT_EQ(block.teamScore[1], 1);
    EXPECT_EQ(block.teamScore[0], 0);
    ASSERT_GE(beeps.size(), 10u);
    EXPECT_GT(beeps.front(), MatchBombRules::kBombMs - 60000) << "a beep before the bomb's last minute";
    EXPECT_LT(beeps.front(), MatchBombRules::kBombMs - 60000 + 200);
    int const firstGap = beeps[1] - beeps[0];
    int const lastGap = beeps[beeps.size() - 1] - beeps[beeps.size() - 2];
    EXPECT_GE(firstGap, 2500) << "the first beeps come " << firstGap << " ms apart";
    EXPECT_LE(lastGap, 400) << "the last beeps come " << lastGap << " ms apart";
    // The blast shows where the bomb lay.
    GameObject* blast = nullptr;
    for (GameObject* o = mGame->Game()->GetWorld()->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_metatype == sample::kBombExplosionMetatype && !o->IsUnspawned())
            blast = o;
    ASSERT_NE(blast, nullptr) << "no explosion where the bomb went off";
    EXPECT_NEAR(blast->GetPosition().X, float(sample::kBombSiteX), 1.0f);
}

// The bomb match heard through the sound engine's capture sink: the game's clock follows the
// sink's, a frame of play for each stretch of output, so that the beeps' spacing in the capture
// is their spacing in play.
class SampleHeardBombMatch : public SampleBombMatch {
protected:
    void SetUp() override
    {
        audex::SetPcmDeviceFactory(sampletest::CaptureDevice, &mSink);
        SampleBombMatch::SetUp();
    }
    void TearDown() override
    {
        SampleBombMatch::TearDown();
        audex::SetPcmDeviceFactory(nullptr, nullptr);
    }
    // Play with each frame as long as the output the sink took meanwhile (10 to 100 ms), until
    // the bomb clock reaches `value` or the match ends: the capture's frames over that stretch.
    std::pair<std::size_t, std::size_t> Listen(int value)
    {
        return ListenUntil([&] { return mRules->GetBombTimer().value >= value || mSync->IsMatchFinished(); });
    }
    // The same until `done` holds.
    std::pair<std::size_t, std::size_t> ListenUntil(std::function<bool()> const& done)
    {
        std::size_t const first = static_cast<std::size_t>(mSink.FrameCount());
        std::int64_t last = mSink.FrameCount();
        auto const heard = [&] {
            mSink.WaitForFrames(last + kCaptureRate / 100, 20000);
            std::int64_t const now = mSink.FrameCount();
            mGame->frameMs = std::clamp(static_cast<int>((now - last) * 1000 / kCaptureRate), 10, 100);
            last = now;
            return done();
        };
        for (int i = 0; i < 10 && !heard(); ++i)
            mSecond->Pump(heard);
        return {first, static_cast<std::size_t>(mSink.FrameCount())};
    }
    // Fast play, a tenth of a second a frame, until the bomb clock reaches `value`.
    void Skip(int value)
    {
        mGame->frameMs = 100;
        for (int i = 0; i < 8 && mRules->GetBombTimer().value < value && !mSync->IsMatchFinished(); ++i)
            mSecond->Pump([&] { return mRules->GetBombTimer().value >= value || mSync->IsMatchFinished(); });
    }
    // Where the beep's tone starts in the capture's frames [first, end) (ms from first).
    static std::vector<double> BeepsIn(std::vector<int16_t> const& s, std::size_t first, std::size_t end)
    {
        return TonesIn(s, first, end, sample::kBombBeepTone);
    }
    // Where a tone at hz starts in the capture's frames [first, end) (ms from first). A tone's
    // fading tail, weak beside the music's spread at the frequencies the check compares, drops
    // out of hearing for a window or two: a gap shorter than kJoinMs is the same tone going on.
    static std::vector<double> TonesIn(std::vector<int16_t> const& s, std::size_t first, std::size_t end, double hz)
    {
        constexpr std::size_t kWindow = 512;
        constexpr std::size_t kJoin = kCaptureRate * kJoinMs / 1000;
        std::vector<double> onsets;
        std::size_t lastHeard = 0;
        bool heardAny = false;
        for (std::size_t at = first; at + kWindow <= std::min(end, s.size() / 2); at += kWindow / 2) {
            if (!sampletest::ToneHeard(s, at, kWindow, hz, {0.6, 0.75, 1.3, 1.5}))
                continue;
            if (!heardAny || at - lastHeard > kJoin)
                onsets.push_back(double(at - first) * 1000.0 / kCaptureRate);
            lastHeard = at;
            heardAny = true;
        }
        return onsets;
    }
    static std::string Gaps(std::vector<double> const& onsets)
    {
        std::string out;
        for (std::size_t i = 1; i < onsets.size(); ++i)
            out += std::to_string(int(onsets[i] - onsets[i - 1])) + " ";
        return out;
    }

    static constexpr int kCaptureRate = 32000;
    // Under the beeps' shortest silence (150 ms apart, 90 ms long), over a tail's dropout.
    static constexpr int kJoinMs = 40;
    audex::test::LogCapture mLog;
    audex::CaptureSink mSink;
};

// Silent through the bomb's first minute; then its beeps are heard about three seconds apart at
// first and well under half a second apart in its last seconds.
TEST_F(SampleHeardBombMatch, ThePlantedBombsBeepsAreHeardEverCloserTogether)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsTheBomb());
    int const lastMinute = MatchBombRules::kBombMs - 60000;
    Skip(lastMinute - 4000);
    ASSERT_FALSE(mSync->IsMatchFinished());
    auto const quiet = Listen(lastMinute - 500);
    auto const early = Listen(lastMinute + 7000);
    Skip(MatchBombRules::kBombMs - 6000);
    auto const late = Listen(MatchBombRules::kBombMs - 2000);
    ASSERT_FALSE(mSync->IsMatchFinished()) << "the bomb went off while the test listened";
    std::vector<int16_t> const s = mSink.Samples();
    // The fast play's beeps ring out in the first moments of a stretch heard.
    std::size_t const settle = kCaptureRate / 5;
    std::vector<double> const none = BeepsIn(s, quiet.first + settle, quiet.second);
    std::vector<double> const first = BeepsIn(s, early.first + settle, early.second);
    std::vector<double> const last = BeepsIn(s, late.first + settle, late.second);
    EXPECT_TRUE(none.empty()) << none.size() << " beeps before the bomb's last minute";
    ASSERT_GE(first.size(), 2u) << "the last minute's first beeps are not heard";
    ASSERT_GE(last.size(), 5u) << "the bomb's last seconds' beeps are not heard";
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_GE(first[i] - first[i - 1], 2300.0) << "the first beeps come apart by " << Gaps(first);
    for (std::size_t i = 1; i < last.size(); ++i)
        EXPECT_LE(last[i] - last[i - 1], 700.0) << "the last beeps come apart by " << Gaps(last);
}

// The defender's defuse ends the match with the defuse's sound, not heard before its end.
TEST_F(SampleHeardBombMatch, TheDefuseEndsTheMatchWithItsSound)
{
    ASSERT_NO_FATAL_FAILURE(HostABombMatch());
    ASSERT_NO_FATAL_FAILURE(TheAttackerPlantsTheBomb());
    StepTo(float(sample::kBombSiteX));
    auto const defusing = ListenUntil([&] { return mSync->IsMatchFinished(); });
    ASSERT_TRUE(mSync->IsMatchFinished()) << "the defuse never ended the match";
    std::int64_t const end = mSink.FrameCount() + kCaptureRate * 3 / 2;
    auto const after = ListenUntil([&] { return mSink.FrameCount() >= end; });
    std::vector<int16_t> const s = mSink.Samples();
    // The frame that ends the match plays the sound, the last of the stretch heard.
    std::size_t const ended = defusing.second - kCaptureRate / 5;
    EXPECT_TRUE(TonesIn(s, defusing.first, ended, sample::kBombDefusedTone).empty()) << "the defuse's sound before its end";
    EXPECT_FALSE(TonesIn(s, ended, after.second, sample::kBombDefusedTone).empty()) << "the defuse's sound is not heard";
}

// Conquest on the sample's hill: the host's player steps onto it; his machine there tells the
// match.
class SampleConquestMatch : public SampleBombMatch {
protected:
    void HostAConquestMatch()
    {
        ASSERT_NO_FATAL_FAILURE(HostABombMatch(MMS::GAME_MODE_CONQUEST));
        mHill = mMatch->GetModeObject(MatchObjectKind::ConquestZone, 0);
        ASSERT_NE(mHill, nullptr);
        mTeam = mSync->GetMatchStateBlock().players[mLocal].GetTeamSigned();
    }
    void OntoTheHill()
    {
        StepTo(float(sample::kHillX));
        ASSERT_TRUE(mSecond->Pump([&] { return mSync->GetModes().IsInConquestZone(0, mLocal); })) << "the hill did not take him in";
    }
    GameObject* mHill = nullptr;
    int mTeam = -1;
};

// Alone on the hill he takes it for his team in ten seconds, his HUD's gauge filling meanwhile
// and hiding once it is theirs; held five seconds more, it scores their point, which ends the
// match.
TEST_F(SampleConquestMatch, ThePlayerAloneOnTheHillTakesItInTenSecondsAndHoldingItScoresHisTeamsPoint)
{
    ASSERT_NO_FATAL_FAILURE(HostAConquestMatch());
    EXPECT_EQ(mSync->GetModes().GetConquestZoneTeam(0), -1);
    WorldSynchronizer::MatchStateBlock const& block = mSync->GetMatchStateBlock();
    PlayerProfileBase const* profile = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfile() : nullptr;
    ASSERT_NE(profile, nullptr);
    int const captures = profile->GetGameplayAction(kZoneCapturedAction);
    ASSERT_NO_FATAL_FAILURE(OntoTheHill());
    std::int32_t const entered = mSync->GetTimeMs();
    ASSERT_TRUE(mSecond->Pump([] { return ActionGauge().percent > 0; })) << "the HUD's gauge never showed the capture";
    Gauge const first = ActionGauge();
    EXPECT_EQ(first.text, "");
    ASSERT_TRUE(mSecond->Pump([&] { return ActionGauge().percent >= first.percent + 30 || mSync->GetModes().GetConquestZoneTeam(0) >= 0; }));
    EXPECT_EQ(mSync->GetModes().GetConquestZoneTeam(0), -1) << "taken before its ten seconds";
    mGame->frameMs = 100;
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->GetModes().GetConquestZoneTeam(0) >= 0; })) << "the hill was never taken";
    std::int32_t const taken = mSync->GetTimeMs();
    EXPECT_EQ(mSync->GetModes().GetConquestZoneTeam(0), mTeam);
    EXPECT_GE(taken - entered, MatchModeRules::kCaptureMs - 200);
    EXPECT_EQ(block.teamScore[mTeam], 0) << "the capture itself scored";
    EXPECT_EQ(profile->GetGameplayAction(kZoneCapturedAction), captures + 1) << "his statistics count no capture";
    ASSERT_TRUE(mSecond->Pump([] { return ActionGauge().percent < 0; })) << "the gauge stayed up on the hill his team holds";
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->IsMatchFinished(); })) << "holding the hill never scored";
    EXPECT_GE(mSync->GetTimeMs() - taken, MatchModeRules::kHoldPointMs - 200);
    EXPECT_EQ(block.teamScore[mTeam], 1);
    EXPECT_EQ(block.teamScore[1 - mTeam], 0);
}

// King of the hill: the host's player steps into the crown's zone and takes it (it is no longer
// drawn for him); five seconds of carrying it score his point, which ends the match.
TEST_F(SampleConquestMatch, TheCrownTakenAtItsZoneScoresItsCarriersPointFiveSecondsOn)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_KOTH, .scoreLimit = 1, .timeLimit = sample::kLongMatchTimeLimit}));
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->GetTimeRemaining() <= sample::kLongMatchTimeLimit * 60000; }))
        << "the warm-up never ended";
    mLocal = mSync->GetLocalPlayerId();
    mDefender = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
    GameObject* crown = mMatch->GetFlag(-1);
    ASSERT_TRUE(mDefender && crown);
    EXPECT_NE(crown->m_flags & GameObject::VISIBLE, 0u) << "the crown is not drawn in its mode";
    EXPECT_NE(mMatch->FlagState(-1).kind, MatchFlagRecord::CARRIED);
    StepTo(float(sample::kMatchFlagX[0]));
    ASSERT_TRUE(mSecond->Pump([&] { return mMatch->FlagState(-1).kind == MatchFlagRecord::CARRIED; })) << "the crown was not taken";
    std::int32_t const taken = mSync->GetTimeMs();
    EXPECT_EQ(mMatch->FlagState(-1).carrier, mLocal);
    EXPECT_EQ(crown->m_flags & GameObject::VISIBLE, 0u) << "the crown he carries is drawn for him";
    EXPECT_FALSE(mSync->IsMatchFinished());
    mGame->frameMs = 100;
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->IsMatchFinished(); })) << "carrying the crown never scored";
    EXPECT_GE(mSync->GetTimeMs() - taken, MatchModeRules::kKothPointMs - 200);
    EXPECT_EQ(mSync->GetMatchResult().localPlace, 0) << "the crown's carrier is not the match's winner";
}

// With a player of each team on it the hill's capture stands still; once the other steps off
// (his device tells the host) it goes on and the hill is taken.
TEST_F(SampleConquestMatch, BothTeamsOnTheHillHoldItsCaptureStillUntilOneLeaves)
{
    ASSERT_NO_FATAL_FAILURE(HostAConquestMatch());
    std::vector<std::uint8_t> enter;
    vnf::ByteWriter(enter).u8(MatchModeState::MSG_ENTER_ZONE).u8(static_cast<std::uint8_t>(mAttacker)).i16(0);
    ASSERT_TRUE(mSecond->Send(enter));
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->GetModes().IsInConquestZone(0, mAttacker); })) << "the other's entry was refused";
    ASSERT_NO_FATAL_FAILURE(OntoTheHill());
    mGame->frameMs = 100;
    int frames = 0;
    mSecond->Pump([&] { return ++frames > 150; });
    EXPECT_EQ(mSync->GetModes().GetConquestZoneTeam(0), -1) << "taken with both teams on it";
    EXPECT_LT(ActionGauge().percent, 0) << "the gauge shows a capture that stands still";
    std::vector<std::uint8_t> leave;
    vnf::ByteWriter(leave).u8(MatchModeState::MSG_LEAVE_ZONE).u8(static_cast<std::uint8_t>(mAttacker)).i16(0);
    ASSERT_TRUE(mSecond->Send(leave));
    ASSERT_TRUE(mSecond->Pump([&] { return mSync->GetModes().GetConquestZoneTeam(0) >= 0; })) << "the hill was never taken";
    EXPECT_EQ(mSync->GetModes().GetConquestZoneTeam(0), mTeam);
}

// One kill is the match's score limit. The host's player throws his grenade from the HUD, and
// both players stand where it goes off (the test puts them there): its blast kills the enemy,
// whose death alone would end the match, and the thrower, whose death takes that point back.
// The host counts the blast's deaths as one batch and decides the end after it: the match goes
// on with one death each.
class SampleGrenadeMatch : public SampleFlagMatch {};

TEST_F(SampleGrenadeMatch, OneGrenadeKillingBothPlayersCountsItsKillsAsOneBatch)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 1, .timeLimit = 0}));
    Gameplay* gameplay = mGame->Game();
    WorldSynchronizer* sync = mSync;
    WorldMatchWorld* match = mMatch;
    SecondDevice& second = *mSecond;
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    int const local = sync->GetLocalPlayerId(), other = 1 - local;
    Character* player = match->GetCharacter(local);
    Character* enemy = match->GetCharacter(other);
    ASSERT_TRUE(hud && player && enemy);
    WorldSynchronizer::MatchStateBlock const& block = sync->GetMatchStateBlock();
    ASSERT_NE(block.players[local].GetTeamSigned(), block.players[other].GetTeamSigned());
    std::vector<std::uint8_t> spawned;
    vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(other));
    ASSERT_TRUE(second.Send(spawned));
    int frames = 0;
    second.Pump([&] { return ++frames > 6; });
    ASSERT_EQ(player->GetNumGrenades(0), 1) << "no grenade in the loadout";

    // The grenade button's event; the grenade leaves his hand and flies.
    hud->SetEvent(20);
    GameObject::vec3 const from = player->GetPosition();
    GameObject* grenade = nullptr;
    ASSERT_TRUE(second.Pump([&] {
        for (GameObject* o = gameplay->GetWorld()->GetGameObjectManager()->Head(); o && !grenade; o = o->m_next)
            if (o->m_metatype == sample::kMatchGrenadeMetatype && !o->IsUnspawned() && o != player->GetHeldGrenade() &&
                o->GetPosition().getDistanceFrom(from) > 100.0f)
                grenade = o;
        return grenade != nullptr;
    })) << "no grenade flew";
    // Both stand where it is until it goes off.
    ASSERT_TRUE(second.Pump([&] {
        if (grenade->IsUnspawned())
            return true;
        for (Character* c : {player, enemy}) {
            GameObject::vec3 at = grenade->GetPosition();
            at.Y = from.Y;
            c->SetPosition(at);
            c->InitRoom();
        }
        return false;
    })) << "the grenade never went off";
    EXPECT_TRUE(player->IsDead()) << "the thrower lived";
    EXPECT_TRUE(enemy->IsDead()) << "the enemy lived";
    EXPECT_FALSE(sync->IsBatchingKills());
    EXPECT_EQ(block.players[local].GetDeaths(), 1);
    EXPECT_EQ(block.players[other].GetDeaths(), 1);
    EXPECT_FALSE(sync->IsMatchFinished()) << "the enemy's death ended the match before the thrower's counted";
    EXPECT_EQ(block.teamScore[0] + block.teamScore[1], 0);
}

// The host's player throws his grenade from the HUD: the throw the host sends starts at his left
// hand, at the front of his forearm in his first-person arms, not at his feet. The arms' model is
// never drawn here, so this also holds for a hand read before any frame is drawn.
TEST_F(SampleGrenadeMatch, TheHostsGrenadeLeavesFromHisHand)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 5, .timeLimit = 0}));
    Gameplay* gameplay = mGame->Game();
    SecondDevice& second = *mSecond;
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    Character* player = Character::Cast(gameplay->GetWorld()->GetPlayer());
    ASSERT_TRUE(hud && player);
    ASSERT_NE(player->GetFPArms(), nullptr) << "the player has no first-person arms";
    int frames = 0;
    second.Pump([&] { return ++frames > 6 && player->IsStandingOnFloor(); });
    ASSERT_EQ(player->GetNumGrenades(0), 1) << "no grenade in the loadout";
    second.Drain();

    hud->SetEvent(20);
    GameObject::vec3 const feet = player->GetPosition();
    GameObject::vec3 const facing = player->GetDirection();
    std::optional<GameObject::vec3> start;
    ASSERT_TRUE(second.Pump([&] {
        for (std::vector<std::uint8_t> const& m : second.Drain()) {
            vnf::ByteReader r(m.data(), m.size());
            if (r.u8() != WorldSynchronizer::MSG_THROW_GRENADE)
                continue;
            r.i32();
            r.u8();
            GameObject::vec3 at;
            at.X = r.f32();
            at.Y = r.f32();
            at.Z = r.f32();
            if (r.ok())
                start = at;
        }
        return start.has_value();
    })) << "the host sent no throw";
    EXPECT_EQ(player->GetPosition(), feet) << "the thrower moved";
    GameObject::vec3 const off = *start - feet;
    float const ahead = (off.X * facing.X + off.Z * facing.Z) / std::hypot(facing.X, facing.Z);
    EXPECT_NEAR(off.Y, sample::kArmsLeftForearm[1], 40.0f) << "the throw does not start at his hand's height";
    EXPECT_NEAR(ahead, sample::kArmsLeftForearm[2] + sample::kArmsForearmLength, 40.0f)
        << "the throw does not start at his hand, ahead of him";
}

// The joined player throws his grenade up from where he stands in the middle room (the test
// sends its start at his feet, below his hand): the host's copy flies in the room it is put in,
// comes off that room's ceiling and goes off under it. Put in the room the pooled grenade last
// stood in, it flew through the ceiling and went off far above the players, harming nobody.
TEST_F(SampleGrenadeMatch, AJoinedPlayersGrenadeFliesInTheRoomItIsThrownIn)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 5, .timeLimit = 0}));
    Gameplay* gameplay = mGame->Game();
    WorldSynchronizer* sync = mSync;
    WorldMatchWorld* match = mMatch;
    SecondDevice& second = *mSecond;
    int const other = 1 - sync->GetLocalPlayerId();
    std::vector<std::uint8_t> spawned;
    vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(other));
    ASSERT_TRUE(second.Send(spawned));
    int frames = 0;
    second.Pump([&] { return ++frames > 6; });
    Character* thrower = match->GetCharacter(other);
    ASSERT_NE(thrower, nullptr);
    ASSERT_NE(thrower->m_room, nullptr);
    GameObject::vec3 const at = thrower->GetPosition();

    std::vector<std::uint8_t> thrown;
    vnf::ByteWriter(thrown)
        .u8(WorldSynchronizer::MSG_THROW_GRENADE)
        .i32(WorldSynchronizer::MetatypeToMapIndex(sample::kMatchGrenadeMetatype))
        .u8(static_cast<std::uint8_t>(other))
        .f32(at.X).f32(at.Y).f32(at.Z)
        .f32(600.0f).f32(1800.0f).f32(0.0f)
        .i32(300);
    ASSERT_TRUE(second.Send(thrown));
    GameObject* grenade = nullptr;
    ASSERT_TRUE(second.Pump([&] {
        for (GameObject* o = gameplay->GetWorld()->GetGameObjectManager()->Head(); o && !grenade; o = o->m_next)
            if (o->m_metatype == sample::kMatchGrenadeMetatype && !o->IsUnspawned() && o->GetThrower() == thrower)
                grenade = o;
        return grenade != nullptr;
    })) << "the host put no grenade in play";
    EXPECT_EQ(grenade->m_room, thrower->m_room) << "the grenade is not in the room it was thrown in";
    float highest = grenade->GetPosition().Y;
    ASSERT_TRUE(second.Pump([&] {
        highest = std::max(highest, grenade->GetPosition().Y);
        return grenade->IsUnspawned();
    })) << "the grenade never went off";
    EXPECT_LT(highest, at.Y + sample::kRoomHeight) << "the grenade flew through the ceiling";
}

// A timed match whose clock runs out while the host's player is busy (carrying the enemy flag,
// dead in his armory): the host ends it at 0:00, shows his results and tells the joined device,
// whose match state says it is over. Frames of a tenth of a second, the longest step the program
// takes, so the minute passes quickly.
class SampleTimedMatchEnd : public SampleFlagMatch {
protected:
    // Frames until done (or the match's whole time and a margin); the joined device's match
    // states are read as they come, the last one's phase kept.
    bool PlayOn(std::function<bool()> const& done)
    {
        int const frames = (sample::kMatchTimeLimit * 60000 + 30000) / 100;
        for (int i = 0; i < frames && !done(); ++i) {
            mGame->now += 100 - sampletest::SampleGame::kFrameMs;
            mSecond->Pump([n = 0]() mutable { return n++ >= 1; });
            ReadGuestStates();
        }
        return done();
    }
    void ReadGuestStates()
    {
        constexpr std::size_t kBlockAt = 1 + 4 + 4;
        for (std::vector<std::uint8_t> const& m : mSecond->Drain()) {
            if (m.size() < kBlockAt + WorldSynchronizer::kStateBlockSize || m[0] != WorldSynchronizer::MSG_SYNC_MATCH_STATE)
                continue;
            WorldSynchronizer::MatchStateBlock block;
            WorldSynchronizer::DecodeBlock(&m[kBlockAt], block);
            mGuestPhase = block.phase;
        }
    }
    // The results on both: the host's results screen, the joined device told the match is over.
    void ExpectResultsOnBoth(char const* while_)
    {
        auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
        ASSERT_NE(hud, nullptr);
        EXPECT_TRUE(PlayOn([&] {
            return hud->CurrentMatchScreen() == GameplayHud::MatchScreen::Stats &&
                   mGuestPhase == WorldSynchronizer::PHASE_COMPLETED;
        })) << "no results on both at 0:00 " << while_ << ": host's screen " << int(hud->CurrentMatchScreen())
            << ", the joined device's phase " << int(mGuestPhase);
        EXPECT_TRUE(mSync->IsMatchCompleted()) << while_;
    }
    // Into the enemy flag's zone: he takes it.
    bool TakeTheEnemyFlag(Character& player, int enemy)
    {
        GameObject::vec3 at = player.GetPosition();
        at.X = float(sample::kMatchFlagX[enemy]);
        at.Z = float(sample::kMatchFlagZ);
        player.SetPosition(at);
        player.InitRoom();
        return mSecond->Pump([&] { return mMatch->FlagState(enemy).kind == MatchFlagRecord::CARRIED; });
    }
    bool ScoreAtHome(Character& player, int team)
    {
        int const before = mSync->GetMatchStateBlock().teamScore[team];
        GameObject::vec3 at = player.GetPosition();
        at.X = float(sample::kMatchFlagX[team]);
        at.Z = float(sample::kMatchFlagZ);
        player.SetPosition(at);
        player.InitRoom();
        return mSecond->Pump([&] { return mSync->GetMatchStateBlock().teamScore[team] > before; });
    }
    // A timed flag match hosted with a second player: the host's slot, his team and his character.
    void HostAFlagMatch(int& local, int& team, Character*& player)
    {
        ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_CTF, .scoreLimit = 3, .timeLimit = sample::kMatchTimeLimit}));
        local = mSync->GetLocalPlayerId();
        team = mSync->GetMatchStateBlock().players[local].GetTeamSigned();
        ASSERT_TRUE(team == 0 || team == 1);
        player = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
        ASSERT_NE(player, nullptr);
    }
    std::uint8_t mGuestPhase = WorldSynchronizer::PHASE_LOBBY;
};

TEST_F(SampleTimedMatchEnd, TheClockRunningOutWhileTheHostCarriesTheEnemyFlagEndsTheMatchOnBoth)
{
    int local = -1, team = -1;
    Character* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAFlagMatch(local, team, player));
    // One capture ahead, then the enemy flag in hand again as the clock runs out.
    ASSERT_TRUE(TakeTheEnemyFlag(*player, 1 - team));
    ASSERT_TRUE(ScoreAtHome(*player, team));
    ASSERT_TRUE(TakeTheEnemyFlag(*player, 1 - team));
    ASSERT_TRUE(PlayOn([&] { return mSync->GetTimeRemaining() == 0 || mSync->IsMatchFinished(); })) << "the clock never ran out";
    EXPECT_EQ(mMatch->FlagState(1 - team).carrier, local) << "he lost the flag before 0:00";
    ExpectResultsOnBoth("while the host carries the enemy flag");
}

TEST_F(SampleTimedMatchEnd, TheClockRunningOutWhileTheHostLiesDeadInHisArmoryEndsTheMatchOnBoth)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 5, .timeLimit = sample::kMatchTimeLimit}));
    int const local = mSync->GetLocalPlayerId(), other = 1 - local;
    std::vector<std::uint8_t> spawned;
    vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(other));
    ASSERT_TRUE(mSecond->Send(spawned));
    int frames = 0;
    mSecond->Pump([&] { return ++frames > 6; });
    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    ASSERT_NE(hud, nullptr);
    // Past the warm-up, whose hits do not count, the joined player kills him: his side is
    // behind, he lies dead and his armory shows.
    ASSERT_TRUE(PlayOn([&] { return mSync->GetTimeRemaining() < sample::kMatchTimeLimit * 60000 - 500; }));
    mMatch->ApplyDamage(local, other, 10000.0f, 0);
    ASSERT_LE(mMatch->Health(local), 0.0f);
    ASSERT_TRUE(mSecond->Pump([&] { return hud->CurrentMatchScreen() == GameplayHud::MatchScreen::Armory; })) << "no armory";
    ASSERT_TRUE(PlayOn([&] { return mSync->GetTimeRemaining() == 0 || mSync->IsMatchFinished(); })) << "the clock never ran out";
    ExpectResultsOnBoth("while the host lies dead in his armory");
}

// With the score tied at 0:00 the match plays on in sudden death (no results, as the clock stands
// at 0:00) until the next point decides it: the host's capture then ends it on both.
TEST_F(SampleTimedMatchEnd, ATieAtTheClocksEndPlaysOnUntilTheNextPointThenEndsOnBoth)
{
    int local = -1, team = -1;
    Character* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAFlagMatch(local, team, player));
    ASSERT_TRUE(TakeTheEnemyFlag(*player, 1 - team));
    ASSERT_TRUE(PlayOn([&] { return mSync->GetTimeRemaining() == 0 || mSync->IsMatchFinished(); })) << "the clock never ran out";
    // Five seconds at 0:00: the message line tells of the sudden death.
    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    ASSERT_NE(hud, nullptr);
    bool told = false;
    int frames = 0;
    PlayOn([&] {
        std::unique_ptr<HudClip> clip = hud->GetClipSource() ? hud->GetClipSource()->FindClip("MultiMessages.line") : nullptr;
        auto const* line = dynamic_cast<HudClipVecta const*>(clip.get());
        told = told || (line && std::string(line->GetHandle().getText().c_str()).find(sample::kSuddenDeathText) != std::string::npos);
        return ++frames > 50;
    });
    EXPECT_TRUE(told) << "no sudden death on the message line";
    EXPECT_FALSE(mSync->IsMatchFinished()) << "a tie at 0:00 ended the match";
    EXPECT_TRUE(mSync->IsSuddenDeath());
    EXPECT_NE(int(mGuestPhase), int(WorldSynchronizer::PHASE_COMPLETED)) << "the joined device was told the tie ended it";
    ASSERT_TRUE(ScoreAtHome(*player, team));
    ExpectResultsOnBoth("after the sudden death's capture");
}

// The host's player takes the enemy flag: every match state he sends afterwards says the flag is
// carried, by him, so the joined device shows it on his back (and not back at its base).
TEST_F(SampleFlagMatch, AfterTheHostTakesTheEnemyFlagHisMatchStatesSayHeCarriesIt)
{
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_CTF, .scoreLimit = 3, .timeLimit = 0}));
    WorldSynchronizer* sync = mSync;
    WorldMatchWorld* match = mMatch;
    SecondDevice& second = *mSecond;
    int const local = sync->GetLocalPlayerId();
    int const team = sync->GetMatchStateBlock().players[local].GetTeamSigned();
    ASSERT_TRUE(team == 0 || team == 1);
    int const enemy = 1 - team;
    Character* player = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
    ASSERT_NE(player, nullptr);
    GameObject::vec3 at = player->GetPosition();
    at.X = float(sample::kMatchFlagX[enemy]);
    at.Z = float(sample::kMatchFlagZ);
    player->SetPosition(at);
    player->InitRoom();
    ASSERT_TRUE(second.Pump([&] { return match->FlagState(enemy).kind == MatchFlagRecord::CARRIED; }));
    second.Drain();

    // The message: id, match id, revision, the block, the mode, then the two flags' records.
    constexpr std::size_t kRecordsAt = 1 + 4 + 4 + WorldSynchronizer::kStateBlockSize + 1;
    std::vector<MatchFlagRecord> seen;
    auto const collect = [&] {
        for (std::vector<std::uint8_t> const& m : second.Drain()) {
            if (m.size() < kRecordsAt + 2 || m[0] != WorldSynchronizer::MSG_SYNC_MATCH_STATE)
                continue;
            MatchFlagRecord flags[2];
            std::size_t p = kRecordsAt;
            for (MatchFlagRecord& f : flags) {
                f.kind = m[p++];
                if (f.kind == MatchFlagRecord::CARRIED && p < m.size())
                    f.carrier = m[p++];
                else if (f.kind == MatchFlagRecord::FREE)
                    p += 6;
            }
            seen.push_back(flags[enemy]);
        }
    };
    for (int i = 0; i < 3; ++i) {
        sync->SendMatchState();
        int frames = 0;
        second.Pump([&] { return ++frames > 20; });
        collect();
    }
    ASSERT_FALSE(seen.empty()) << "no match state reached the joined device";
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(int(seen[i].kind), int(MatchFlagRecord::CARRIED)) << "match state " << i;
        EXPECT_EQ(int(seen[i].carrier), local) << "match state " << i;
    }
    EXPECT_EQ(match->FlagState(enemy).kind, MatchFlagRecord::CARRIED) << "the host lost the flag";
}


// The grenade button's throw at a player standing across the middle room, as near and as far as
// the sample's aim says, kills him at every frame length up to the program's longest step: its
// blast comes a frame or two after the fuse, and the grenade flies on meanwhile, at a tenth of a
// second a frame 190 units each. A fuse of 450 ms left the near one alive at 60 ms frames and longer.
class SampleGrenadeFrames : public SampleFlagMatch, public testing::WithParamInterface<std::tuple<int, double>> {};

TEST_P(SampleGrenadeFrames, TheGrenadeThrownAtAPlayerAcrossTheMiddleRoomKillsHim)
{
    int const frameMs = std::get<0>(GetParam());
    double const distance = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(HostWithASecondPlayer({.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 5, .timeLimit = 0}));
    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    int const local = mSync->GetLocalPlayerId(), other = 1 - local;
    Character* player = mMatch->GetCharacter(local);
    Character* enemy = mMatch->GetCharacter(other);
    ASSERT_TRUE(hud && player && enemy);
    std::vector<std::uint8_t> spawned;
    vnf::ByteWriter(spawned).u8(WorldSynchronizer::MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(other));
    ASSERT_TRUE(mSecond->Send(spawned));
    int frames = 0;
    mSecond->Pump([&] { return ++frames > 6 && player->IsStandingOnFloor() && enemy->IsStandingOnFloor(); });
    ASSERT_EQ(player->GetNumGrenades(0), 1) << "no grenade in the loadout";
    ASSERT_LT(enemy->GetHealthPoints(), float(sample::kGrenadeDamage));
    GameObject::vec3 const feet = player->GetPosition();
    GameObject::vec3 const ahead = player->GetDirection();
    GameObject::vec3 const there = feet + GameObject::vec3(ahead.X, 0.0f, ahead.Z) * float(distance / std::hypot(ahead.X, ahead.Z));

    mGame->frameMs = frameMs;
    hud->SetEvent(20);
    GameObject* grenade = nullptr;
    // The other stands there, facing him, until the grenade has gone off.
    ASSERT_TRUE(mSecond->Pump([&] {
        if (!enemy->IsDead()) {
            enemy->SetPosition({there.X, enemy->GetPosition().Y, there.Z});
            enemy->InitRoom();
        }
        if (GameObject* held = player->GetHeldGrenade())
            grenade = held;
        return grenade && grenade->IsUnspawned();
    })) << "the grenade never went off";
    EXPECT_TRUE(enemy->IsDead()) << "the player " << distance << " ahead lived, health " << enemy->GetHealthPoints();
    EXPECT_FALSE(player->IsDead()) << "the thrower died in his own blast";
}

INSTANTIATE_TEST_SUITE_P(FrameMs, SampleGrenadeFrames,
                         testing::Combine(testing::Values(16, 33, 60, 90, Application::kFrameStepLimit),
                                          testing::Values(sample::kGrenadeAimNearest, sample::kGrenadeAimFarthest)),
                         [](testing::TestParamInfo<std::tuple<int, double>> const& info) {
                             return std::to_string(std::get<0>(info.param)) + "ms_" + std::to_string(int(std::get<1>(info.param)));
                         });

} // namespace

// The armory's drum magazine in a match: with the player's preset holding it on his rifle, his
// first spawn takes the match level's pooled one onto the rifle, whose magazine grows by half (a
// reload fills it to that, as does his next life); without it the rifle keeps its own magazine and
// the part stays pooled.
class SampleAttachmentMatch : public SampleMatch, public testing::WithParamInterface<bool> {};

TEST_P(SampleAttachmentMatch, ThePresetsDrumMagazineIsFittedOnTheRifleAndEnlargesItsMagazine)
{
    ASSERT_EQ(AttachmentsMP::m_attachments[sample::kDrumMagazineAttachment], sample::kDrumMagazineMetatype);
    bool const fitted = GetParam();
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    MultiplayerArmory* preset = ChosenPreset();
    ASSERT_NE(preset, nullptr);
    preset->SetPrimaryAttachment(0, fitted ? sample::kDrumMagazineAttachment : -1);
    preset->SetPrimaryAttachment(1, -1);
    World* world = nullptr;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAndSpawnWithTheRifle(world, player, rifle));
    WeaponAttachment* part = rifle->GetAttachment(0);
    int const magazine = fitted ? sample::kRifleMagazine * sample::kDrumMagazinePercent / 100 : sample::kRifleMagazine;
    EXPECT_EQ(rifle->GetMaxAmmo(), magazine);
    if (fitted) {
        ASSERT_NE(part, nullptr) << "the rifle took no drum magazine";
        EXPECT_EQ(part->m_metatype, sample::kDrumMagazineMetatype);
        EXPECT_FALSE(part->IsUnspawned());
        EXPECT_EQ(world->GetAvailableObject(sample::kDrumMagazineMetatype), nullptr) << "the pooled one is still free";
    } else {
        EXPECT_EQ(part, nullptr);
        EXPECT_NE(world->GetAvailableObject(sample::kDrumMagazineMetatype), nullptr) << "the match level pools no drum magazine";
    }
    // Nothing but the magazine changes.
    EXPECT_FALSE(rifle->HasSilencer(false));
    EXPECT_FALSE(rifle->HasFlashHider(false));
    EXPECT_FALSE(rifle->HasInfra());
    // Emptied and reloaded, it holds its whole magazine.
    rifle->SetAmmo(0);
    rifle->StartReloadTimer();
    rifle->UpdateReloadTimer(60000);
    EXPECT_EQ(rifle->GetAmmo(), magazine);
    // The next life starts with the part fitted again and the magazine full.
    rifle->SetAmmo(0);
    player->Respawn();
    int frames = 0;
    mSecond->Pump([&] { return ++frames > 6; });
    EXPECT_EQ(rifle->GetMaxAmmo(), magazine);
    EXPECT_EQ(rifle->GetAmmo(), magazine);
    EXPECT_EQ(rifle->GetAttachment(0) != nullptr, fitted);
}

INSTANTIATE_TEST_SUITE_P(FittedOrNot, SampleAttachmentMatch, testing::Bool());

// Each attachment the rifle takes, in the preset's first slot: the match level's pooled one goes
// onto the player's rifle at his spawn, and it changes the one thing it is for, by its record's
// value; taken off, the rifle is its own again.
class SampleEachAttachmentMatch : public SampleMatch, public testing::WithParamInterface<sample::SampleAttachment> {};

TEST_P(SampleEachAttachmentMatch, ThePresetsAttachmentIsFittedOnTheRifleAndChangesWhatItIsFor)
{
    sample::SampleAttachment const a = GetParam();
    ASSERT_EQ(AttachmentsMP::m_attachments[a.attachment], a.metatype);
    ASSERT_TRUE(AttachmentsMP::IsAttachmentCompatibleWithWeapon(a.attachment, sample::kRifleWeaponId));
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    MultiplayerArmory* preset = ChosenPreset();
    ASSERT_NE(preset, nullptr);
    ASSERT_EQ(preset->GetPrimaryWeapon(), sample::kRifleWeaponId);
    preset->SetPrimaryAttachment(0, a.attachment);
    preset->SetPrimaryAttachment(1, -1);
    World* world = nullptr;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostAndSpawnWithTheRifle(world, player, rifle));
    WeaponAttachment* part = rifle->GetAttachment(0);
    ASSERT_NE(part, nullptr) << "the rifle took no attachment";
    EXPECT_EQ(part->m_metatype, a.metatype);
    EXPECT_EQ(world->GetAvailableObject(a.metatype), nullptr) << "the pooled one is still free";
    struct Look {
        int magazine, damage;
        bool silenced, flashHider;
        float fov, recoil, accuracy;
    };
    auto const look = [rifle] {
        return Look{rifle->GetMaxAmmo(),       rifle->GetMCDamage(),     rifle->HasSilencer(false), rifle->HasFlashHider(false),
                    rifle->GetIronsightFOV(), rifle->GetRecoilAtt(), rifle->GetAccuracyBonus()};
    };
    Look const fitted = look();
    rifle->RemoveAllAttachments();
    Look const own = look();
    EXPECT_EQ(world->GetAvailableObject(a.metatype), part) << "taken off, the part is not free again";
    Look expected = own;
    switch (a.attachment) {
    case 0: expected.damage = own.damage * sample::kLongBarrelDamagePercent / 100; break;
    case 1: expected.fov = sample::kRedDotFovPercent / 100.0f; break;
    case 2: expected.recoil = sample::kForegripRecoilPercent / 100.0f; break;
    case sample::kSuppressorAttachment: expected.silenced = true; break;
    case 4: expected.accuracy = sample::kLaserAccuracyPercent / 100.0f; break;
    case sample::kDrumMagazineAttachment: expected.magazine = own.magazine * sample::kDrumMagazinePercent / 100; break;
    case sample::kFlashHiderAttachment: expected.flashHider = true; break;
    case 7: expected.recoil = sample::kCompensatorRecoilPercent / 100.0f; break;
    case 8: expected.fov = sample::kHoloSightFovPercent / 100.0f; break;
    default: FAIL() << "no expectation for attachment " << a.attachment;
    }
    EXPECT_EQ(fitted.magazine, expected.magazine);
    EXPECT_EQ(fitted.damage, expected.damage);
    EXPECT_EQ(fitted.silenced, expected.silenced);
    EXPECT_EQ(fitted.flashHider, expected.flashHider);
    EXPECT_FLOAT_EQ(fitted.fov, expected.fov);
    EXPECT_FLOAT_EQ(fitted.recoil, expected.recoil);
    EXPECT_FLOAT_EQ(fitted.accuracy, expected.accuracy);
    // Each changes something.
    EXPECT_TRUE(fitted.magazine != own.magazine || fitted.damage != own.damage || fitted.silenced != own.silenced ||
                fitted.flashHider != own.flashHider || fitted.fov != own.fov || fitted.recoil != own.recoil ||
                fitted.accuracy != own.accuracy);
}

INSTANTIATE_TEST_SUITE_P(Attachment, SampleEachAttachmentMatch, testing::ValuesIn(sample::kSampleAttachments),
                         [](testing::TestParamInfo<sample::SampleAttachment> const& info) {
                             return std::to_string(info.param.attachment);
                         });
