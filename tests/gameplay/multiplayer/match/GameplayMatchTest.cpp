// The gameplay state's side of a match: the settings exchange while a level loads (over two
// transports on 127.0.0.1), and on a generated match level played on this device alone the
// synchronizer made with the level, the armory's countdown, a refused respawn's error box and the
// end of a match with its statistics screen.
#include "MatchLoopbackHarness.h"
#include "MatchTestSupport.h"

#include "../CommsTestSupport.h"
#include "../LoopbackLinks.h"
#include "App/AppMenuEnvironment.h"
#include "App/Application.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "vnf/app/Globals.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Weapons/Weapon.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Natives/GameNativeServices.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/Experience.h"
#include "Profiles/RanksMP.h"
#include "Sound/SoundManager.h"
#include "Multiplayer/Match/MatchAnnouncer.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchSettingsExchange.h"
#include "Multiplayer/Match/SpawnPointChooserMP.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Level/MusicEmitters.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "Hud/Controls/ProgressBar.h"
#include "Hud/Hud.h"
#include "Profiles/MultiplayerStatsManager.h"
#include "Profiles/PlayerStats.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/world/LevelFolder.h"
#include "support/GameplayStateHost.h"
#include "support/TempDir.h"
#include "vnwebtools/tracking/TrackingLog.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"
#include <vnf/base/ByteWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gd = vntools::gamedata;
using WS = WorldSynchronizer;
using MMS = MultiplayerMatchSettings;
using Screen = GameplayHud::MatchScreen;

namespace {

using matchtest::MapTable;

// Settings exchange -------------------------------------------------------------------------------

class SettingsExchange : public matchtest::MatchLoopbackBase<matchtest::FakeMatchWorld> {
protected:
    MapTable maps{{4428, 5001, 5002, 5003, 5004, 5005, 5006}};
    MatchSettingsExchange atHost, atClient;

    // Frames of both transports with an exchange round on each side.
    bool ExchangeUntil(std::function<bool()> const& done)
    {
        return RunUntil([&] {
            atHost.Update(&host.comms);
            atClient.Update(&client.comms);
            return done();
        });
    }
    // Every message waiting in the client's queue, in order.
    std::vector<std::vector<std::uint8_t>> ClientQueue()
    {
        std::vector<std::vector<std::uint8_t>> out;
        unsigned len = 0;
        unsigned char slot = 0;
        std::uint32_t const end = client.comms.QueueWriteIndex();
        while (client.comms.QueueReadIndex() != end)
            if (unsigned char* m = client.comms.GetCustomMessageInQueue(len, slot))
                out.emplace_back(m, m + len);
        return out;
    }
};

TEST_F(SettingsExchange, TheClientAsksOnceAndTakesTheHostsSettingsWithTheMapAsItsWorld)
{
    atHost.Settings().SetWorldId(5003);
    atHost.Settings().SetGameMode(MMS::GAME_MODE_CTF);
    atHost.Settings().SetScoreLimit(7);
    // The host has its settings at once; a device without a link has none.
    EXPECT_TRUE(atHost.Update(&host.comms));
    EXPECT_FALSE(MatchSettingsExchange().Update(nullptr));
    ASSERT_TRUE(ExchangeUntil([&] { return atClient.HasSettings(); }));
    EXPECT_EQ(atClient.Settings().GetWorldId(), 5003);
    EXPECT_EQ(atClient.Settings().GetGameMode(), MMS::GAME_MODE_CTF);
    EXPECT_EQ(atClient.Settings().GetScoreLimit(), 7);
    EXPECT_EQ(atClient.MatchId(), 0);
}

// A client the host has not yet given its id is not connected: it asks nothing (a request then
// would be lost, and it asks only once) and asks as soon as the id is there.
TEST_F(SettingsExchange, AClientAsksOnlyOnceTheHostHasGivenItsId)
{
    atHost.Settings().SetWorldId(5002);
    client.comms.m_connectionId = -1;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(atClient.Update(&client.comms));
        Frame();
    }
    EXPECT_EQ(host.comms.QueueWriteIndex(), host.comms.QueueReadIndex()) << "asked before it had its id";
    client.comms.m_connectionId = 1;
    ASSERT_TRUE(ExchangeUntil([&] { return atClient.HasSettings(); }));
    EXPECT_EQ(atClient.Settings().GetWorldId(), 5002);
}

TEST_F(SettingsExchange, MessagesForTheSynchronizerWaitAndTheRestIsDropped)
{
    // What the host sends before the client has its settings: a match state, a world state, a
    // respawn, a stop request, its weapon numbers (the answer to the client's player
    // information), then the settings.
    std::uint8_t const state[] = {WS::MSG_SYNC_MATCH_STATE, 1, 2, 3};
    std::uint8_t const world[] = {WS::MSG_SYNC_WORLD_STATE, 9, 9};
    std::uint8_t const respawn[] = {WS::MSG_RESPAWN, 4};
    std::uint8_t const stop[] = {WS::MSG_REQUEST_STOP_MATCH, 0, 0, 0, 0};
    std::uint8_t const weapon[] = {WS::MSG_WEAPON_SETTINGS, 3, 5, 1};
    for (auto const& [p, n] : {std::pair{state, sizeof state}, std::pair{world, sizeof world},
                               std::pair{respawn, sizeof respawn}, std::pair{stop, sizeof stop},
                               std::pair{weapon, sizeof weapon}})
        host.comms.PutCustomMessageInQueue(p, unsigned(n), 0, true);
    ASSERT_TRUE(RunUntil([&] { return client.comms.QueueWriteIndex() - client.comms.QueueReadIndex() >= 5; }));
    atClient.Update(&client.comms);
    EXPECT_FALSE(atClient.HasSettings());
    auto const kept = ClientQueue();
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0][0], WS::MSG_SYNC_MATCH_STATE);
    EXPECT_EQ(kept[0].size(), sizeof state);
    EXPECT_EQ(kept[1][0], WS::MSG_RESPAWN);
    EXPECT_EQ(kept[2][0], WS::MSG_REQUEST_STOP_MATCH);
    EXPECT_EQ(kept[3], std::vector<std::uint8_t>(std::begin(weapon), std::end(weapon)));

    // A host takes no weapon numbers from a client: they are dropped there.
    client.comms.PutCustomMessageInQueue(weapon, sizeof weapon, 0, true);
    ASSERT_TRUE(RunUntil([&] { return host.comms.QueueWriteIndex() != host.comms.QueueReadIndex(); }));
    atHost.Update(&host.comms);
    EXPECT_EQ(host.comms.QueueWriteIndex(), host.comms.QueueReadIndex());
}

TEST_F(SettingsExchange, SettingsCutShortOrNamingNoMapAreNotTakenAndAServerTakesNone)
{
    std::uint8_t shortOne[] = {WS::MSG_SYNC_SETTINGS, 0, 0, 0, 0, 2};
    std::uint8_t noMap[13] = {WS::MSG_SYNC_SETTINGS};
    noMap[5] = 9; // map index 9: none of the seven
    host.comms.PutCustomMessageInQueue(shortOne, sizeof shortOne, 0, true);
    host.comms.PutCustomMessageInQueue(noMap, sizeof noMap, 0, true);
    ASSERT_TRUE(RunUntil([&] { return client.comms.QueueWriteIndex() - client.comms.QueueReadIndex() >= 2; }));
    EXPECT_FALSE(atClient.Update(&client.comms));
    EXPECT_EQ(atClient.MalformedCount(), 2u);

    // A client's settings never change the host's.
    atHost.Settings().SetWorldId(4428);
    atHost.Update(&host.comms);
    std::uint8_t forged[13] = {WS::MSG_SYNC_SETTINGS};
    forged[5] = 3;
    client.comms.PutCustomMessageInQueue(forged, sizeof forged, 0, true);
    ASSERT_TRUE(RunUntil([&] { return host.comms.QueueWriteIndex() != host.comms.QueueReadIndex(); }));
    atHost.Update(&host.comms);
    EXPECT_EQ(atHost.Settings().GetWorldId(), 4428);
}

// The match on a generated level --------------------------------------------------------------------

gd::LevelOptions MatchLevel()
{
    gd::LevelOptions o;
    o.multiplayer = true;
    o.objectsPerFile = 22;
    o.pooledSlotModels = 2;
    return o;
}

class LevelMatch : public ::testing::Test {
protected:
    LevelMatch() { Character::RegisterObjectMaker(); }
    ~LevelMatch() override { GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadTheMatch());
        // Without a time limit the lobby lets play start at once; with one, the host starts it.
        if (HostStartsPlay())
            sync->StartMatchFromLobby();
        Frames(3);
        ASSERT_EQ(sync->GetMatchStateBlock().phase, WS::PHASE_RUNNING);
        ASSERT_TRUE(sync->IsStateReceived(0));
    }

    // Loads the generated level in full.
    void LoadTheLevel()
    {
        ASSERT_TRUE(folder.Written());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        for (int call = 0; call < 400 && !gameplay.LoadWorld(); ++call) {
        }
        ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
    }

    // Loads the match level (two points win, no time limit unless the fixture sets one) and
    // takes its HUD, synchronizer and local player.
    void LoadTheMatch()
    {
        MMS& s = gameplay.GetMatchSettings().Settings();
        s.SetGameMode(GameMode());
        s.SetScoreLimit(2);
        s.SetTimeLimit(TimeLimit());
        ASSERT_NO_FATAL_FAILURE(LoadTheLevel());
        ASSERT_NE(gameplay.GetWorldSynchronizer(), nullptr);
        gameplay.FocusGain();
        hud = gameplay.GetHud();
        sync = gameplay.GetWorldSynchronizer();
        player = Character::Cast(gameplay.GetWorld()->GetPlayer());
        ASSERT_NE(player, nullptr);
    }

    void Frames(int n, int dt = 100)
    {
        for (int i = 0; i < n; ++i)
            gameplay.Update(dt);
    }
    virtual int GameMode() const { return MMS::GAME_MODE_KOTH; }
    // In minutes.
    virtual int TimeLimit() const { return 0; }
    // The host starts play from the lobby (a lobby that waits for its players).
    virtual bool HostStartsPlay() const { return TimeLimit() > 0; }
    // The local player scores the hill's two points: the match is completed, and its end is
    // seen at the next frame.
    bool WinTheHill()
    {
        sync->IncKotHScore(0, 2);
        bool const completed = sync->IsMatchCompleted();
        Frames(1);
        return completed;
    }

    // Player 1 ("Viper", with his choices' bits) joins through the host's link (device 0 of
    // it); his character, or null when he has none.
    Character* JoinSecondPlayer(std::uint32_t bits)
    {
        std::vector<std::uint8_t> m;
        char name[16] = "Viper";
        vnf::ByteWriter(m).u8(WS::MSG_SYNC_PLAYER_INFO).u8(1).bytes(name, 16).u32(bits);
        sync->Dispatch(m.data(), unsigned(m.size()), 0);
        WorldMatchWorld& match = *gameplay.GetMatchWorld();
        if (!sync->IsSlotOccupied(1) || (!match.GetCharacter(1) && !match.SpawnCharacter(1, 1)))
            return nullptr;
        return match.GetCharacter(1);
    }

    gametest::LevelFolder folder{MatchLevel()};
    Gameplay gameplay{gametest::Machine(), gametest::Record()};
    GameplayHud* hud = nullptr;
    WS* sync = nullptr;
    Character* player = nullptr;
};

TEST_F(LevelMatch, TheLevelsMatchHasItsSynchronizerAndTheLocalPlayerInSlotZero)
{
    EXPECT_TRUE(gameplay.HasWorldSynchronizer());
    EXPECT_FALSE(sync->IsClient());
    ASSERT_NE(gameplay.GetMatchWorld(), nullptr);
    EXPECT_EQ(gameplay.GetMatchWorld()->GetCharacter(0), player);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::None);
    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_FALSE(gameplay.HasWorldSynchronizer());
}

// With the game's settings the match's statistics are made beside the synchronizer, for the
// local player, and go with it; a link handed to the running match reaches the synchronizer.
class LevelMatchWithSettings : public LevelMatch {
protected:
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
};

TEST_F(LevelMatchWithSettings, TheStatisticsAreMadeWithTheSynchronizerAndTheLinkReachesIt)
{
    MatchStatistics* stats = gameplay.GetMatchStatistics();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->Host().LocalPlayer(), player);
    EXPECT_EQ(stats->Host().Now(), sync->GetTimeMs()) << "the match's clock";
    sync->ScoreUploadFailure();
    EXPECT_EQ(sync->GetScoreUploadFailures(), 1);

    commstest::RecordingComms link;
    gameplay.SetMatchLink(&link);
    EXPECT_EQ(gameplay.GetMatchLink(), &link);
    EXPECT_TRUE(sync->IsClient()) << "the synchronizer speaks through the new link";
    gameplay.SetMatchLink(nullptr);
    EXPECT_FALSE(sync->IsClient()) << "and goes on alone when it ended";

    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_EQ(gameplay.GetMatchStatistics(), nullptr);
}

// What the statistics earn reaches the HUD's messages, the local player's score line and the
// saved settings: experience with its text, a rank-up with the new rank's title, a game event
// about the player, and a first blood's sound event.
TEST_F(LevelMatchWithSettings, TheStatisticsNewsReachTheHudTheScoreLineAndTheSave)
{
    struct Events : SoundManager {
        std::vector<int> events;
        bool PlayCustomEvent(int id, vector3d const*, bool) override
        {
            events.push_back(id);
            return true;
        }
    } sounds;
    SoundManager* const before = SoundManager::s_instance;
    SoundManager::s_instance = &sounds;
    MatchStatistics* stats = gameplay.GetMatchStatistics();
    ASSERT_NE(stats, nullptr);
    PlayerProfileBase* profile = settings.GetPlayerProfile();
    ASSERT_NE(profile, nullptr);
    int action = -1;
    for (int a = 0; a < Experience::kActionCount && action < 0; ++a)
        if (Experience::Award const award = Experience::GetExperienceForAction(a); award.textId != -1 && award.xp > 0)
            action = a;
    ASSERT_GE(action, 0);
    Experience::Award const award = Experience::GetExperienceForAction(action);
    int const xpBefore = profile->GetXp();
    stats->Stats().EarnXP(player, action);
    EXPECT_EQ(profile->GetXp(), xpBefore + award.xp);
    ASSERT_FALSE(hud->m_rewardMessages.empty());
    EXPECT_EQ(hud->m_rewardMessages.front(),
              "xp " + std::to_string(award.textId) + " " + std::to_string(award.xp) + " " + std::to_string(action));
    EXPECT_EQ(sync->GetMatchStateBlock().players[0].GetMatchXpSigned(), award.xp) << "the player's match experience";

    // Enough experience for the next rank: its title is announced and the settings are saved.
    int const rank = RanksMP::GetRankForXp(profile->GetXp());
    ASSERT_LT(rank, 90);
    profile->AddXp(RanksMP::xpForRank[rank] - profile->GetXp());
    std::string const saved = saves.Path() + "/SaveGame.bin";
    std::remove(saved.c_str());
    hud->m_rewardMessages.clear();
    stats->Stats().EarnXP(player, action);
    int const newRank = RanksMP::GetRankForXp(profile->GetXp());
    ASSERT_GT(newRank, rank);
    std::vector<std::string> const& news = hud->m_rewardMessages;
    ASSERT_GE(news.size(), 2u);
    EXPECT_EQ(news[1], "rank " + std::to_string(RanksMP::GetUnlockedItemsForRank(newRank)->nameTextId) + " " +
                           std::to_string(newRank));
    EXPECT_EQ(sync->GetPlayerInfo(0)->GetRank(), newRank) << "the match knows the new rank";
    EXPECT_TRUE(std::ifstream(saved).good()) << "the rank-up saved the settings";
    // The menus' list of what the match unlocked reads the running match's statistics.
    NativeMatchUnlocks unlocks;
    GameNativeServices natives;
    ASSERT_TRUE(natives.GetMatchUnlocks(unlocks));
    RanksMP::Rank const from = *RanksMP::GetUnlockedItemsForRank(rank);
    RanksMP::Rank const to = *RanksMP::GetUnlockedItemsForRank(newRank);
    EXPECT_EQ(unlocks.weapons, from.weapons ^ to.weapons);
    EXPECT_EQ(unlocks.skills, from.skills ^ to.skills);

    stats->Host().GameEventMessage(player, 131241);
    EXPECT_EQ(hud->m_playerMessages.back(), 131241);
    stats->Host().PlaySound(5954);
    EXPECT_EQ(sounds.events, std::vector<int>{5954});
    EXPECT_FALSE(stats->Host().IsOnline()) << "a match without an online link";
    SoundManager::s_instance = before;
    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_FALSE(natives.GetMatchUnlocks(unlocks)) << "no match, no unlocks";
}

// A kill between players reaches the statistics through the world (a first blood and the kill
// itself earn the killer their experience, shown on the HUD and on his score line); a won
// match's reward is paid at its end.
TEST_F(LevelMatchWithSettings, AKillAndAWonMatchEarnTheirExperience)
{
    WorldMatchWorld& match = *gameplay.GetMatchWorld();
    ASSERT_TRUE(match.SpawnCharacter(1, 1));
    Character* other = match.GetCharacter(1);
    ASSERT_NE(other, nullptr);
    // A killer without a weapon records nothing: both carry one.
    Weapon rifle(GameObject::kTypeWeapon, player, gameplay.GetWorld());
    Weapon otherRifle(GameObject::kTypeWeapon, other, gameplay.GetWorld());
    for (auto [c, w] : {std::pair{player, &rifle}, {other, &otherRifle}}) {
        c->SetWeapons({w});
        c->SetCurrentWeaponIndex(0);
    }
    PlayerProfileBase* profile = settings.GetPlayerProfile();
    ASSERT_NE(profile, nullptr);
    auto xpMessage = [](int action) {
        Experience::Award const a = Experience::GetExperienceForAction(action);
        return "xp " + std::to_string(a.textId) + " " + std::to_string(a.xp) + " " + std::to_string(action);
    };
    int const firstBlood = Experience::GetExperienceForAction(8).xp;
    int const kill = Experience::GetExperienceForAction(0).xp;
    player->IncKills(other, false, false, 0);
    EXPECT_EQ(hud->m_rewardMessages, (std::vector<std::string>{xpMessage(8), xpMessage(0)}));
    EXPECT_EQ(profile->GetTotalKills(), 1);
    EXPECT_EQ(sync->GetMatchStateBlock().players[0].GetMatchXpSigned(), firstBlood + kill);
    // Another player's kill of this device's player earns this device nothing and counts the
    // death.
    hud->m_rewardMessages.clear();
    other->IncKills(player, false, false, 0);
    EXPECT_TRUE(hud->m_rewardMessages.empty());
    EXPECT_EQ(profile->GetDeaths(), 1);

    hud->m_rewardMessages.clear();
    ASSERT_TRUE(WinTheHill());
    ASSERT_FALSE(hud->m_rewardMessages.empty());
    EXPECT_EQ(hud->m_rewardMessages.front(), xpMessage(10)) << "the winner's reward";
    // The completed match is in the profile's history, in the slot its first spawn chose, and
    // that slot's part is valid and saved.
    int const slot = profile->GetCurrentMatchIndex();
    ASSERT_GE(slot, 0);
    EXPECT_EQ(profile->GetMatchHistory().GetMatchMode(slot), MMS::GAME_MODE_KOTH);
    int const parts[] = {PlayerProfileBase::kKeyHdt1, PlayerProfileBase::kKeyHdt2, PlayerProfileBase::kKeyHdt3,
                         PlayerProfileBase::kKeyHdt4, PlayerProfileBase::kKeyHdt5};
    EXPECT_TRUE(profile->IsProfilePartValid(parts[slot]));
    EXPECT_TRUE(std::ifstream(saves.Path() + "/SaveGame.bin").good());
    player->SetWeapons({});
    other->SetWeapons({});
}

// The armory opens with the selected preset's weapons held to the player's rank: a weapon the
// rank has not unlocked, or none, is offered as the first of its kind unlocked at rank 1; the
// preset itself is kept; the side is the local player's.
TEST_F(LevelMatchWithSettings, TheArmoryOffersThePresetsWeaponsTheRankAllows)
{
    PlayerProfileBase* profile = settings.GetPlayerProfile();
    ASSERT_NE(profile, nullptr);
    RanksMP::InitSortedWeapon();
    ASSERT_FALSE(RanksMP::s_sortedPrimaryWeapons.empty());
    RanksMP::UnlockRank const late = RanksMP::s_sortedPrimaryWeapons.back();
    ASSERT_GT(late.rank, 1) << "a weapon the first rank does not have";
    int firstPrimary = -1;
    int firstSecondary = -1;
    std::uint32_t const atRankOne = RanksMP::GetUnlockedItemsForRank(1)->weapons;
    for (int w = 31; w >= 0; --w)
        if (atRankOne >> w & 1u) {
            if (w < 16 && RanksMP::IsPrimaryWeapon(w))
                firstPrimary = w;
            if (RanksMP::IsSecondaryWeapon(w))
                firstSecondary = w;
        }
    ASSERT_GE(firstPrimary, 0);
    ASSERT_GE(firstSecondary, 0);
    MultiplayerArmory& preset = *profile->GetMultiplayerGameSettings().GetArmoryPreset(-1);
    preset.SetPrimaryWeapon(late.item);
    preset.SetSecondaryWeapon(-1);
    struct Case {
        int xp;
        int primary;
    };
    Case const cases[] = {{0, firstPrimary}, {RanksMP::xpForRank[late.rank - 1], late.item}};
    for (Case const& c : cases) {
        profile->AddXp(c.xp - profile->GetXp());
        ASSERT_EQ(profile->GetXp(), c.xp);
        hud->ShowMatchScreen(Screen::None);
        gameplay.ShowArmoryMP();
        EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Armory);
        EXPECT_EQ(hud->m_armoryPrimary, c.primary) << "xp " << c.xp;
        EXPECT_EQ(hud->m_armorySecondary, firstSecondary) << "none chosen: the first of rank 1";
        EXPECT_EQ(hud->m_armorySkill, 0);
        EXPECT_EQ(hud->m_armoryTerrorist, sync->GetLocalTeam() == 1);
        EXPECT_EQ(preset.GetPrimaryWeapon(), late.item) << "the preset is kept";
        EXPECT_EQ(preset.GetSecondaryWeapon(), -1);
    }
}

// The in-game menus reach the running match through the game's environment: whether there is
// one and this device serves it, the local player's match figures, the armory; nothing after.
TEST_F(LevelMatch, TheMenusReachTheRunningMatchThroughTheGamesEnvironment)
{
    AppMenuEnvironment env;
    EXPECT_TRUE(env.HasMatch());
    EXPECT_FALSE(env.IsMatchServer()) << "no link: nobody to serve";
    commstest::RecordingComms link;
    link.m_host = true;
    gameplay.SetMatchLink(&link);
    EXPECT_TRUE(env.IsMatchServer()) << "the host of its link";
    gameplay.SetMatchLink(nullptr);
    sync->CountKill(0, 1, false);
    int xp = -1, kills = -1, deaths = -1;
    ASSERT_TRUE(env.GetMatchStats(xp, kills, deaths));
    WS::MatchState const& mine = sync->GetMatchStateBlock().players[0];
    EXPECT_EQ(kills, mine.GetKills());
    EXPECT_EQ(deaths, mine.GetDeaths());
    EXPECT_EQ(xp, mine.GetMatchXp());
    hud->ShowMatchScreen(Screen::None);
    env.ShowArmory();
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Armory);
    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_FALSE(env.HasMatch());
    EXPECT_FALSE(env.IsMatchServer());
    EXPECT_FALSE(env.GetMatchStats(xp, kills, deaths));
    env.ShowArmory();
    env.SendDisconnect();
    env.StartNextMatch();
}

// Who hosts the match as the menus see it: all of a match without a link, the link's device 0
// on the local network, nobody once the match is gone.
TEST_F(LevelMatch, TheMenusMatchHostIsTheWholeMatchWithoutALinkElseTheLinksDeviceZero)
{
    AppMenuEnvironment env;
    EXPECT_TRUE(env.IsMatchHost()) << "no link";
    struct Case {
        bool host;
        int connectionId;
        bool matchHost;
    };
    Case const cases[] = {{true, -1, true}, {false, 1, false}, {false, 3, false}};
    for (Case const& c : cases) {
        commstest::RecordingComms link;
        link.m_host = c.host;
        link.m_connectionId = c.connectionId;
        gameplay.SetMatchLink(&link);
        EXPECT_EQ(env.IsMatchHost(), c.matchHost) << "host " << c.host << " id " << c.connectionId;
        EXPECT_FALSE(env.IsOnlineMatchHost()) << "a local match sends nothing to the lobby";
        gameplay.SetMatchLink(nullptr);
    }
    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_FALSE(env.IsMatchHost());
}

// The in-game menu's match steps: the next match (here hosted by this device alone), the stop
// (a client asks no one: only a match host that is not the server would), the player's own end,
// the lobby wait before the first spawn and the score upload.
TEST_F(LevelMatch, TheMenusStepsOfTheRunningMatch)
{
    AppMenuEnvironment env;
    int uploads = 0;
    WS::s_uploadOnlineScore = [&](bool ended, bool statistics, bool) {
        EXPECT_FALSE(ended);
        EXPECT_FALSE(statistics);
        ++uploads;
    };
    env.SendOnlineScore();
    WS::s_uploadOnlineScore = nullptr;
    EXPECT_EQ(uploads, 1);

    // The generated level's player record is not vulnerable; a match player is.
    player->SetCharacterFlag(Character::CF_VULNERABLE, true);
    ASSERT_GT(player->GetHealthPoints(), 0.0f);
    env.CommitSuicide();
    EXPECT_LE(player->GetHealthPoints(), 0.0f);

    EXPECT_TRUE(env.HasLocalPlayerSpawned());
    player->FirstSpawnMP();
    EXPECT_FALSE(env.HasLocalPlayerSpawned()) << "waiting unseen for the first spawn";
    gameplay.GetMatchWorld()->PlaceCharacter(0, gameplay.GetMatchWorld()->SpawnPoint(0), 0.0f);
    EXPECT_TRUE(env.HasLocalPlayerSpawned()) << "placed on a spawn point";

    // A client stops its own match; one that is the match host (device 0 of its link, as a
    // lobby's master may be) also asks the server, once per press.
    struct Case {
        int connectionId;
        bool asksServer;
    };
    for (Case const c : {Case{2, false}, Case{0, true}}) {
        commstest::RecordingComms link;
        link.m_connectionId = c.connectionId;
        link.Join(0);
        gameplay.SetMatchLink(&link);
        gameplay.StopTestingMultiplayerMatchFinish();
        env.StopMatch();
        EXPECT_EQ(sync->GetMatchStateBlock().phase, WS::PHASE_STOPPED);
        EXPECT_TRUE(gameplay.ShouldRefreshMultiplayerInGameStats()) << "the end of the match is looked for";
        int asked = 0;
        for (commstest::Sent const& m : link.sent)
            if (m.bytes.size() > Comms::kHeaderSize + 3 && m.bytes[Comms::kHeaderSize + 3] == WS::MSG_REQUEST_STOP_MATCH) {
                EXPECT_EQ(m.slot, 0u);
                ++asked;
            }
        EXPECT_EQ(asked, c.asksServer ? 1 : 0) << "connection id " << c.connectionId;
        gameplay.SetMatchLink(nullptr);
    }

    int const id = sync->GetMatchId();
    env.RequestNextMatch();
    EXPECT_EQ(sync->GetMatchId(), id + 1) << "no link: this device starts the next match";
    EXPECT_TRUE(sync->IsInMatchLobby());

    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_TRUE(env.HasLocalPlayerSpawned()) << "no match: nothing waits";
    env.StopMatch();
    env.RequestNextMatch();
    env.SendOnlineScore();
    env.SendLobbyGameParameter("1|1|100|10|5|0|1|0|1|12|0|1");
}

// A running application with no link: the match level's load opens one as the local host (on
// loopback here) and hands it to the in-game state, whose synchronizer serves through it.
class LinkApplication : public Application {
public:
    GameState* GetCurrentState() override { return nullptr; }
};

// The framework's globals and the application come before the level's folder and go after it.
struct ApplicationFirst {
    commstest::LoopbackLinks loopback;
    std::unique_ptr<LinkApplication> app;
    ApplicationFirst()
    {
        vnf::init();
        app = std::make_unique<LinkApplication>();
    }
    ~ApplicationFirst()
    {
        app.reset();
        vnf::DestroyGlobals();
    }
};

class LevelMatchInApplication : private ApplicationFirst, public LevelMatch {
protected:
    // Only the load: a host with a link waits in the lobby for players.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadTheLevel());
        sync = gameplay.GetWorldSynchronizer();
        ASSERT_NE(sync, nullptr);
    }
    LinkApplication& App() { return *app; }
};

TEST_F(LevelMatchInApplication, AMatchLevelLoadedWithoutALinkIsHostedThroughTheApplicationsNewLink)
{
    CWlanIPhone* link = App().GetComms();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->m_host);
    EXPECT_EQ(gameplay.GetMatchLink(), link);
    EXPECT_TRUE(sync->IsServer());
    EXPECT_EQ(gameplay.GetMatchSettings().Settings().GetWorldId(), folder.DescriptorId());
    App().EndNetCommunication();
    EXPECT_EQ(gameplay.GetMatchLink(), nullptr);
    EXPECT_FALSE(sync->IsServer()) << "the match goes on without the ended link";
}

// Online the match host is the lobby's master, whatever the link says; its saved settings go
// to the lobby client and the online sub-state becomes the lobby's.
TEST_F(LevelMatchInApplication, OnlineTheMatchHostIsTheLobbysMasterWhoseSettingsGoToTheLobby)
{
    vntest::TempDir profiles;
    QuorixManager::s_profileFolder = profiles.Path();
    {
        QuorixManager online;
        AppMenuEnvironment env;
        CWlanIPhone& link = *App().GetComms();
        ASSERT_TRUE(link.m_host);
        EXPECT_TRUE(env.IsMatchHost()) << "the local network: the link's device 0";
        link.m_connectionMode = Application::kConnectionOnline;
        ASSERT_TRUE(App().IsOnline());
        EXPECT_FALSE(env.IsMatchHost()) << "no lobby client";
        // Nothing listens there: the client stays outside the lobby.
        online.ConnectToLobby("127.0.0.1:1");
        online::VNQuorixMPLobby& lobby = *online.LobbyClient();
        EXPECT_FALSE(env.IsMatchHost()) << "not the lobby's master";
        EXPECT_FALSE(env.IsOnlineMatchHost());
        lobby.m_master = true;
        EXPECT_TRUE(env.IsMatchHost());
        EXPECT_TRUE(env.IsOnlineMatchHost());
        lobby.m_resultCode = 0;
        env.SendLobbyGameParameter("1|1|100|10|5|0|1|0|1|12|0|1");
        EXPECT_EQ(online.m_onlineSubState, 8);
        EXPECT_EQ(lobby.m_resultCode, 50) << "handed to the lobby client, which is not logged in";
        link.m_connectionMode = Application::kConnectionLocal;
    }
    QuorixManager::s_profileFolder.clear();
}

TEST_F(LevelMatch, APlayerGoesToASpawnPointOfTheMatchAndAScriptTargetsOne)
{
    WorldMatchWorld const& match = *gameplay.GetMatchWorld();
    ASSERT_GT(match.SpawnPointCount(), 0);
    auto const onASpawnPoint = [&](GameObject::vec3 const& p) {
        for (int i = 0; i < match.SpawnPointCount(); ++i)
            if (match.SpawnPoint(i).x == p.X && match.SpawnPoint(i).z == p.Z)
                return true;
        return false;
    };
    player->SetPosition({-9999.0f, 0.0f, -9999.0f});
    ASSERT_TRUE(player->GoToSpawnPoint(false));
    EXPECT_TRUE(onASpawnPoint(player->GetPosition()));
    EXPECT_EQ(player->ProcessScriptInstruction(186, 0), 0);
    ASSERT_NE(player->GetTarget(), nullptr);
    EXPECT_TRUE(onASpawnPoint(player->GetTarget()->GetPosition()));
}

TEST_F(LevelMatch, TheArmoryCountsThirtySecondsFromTheDeathInFramesOfAThirtiethOfASecond)
{
    player->SetHealthPoints(0.0f);
    Frames(1);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Armory);
    EXPECT_EQ(hud->m_armorySeconds, 30);
    EXPECT_EQ(gameplay.TimeLeftBeforeSpawn(), 900);
    Frames(150); // 15 s
    EXPECT_EQ(hud->m_armoryFrame, 450);
    EXPECT_EQ(hud->m_armorySeconds, 15);
    Frames(200);
    EXPECT_EQ(hud->m_armoryFrame, 900);
    EXPECT_EQ(hud->m_armorySeconds, 0);
    EXPECT_EQ(gameplay.TimeLeftBeforeSpawn(), 0);
    // A countdown to nothing ends no match.
    EXPECT_FALSE(gameplay.m_errorBoxShown);
}

TEST_F(LevelMatch, ARefusedRespawnShowsZeroAtOnceAndEndsTheMatchForThisDeviceAfterThirtySeconds)
{
    player->SetHealthPoints(0.0f);
    Frames(1);
    gameplay.m_respawnRefused = true;
    Frames(1);
    EXPECT_EQ(hud->m_armorySeconds, 0);
    EXPECT_FALSE(gameplay.m_errorBoxShown);
    Frames(300);
    EXPECT_TRUE(gameplay.m_errorBoxShown);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::ErrorBox);
    EXPECT_EQ(hud->m_errorCode, -2);
    EXPECT_EQ(hud->m_errorText, MatchAnnouncer::ErrorText(-2));
    // The error box is shown once; the armory never comes over it.
    gameplay.ShowArmoryMP();
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::ErrorBox);
}

TEST_F(LevelMatch, ACompletedMatchShowsItsStatisticsFiveSecondsAfterItsEnd)
{
    ASSERT_TRUE(WinTheHill());
    EXPECT_EQ(gameplay.m_endOfMatchTimer, 1);
    EXPECT_EQ(gameplay.m_endOfMatchRecords, 1);
    EXPECT_TRUE(gameplay.IsWaitingToShowEndOfMatchStats());
    Frames(49, 100); // 4.9 s
    EXPECT_NE(hud->CurrentMatchScreen(), Screen::Stats);
    Frames(1, 100);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Stats);
    EXPECT_EQ(gameplay.m_endOfMatchTimer, -1);
    EXPECT_TRUE(hud->m_warmUpControls);
    // Once: the end is recorded a single time.
    Frames(10);
    EXPECT_EQ(gameplay.m_endOfMatchRecords, 1);
}

TEST_F(LevelMatch, AStoppedMatchRecordsNothingAndShowsItsStatisticsAtTheNextFrame)
{
    sync->RequestStopMatch();
    Frames(1);
    EXPECT_EQ(gameplay.m_endOfMatchTimer, 5000);
    EXPECT_EQ(gameplay.m_endOfMatchRecords, 0);
    Frames(1);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Stats);
}

} // namespace

TEST_F(LevelMatch, TheLocalPlayerThrowsAndFiresAndAnotherDevicesPlayerOnlyOnHisDevice)
{
    CharacterContext& context = player->Context();
    GameObject::vec3 const at{0.0f, 100.0f, 0.0f}, velocity{0.0f, 0.0f, 300.0f};
    EXPECT_TRUE(context.RequestThrowGrenade(215, player, at, velocity, -1));
    EXPECT_TRUE(context.RequestThrowRocket(1545, player, at, velocity));
    WorldMatchWorld& match = *gameplay.GetMatchWorld();
    ASSERT_TRUE(match.SpawnCharacter(1, 1));
    Character* other = match.GetCharacter(1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(match.NetworkIdOf(other), 1);
    EXPECT_FALSE(context.RequestThrowGrenade(215, other, at, velocity, -1));
    EXPECT_FALSE(context.RequestThrowRocket(1545, other, at, velocity));
}

TEST_F(LevelMatch, ARestoredStreakReachesTheHudAndAKickEndsTheMatchWithTheKickedError)
{
    sync->SendRestoreKillStreak(0, 3, 2);
    EXPECT_EQ(hud->m_killStreakText, 335);
    EXPECT_EQ(hud->m_restoredKillChain, 3);
    std::uint8_t const kick[] = {WS::MSG_KICK_OUT_PLAYER, 0};
    sync->Dispatch(kick, sizeof kick, 0);
    EXPECT_FALSE(gameplay.m_errorBoxShown);
    Frames(1);
    EXPECT_TRUE(gameplay.m_errorBoxShown);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::ErrorBox);
    EXPECT_EQ(hud->m_errorCode, -989);
}

TEST_F(LevelMatch, TheGamesKillStreakRulesGrantAScanToALivingPlayerAndGiveItBackTooSoon)
{
    // Too soon after the spawn: the warning and the kind come back on the HUD.
    player->m_spawnTime = gameplay.GetWorld()->GetTime() - 1000;
    player->SetSatelliteTimer(0);
    EXPECT_EQ(sync->RequestGameplayMessage(0, 20, -1, true), 0);
    EXPECT_EQ(hud->m_killStreakText, 336);
    EXPECT_EQ(player->GetSatelliteTimer(), 0);
    // Alive for two seconds: granted and announced.
    std::size_t const messages = hud->m_playerMessages.size();
    player->m_spawnTime = gameplay.GetWorld()->GetTime() - 2000;
    EXPECT_EQ(sync->RequestGameplayMessage(0, 20, -1, true), 1);
    EXPECT_GT(player->GetSatelliteTimer(), 0);
    ASSERT_GT(hud->m_playerMessages.size(), messages);
    EXPECT_EQ(hud->m_playerMessages.back(), 131867);
    // Other events reach the other rules: picking up a bomb is refused outside the bomb mode.
    EXPECT_FALSE(gameplay.GetMatchWorld()->GameplayEvent(36, 0, -1));
}

TEST_F(LevelMatch, ThePlayerKilledByAnotherPlayerSeesThatPlayersKillSignature)
{
    // Player 1 joins through device 0 with his choices: text 5, picture 9, background 3,
    // sound 2, rank 12.
    commstest::RecordingComms comms;
    comms.m_host = true;
    comms.Join(0);
    sync->SetComms(&comms);
    Character* killer = JoinSecondPlayer(5u | 9u << 6 | 3u << 12 | 2u << 17 | 12u << 21);
    ASSERT_NE(killer, nullptr);

    player->OnDeath(killer, 100.0f, Character::DAMAGE_BULLET, false);
    EXPECT_EQ(hud->m_killSignature, (std::vector<int>{5, 3, 2, 9}));
    EXPECT_TRUE(hud->m_killSignatureVisible);

    // A death by no player hides it.
    hud->m_killSignature.clear();
    player->SetHealthPoints(100.0f);
    player->OnDeath(nullptr, 100.0f, Character::DAMAGE_BULLET, false);
    EXPECT_TRUE(hud->m_killSignature.empty());
    EXPECT_FALSE(hud->m_killSignatureVisible);
    sync->SetComms(nullptr);
}

// A respawn in the real game's match: the player's deployed perks are taken back (another
// player's stay), and he comes back as his team's VIP when the match made him one.
class LevelVipMatch : public LevelMatch {
protected:
    int GameMode() const override { return MMS::GAME_MODE_VIP; }
};

TEST_F(LevelVipMatch, ARespawnTakesBackThePlayersPerksAndMakesHimTheVip)
{
    World& world = *gameplay.GetWorld();
    commstest::RecordingComms comms;
    comms.m_host = true;
    comms.Join(0);
    sync->SetComms(&comms);
    Character* other = JoinSecondPlayer(5u << 21);
    ASSERT_NE(other, nullptr);
    GameObject* perks[2] = {};
    for (int i = 0; i < 2; ++i) {
        perks[i] = new GameObject(0, nullptr, &world);
        perks[i]->m_metatype = 95;
        perks[i]->Rename(i == 0 ? "claymore_mine" : "claymore_his");
        world.GetGameObjectManager()->Add(perks[i], false);
        perks[i]->m_owner = i == 0 ? static_cast<GameObject*>(player) : other;
    }
    gameplay.GetMatchWorld()->CacheObjects();
    ASSERT_EQ(gameplay.GetMatchWorld()->ModeObjectCount(MatchObjectKind::Perk), 2);
    ASSERT_FALSE(perks[0]->IsUnspawned());
    // The host made its lone player his team's VIP.
    ASSERT_TRUE(sync->IsVIP(0));
    player->SetVip(false);
    ASSERT_EQ(sync->RequestRespawn(0), 1);
    EXPECT_TRUE(player->IsVip());
    EXPECT_TRUE(perks[0]->IsUnspawned());
    EXPECT_FALSE(perks[1]->IsUnspawned());
    sync->SetComms(nullptr);
}

// The game's characters name each other on the wire by the match's network ids: a player's
// last attacker travels in his state, a received id above the slots in use names nobody.
TEST_F(LevelMatch, TheCharactersNameEachOtherByTheMatchsNetworkIds)
{
    commstest::RecordingComms comms;
    comms.m_host = true;
    comms.Join(0);
    sync->SetComms(&comms);
    Character* other = JoinSecondPlayer(5u << 21);
    ASSERT_NE(other, nullptr);
    CharacterContext& context = player->Context();
    EXPECT_EQ(context.NetworkIdOf(player), 0);
    EXPECT_EQ(context.NetworkIdOf(other), 1);
    EXPECT_EQ(context.NetworkIdOf(nullptr), -1);
    EXPECT_EQ(context.NetworkGameObject(1), other);
    EXPECT_EQ(context.EncodeGameObjectPointer(other), 1);
    EXPECT_EQ(context.DecodeGameObjectPointer(1), other);
    ASSERT_EQ(sync->GetSlotHighWater(), 2);
    EXPECT_EQ(context.DecodeGameObjectPointer(5), nullptr);
    EXPECT_EQ(context.DecodeGameObjectPointer(-1), nullptr);
    // Player 1, in play once the lobby his arrival opened has let play start again (hits in the
    // lobby and a dead shooter's bullets do not count), hit the local player: the state names
    // him as the attacker.
    Frames(3);
    ASSERT_EQ(sync->GetMatchStateBlock().phase, WS::PHASE_RUNNING);
    if (other->IsUnspawned())
        other->Respawn();
    ASSERT_GT(gameplay.GetMatchWorld()->Health(1), 0.0f);
    player->DamageHealth(other, 10.0f, Character::DAMAGE_BULLET);
    Character::SyncStateGameObject state = {};
    player->SyncStateToMP(state);
    EXPECT_EQ(state[5] >> 2 & 15, 1);
    sync->SetComms(nullptr);
}

// The hill's crown in the real game: the world's event takes it for the player, announced; his
// death drops it where he fell, announced, and the hill's timer runs out at once.
TEST_F(LevelMatch, TheCrownIsTakenThroughTheWorldAndDroppedWhereItsCarrierDies)
{
    World& w = *gameplay.GetWorld();
    auto* crown = new GameObject(0, nullptr, &w);
    crown->m_metatype = 238;
    crown->SetPosition({0, 0, 300});
    w.GetGameObjectManager()->Add(crown, false);
    gameplay.GetMatchWorld()->CacheObjects();
    player->SetPosition({250, player->GetPosition().Y, -90});
    EXPECT_TRUE(w.GameplayEventMP(player, 7, nullptr));
    EXPECT_EQ(crown->GetOwner(), player);
    ASSERT_FALSE(hud->m_playerMessages.empty());
    EXPECT_EQ(hud->m_playerMessages.back(), 131213) << "his own";
    // Outside the world's events nothing is taken: a second capture of a carried crown.
    EXPECT_FALSE(w.GameplayEventMP(player, 7, nullptr));
    player->OnDeath(nullptr, 100.0f, Character::DAMAGE_BULLET, false);
    ASSERT_TRUE(player->IsDead());
    EXPECT_EQ(crown->GetOwner(), nullptr);
    EXPECT_EQ(crown->GetPosition().X, 250.0f);
    EXPECT_EQ(crown->GetPosition().Z, -90.0f);
    EXPECT_EQ(hud->m_playerMessages.back(), 131214);
    EXPECT_EQ(gameplay.GetMatchEvents()->GetRules().GetKothTimer(), 0);
    // The dead take nothing.
    EXPECT_FALSE(w.GameplayEventMP(player, 7, nullptr));
    EXPECT_EQ(crown->GetOwner(), nullptr);
}

// A restart of the match makes the level ready again: pickups dropped in play go, the level's
// own stay; objects that leave particles start over (the level's own respawn, later ones go);
// every start point is free again and no spawn point was chosen last.
TEST_F(LevelMatch, ARestartOfTheMatchClearsWhatPlayLeftAndFreesTheStartPoints)
{
    World& w = *gameplay.GetWorld();
    GameObjectManager& objects = *w.GetGameObjectManager();
    auto add = [&](int type, std::uint32_t flags, int spawnTime, bool unspawned) {
        auto* o = new GameObject(type, nullptr, &w);
        o->m_initialFlags = o->m_flags = flags;
        if (unspawned)
            o->m_status |= GameObject::UNSPAWNED;
        objects.Add(o, false);
        o->m_spawnTime = spawnTime;
        return o;
    };
    GameObject* dropped = add(GameObject::kTypePickable, 0, 4000, false);
    GameObject* levelPickup = add(GameObject::kTypePickable, 0, 0, false);
    GameObject* levelParticles = add(0, GameObject::KILL_PARTICLES, 0, true);
    GameObject* laterParticles = add(0, GameObject::KILL_PARTICLES, 6000, false);
    SpawnPointChooserMP& chooser = gameplay.GetMatchWorld()->GetSpawnChooser();
    chooser.SetStartPoints(0, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
    auto takeThree = [&] {
        std::vector<int> taken;
        for (int i = 0; i < 3; ++i)
            taken.push_back(chooser.TakeStartPoint(9, 0));
        std::sort(taken.begin(), taken.end());
        return taken;
    };
    EXPECT_EQ(takeThree(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(takeThree(), (std::vector<int>{0, 0, 0})) << "all taken: the fallback";

    hud->m_scriptCalls.clear();
    gameplay.RestartWorld();
    EXPECT_EQ(hud->m_scriptCalls,
              (std::vector<std::string>{"SetObjectiveText ", "HideDamageOverlay 0", "InitProgressBarsText 0"}))
        << "the HUD: no objective text, no damage overlay, the score bars' captions again";
    EXPECT_TRUE(dropped->IsUnspawned());
    EXPECT_FALSE(levelPickup->IsUnspawned());
    EXPECT_FALSE(levelParticles->IsUnspawned());
    EXPECT_EQ(levelParticles->m_spawnTime, 0) << "still the level's own";
    EXPECT_TRUE(laterParticles->IsUnspawned());
    EXPECT_EQ(takeThree(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(chooser.GetLastSpawnPoint(), -1);
    EXPECT_EQ(gameplay.m_endOfMatchTimer, 0);
}

// The end of a match without teams names its best player; the local player's kills of the
// match join the profile's graph of matches.
TEST_F(LevelMatchWithSettings, TheEndOfAMatchWithoutTeamsNamesTheWinnerGraphsTheKillsAndIsTracked)
{
    PlayerProfileBase* profile = settings.GetPlayerProfile();
    ASSERT_NE(profile, nullptr);
    // An online match this device hosts, with a second player, and the tracking log.
    commstest::RecordingComms link;
    link.m_connectionMode = Application::kConnectionOnline;
    link.m_host = true;
    link.Join(0);
    gameplay.SetMatchLink(&link);
    ASSERT_NE(JoinSecondPlayer(0), nullptr);
    // A second player sends the match back to its lobby, which starts play at once.
    Frames(3);
    ASSERT_EQ(sync->GetMatchStateBlock().phase, WS::PHASE_RUNNING);
    vntest::TempDir logs;
    TrackingLog::Config config;
    config.saveFolder = logs.Path() + "/";
    config.postUrl = "http://127.0.0.1:1/";
    TrackingLog::CreateInstance(config);
    TrackingLog& log = *TrackingLog::GetInstance();
    int const tracked = log.GetCount();
    int const graphed = profile->GetGraphValuesCount();
    for (int i = 0; i < 3; ++i)
        sync->CountKill(0, 1, false);
    ASSERT_TRUE(gameplay.GetMatchStatistics()->Stats().IsFirstKillOccured());
    // The menus see it too, and a match without a time limit.
    AppMenuEnvironment env;
    EXPECT_TRUE(env.IsFirstKillOccured());
    EXPECT_EQ(env.GetMatchTimeRemaining(), -1);
    EXPECT_EQ(std::count(hud->m_playerMessages.begin(), hud->m_playerMessages.end(), 131141), 0);
    ASSERT_TRUE(WinTheHill());
    EXPECT_EQ(std::count(hud->m_playerMessages.begin(), hud->m_playerMessages.end(), 131141), 1) << "the winner";
    ASSERT_EQ(profile->GetGraphValuesCount(), graphed + 1);
    EXPECT_EQ(profile->GetGraphValue(graphed), 3);
    ASSERT_EQ(log.GetCount(), tracked + 1);
    EXPECT_EQ(log.GetEvent(tracked)->GetType(), tracking::TYPE_MP_GAME_END);
    EXPECT_NE(log.GetEvent(tracked)->ToString().find("Win=1"), std::string::npos) << "a won match";
    // The menus' own entry of a match's end.
    env.TrackMatchEnd(false);
    ASSERT_EQ(log.GetCount(), tracked + 2);
    EXPECT_NE(log.GetEvent(tracked + 1)->ToString().find("Win=0"), std::string::npos);
    TrackingLog::DestroyInstance();
    gameplay.SetMatchLink(nullptr);
}

// The game's own HUD over the match reads the local player's kill streak from his statistics
// each frame: a streak that reached a kind's kills gives that kill chain, once.
class LevelMatchWithGameHud : public LevelMatchWithSettings {
protected:
    LevelMatchWithGameHud() { Gameplay::SetHudMaker([] { return std::unique_ptr<GameplayHud>(new Hud()); }); }
    ~LevelMatchWithGameHud() override { Gameplay::SetHudMaker(nullptr); }
};

TEST_F(LevelMatchWithGameHud, TheHudTakesTheKillChainsOfTheStreakItReadsEachFrame)
{
    Hud* game = dynamic_cast<Hud*>(hud);
    ASSERT_NE(game, nullptr);
    game->AttachCharacter(player);
    ASSERT_TRUE(sync->GetSettings().GetMilitarySupport()) << "kill chains are on";
    PlayerStats* stats = gameplay.GetMatchStatistics()->Stats().GetStatsForPlayer(player);
    ASSERT_NE(stats, nullptr);
    std::vector<Gameplay::KillChain> const& table = gameplay.KillChains();
    ASSERT_GE(table.size(), 2u);
    // The second kind's streak: the first two kinds are earned.
    stats->m_killsThisLife = table[1].kills;
    stats->m_streakChanged = true;
    Frames(1);
    EXPECT_FALSE(stats->m_streakChanged) << "read";
    EXPECT_EQ(game->GetKillChains().GetCount(0), 1);
    EXPECT_EQ(game->GetKillChains().GetCount(1), 1);
    EXPECT_EQ(game->GetKillChains().GetCount(2), 0);
    // An unchanged streak is not read again; a lower one earns nothing.
    Frames(1);
    EXPECT_EQ(game->GetKillChains().GetCount(1), 1);
    stats->m_killsThisLife = 0;
    stats->m_streakChanged = true;
    Frames(1);
    EXPECT_EQ(game->GetKillChains().GetCount(0), 1);
    game->AttachCharacter(nullptr);
}

// A restart keeps the match's id, so the game's HUD would not make its score bars' captions
// again by itself: the restart does, hiding them while the host is alone and naming the local
// player on the first once another has joined.
TEST_F(LevelMatchWithGameHud, ARestartWithinTheMatchMakesTheScoreBarsCaptionsAgain)
{
    Hud* game = dynamic_cast<Hud*>(hud);
    ASSERT_NE(game, nullptr);
    game->AttachCharacter(player);
    auto staleBars = [&] {
        for (int i = 0; i < 2; ++i) {
            game->GetScoreBar(i).Show(ProgressBar::kBoth);
            game->GetScoreBar(i).SetText("stale");
        }
    };
    // An online match this device hosts, alone so far.
    commstest::RecordingComms link;
    link.m_connectionMode = Application::kConnectionOnline;
    link.m_host = true;
    link.Join(0);
    gameplay.SetMatchLink(&link);
    int const id = sync->GetMatchId();
    ASSERT_TRUE(sync->IsHostAlone());
    staleBars();
    gameplay.RestartWorld();
    EXPECT_EQ(sync->GetMatchId(), id) << "the same match";
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(game->GetScoreBar(i).IsVisible(ProgressBar::kBoth)) << "bar " << i << ": warm-up";

    ASSERT_NE(JoinSecondPlayer(0), nullptr);
    Frames(3);
    ASSERT_FALSE(sync->IsHostAlone());
    WorldSynchronizer::PlayerInfo const* me = sync->GetPlayerInfo(sync->GetLocalPlayerId());
    ASSERT_NE(me, nullptr);
    ASSERT_LE(std::strlen(me->name), 10u) << "short enough to be shown whole";
    staleBars();
    int const running = sync->GetMatchId();
    gameplay.RestartWorld();
    EXPECT_EQ(sync->GetMatchId(), running);
    EXPECT_STREQ(game->GetScoreBar(0).GetText(), me->name);
    EXPECT_STREQ(game->GetScoreBar(1).GetText(), "");
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(game->GetScoreBar(i).IsVisible(ProgressBar::kBoth)) << "bar " << i;
    gameplay.SetMatchLink(nullptr);
    game->AttachCharacter(nullptr);
}

// Each match has statistics of its own: the next match starts them anew (its marks, its players'
// slots, its baselines), still connected to the HUD and to the rule events.
TEST_F(LevelMatchWithSettings, TheNextMatchStartsItsOwnStatistics)
{
    MultiplayerStatsManager* stats = &gameplay.GetMatchStatistics()->Stats();
    ASSERT_TRUE(gameplay.GetMatchWorld()->SpawnCharacter(1, 1));
    Character* other = gameplay.GetMatchWorld()->GetCharacter(1);
    ASSERT_NE(stats->GetStatsForPlayer(other), nullptr);
    stats->m_nukeOnly = 1;
    Frames(1);
    EXPECT_EQ(&gameplay.GetMatchStatistics()->Stats(), stats) << "the same match keeps its statistics";
    EXPECT_EQ(stats->m_nukeOnly, 1);

    int const id = sync->GetMatchId();
    sync->StartNextMatch();
    ASSERT_NE(sync->GetMatchId(), id);
    Frames(1);
    stats = &gameplay.GetMatchStatistics()->Stats();
    EXPECT_EQ(stats->m_nukeOnly, -1);
    EXPECT_EQ(stats->GetPlayerId(player), 0) << "the local player's first";
    EXPECT_EQ(stats->GetPlayerId(other), 1) << "everybody in the match comes in again at once";
    EXPECT_EQ(gameplay.GetMatchEvents()->stats, stats);
    hud->m_rewardMessages.clear();
    stats->EarnXP(player, 0);
    EXPECT_FALSE(hud->m_rewardMessages.empty()) << "connected to the HUD";
}

namespace {

// The host's message 1 or 23 for the match id, with its score limit and mode; a 23 carries the
// match state of the guest's own view.
std::vector<std::uint8_t> HostsSettingsMessage(WS const& view, bool nextMatch, int matchId, int scoreLimit, int mode)
{
    MMS s = view.GetSettings();
    s.SetScoreLimit(scoreLimit);
    s.SetGameMode(mode);
    std::uint8_t settings[12];
    WS::EncodeSettings(matchId, 0, s, settings);
    std::vector<std::uint8_t> m;
    vnf::ByteWriter w(m);
    if (nextMatch)
        w.u8(WS::MSG_NEXT_MATCH);
    w.u8(WS::MSG_SYNC_SETTINGS).bytes(settings, 12);
    if (!nextMatch)
        return m;
    WS::MatchStateBlock block = view.GetMatchStateBlock();
    block.phase = WS::PHASE_LOBBY;
    std::uint8_t bytes[WS::kStateBlockSize];
    WS::EncodeBlock(block, bytes);
    w.u8(WS::MSG_SYNC_MATCH_STATE).i32(matchId).i32(1).bytes(bytes, WS::kStateBlockSize).u8(std::uint8_t(mode));
    w.u8(WS::MSG_SYNC_PLAYER_INFO);
    for (int id = 0; id < WS::kMaxPlayers; ++id)
        if (WS::PlayerInfo const* info = view.GetPlayerInfo(id))
            w.u8(std::uint8_t(id)).bytes(info->name, 16).u32(info->bits);
    return m;
}

} // namespace

// A guest's lobby and loading screen read the settings record: the host's settings reach it
// from match to match, alone (message 1) or with the next match (23), not only at the load.
TEST_F(LevelMatchWithSettings, AGuestsSettingsRecordTakesTheHostsSettingsOfEveryNextMatch)
{
    commstest::RecordingComms link;
    link.m_connectionId = 0;
    link.Join(0);
    gameplay.SetMatchLink(&link);
    ASSERT_TRUE(sync->IsClient());
    struct Case {
        char const* what;
        bool nextMatch;
        int scoreLimit, mode;
    };
    Case const cases[] = {
        {"the next match", true, 7, MMS::GAME_MODE_TEAM_DEATHMATCH},
        {"settings alone", false, 4, MMS::GAME_MODE_DEATHMATCH},
        {"a second next match", true, 9, MMS::GAME_MODE_TEAM_DEATHMATCH},
    };
    for (Case const& c : cases) {
        int const id = sync->GetMatchId() + 1;
        std::vector<std::uint8_t> const m = HostsSettingsMessage(*sync, c.nextMatch, id, c.scoreLimit, c.mode);
        sync->Dispatch(m.data(), unsigned(m.size()), 0);
        ASSERT_EQ(sync->GetMatchId(), id) << c.what;
        MMS const& record = settings.GetMatchSettings();
        EXPECT_EQ(record.GetScoreLimit(), c.scoreLimit) << c.what;
        EXPECT_EQ(record.GetGameMode(), c.mode) << c.what;
        EXPECT_EQ(gameplay.GetMatchSettings().Settings().GetScoreLimit(), c.scoreLimit) << c.what;
    }
    gameplay.SetMatchLink(nullptr);
}

// The lobby's team change through the game's native services: the local player's other side,
// and the move there; none outside a match.
class LevelTeamMatch : public LevelMatch {
protected:
    int GameMode() const override { return MMS::GAME_MODE_TEAM_DEATHMATCH; }
};

TEST_F(LevelTeamMatch, TheNativeServicesMoveTheLocalPlayerToHisOpponentTeam)
{
    GameNativeServices services;
    int const team = player->GetTeam();
    ASSERT_TRUE(team == 0 || team == 1);
    EXPECT_EQ(services.GetOpponentTeam(), 1 - team);
    services.RequestChangeTeam(services.GetOpponentTeam());
    Frames(1);
    EXPECT_EQ(sync->GetMatchStateBlock().players[0].GetTeamSigned(), 1 - team);
    EXPECT_EQ(player->GetTeam(), 1 - team) << "the character takes his new side";
    EXPECT_EQ(services.GetOpponentTeam(), team);
    gameplay.QuitToMenu();
    gameplay.FocusLost();
    EXPECT_EQ(services.GetOpponentTeam(), -1) << "no match";
    services.RequestChangeTeam(team);
}

// The end of a bomb match and the match's music --------------------------------------------

namespace {

// What the match asks of the sound side: sounds played and stopped.
class MatchSounds : public SoundManager {
public:
    MatchSounds() : m_previous(s_instance) { s_instance = this; }
    ~MatchSounds() override { s_instance = m_previous; }
    int PlayEx(int id, vector3d const*, bool, float, float, int, bool, void*, int, float, float) override
    {
        played.push_back(id);
        return 1;
    }
    void Stop(int id, int) override { stopped.push_back(id); }
    bool Played(int id) const { return std::find(played.begin(), played.end(), id) != played.end(); }
    bool Stopped(int id) const { return std::find(stopped.begin(), stopped.end(), id) != stopped.end(); }
    std::vector<int> played, stopped;

private:
    SoundManager* m_previous;
};

// The level's music voices: what each was told to play.
class MatchMusic : public MusicEmitters {
public:
    void Play(Voice v, int id, bool) override { played.push_back({v, id}); }
    bool IsPlaying(Voice) override { return false; }
    bool IsEmpty(Voice) const override { return true; }
    void Clear(Voice) override {}
    void Stop(Voice, float) override {}
    void Pause(Voice, float) override {}
    void Resume(Voice, float) override {}
    void SetInteractiveMusicState(Voice, char const*) override {}
    std::vector<std::pair<int, int>> played;
};

// The level's objects ask the running match whether the player may spawn (not while the lobby
// shows) and whether it runs online (a match without the online link does not).
TEST_F(LevelMatch, TheLevelsObjectsAskTheMatchWhetherThePlayerMaySpawnAndWhetherItIsOnline)
{
    GameObject* lever = gameplay.GetWorld()->GetGameObjectManager()->Head();
    ASSERT_NE(lever, nullptr);
    Structs::GameObjectState record;
    GameObjectState const state{record};
    EXPECT_EQ(lever->SA_CheckCondition(state, 64), 0);
    EXPECT_EQ(lever->SA_CheckCondition(state, 65), 1);
    gameplay.ShowMatchLobbyMP();
    ASSERT_EQ(hud->CurrentMatchScreen(), Screen::Lobby);
    EXPECT_EQ(lever->SA_CheckCondition(state, 65), 0);
}

TEST_F(LevelMatch, TheMatchLobbyPlaysItsMusicAndStopsTheModesSounds)
{
    MatchSounds sounds;
    auto emitters = std::make_unique<MatchMusic>();
    MatchMusic& music = *emitters;
    gameplay.GetWorld()->SetMusicEmitters(std::move(emitters));
    gameplay.ShowMatchLobbyMP();
    EXPECT_EQ(gameplay.GetWorld()->GetMusicState().track, 6872);
    EXPECT_NE(std::find(music.played.begin(), music.played.end(), std::make_pair(int(MusicEmitters::kAmbient), 6872)),
              music.played.end());
    for (int id : {81, 5701, 5745})
        EXPECT_TRUE(sounds.Stopped(id)) << id;
    EXPECT_TRUE(sounds.Stopped(383)) << "the sabotage devices' alarm";
}

class LevelBombMatch : public LevelMatchWithSettings {
protected:
    int GameMode() const override { return MMS::GAME_MODE_BOMB; }

    // The bomb where it lies and a free explosion; the match ends with the defenders' (team 0,
    // the local player's) or the attackers' point.
    void EndMatch(bool attackersWin)
    {
        World& w = *gameplay.GetWorld();
        GameObjectManager& objects = *w.GetGameObjectManager();
        bomb = new GameObject(0, nullptr, &w);
        bomb->m_metatype = 66;
        bomb->SetPosition({120, 0, -340});
        objects.Add(bomb, false);
        blast = new GameObject(0, nullptr, &w);
        blast->m_metatype = 174;
        blast->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
        objects.Add(blast, false);
        gameplay.GetMatchWorld()->CacheObjects();
        auto emitters = std::make_unique<MatchMusic>();
        music = emitters.get();
        w.SetMusicEmitters(std::move(emitters));
        ASSERT_EQ(sync->GetLocalTeam(), 0);
        if (attackersWin)
            sync->DefuseBombFailed();
        else
            sync->DefuseBombCompleted();
        ASSERT_TRUE(sync->IsMatchCompleted());
        Frames(1);
    }

    MatchSounds sounds;
    GameObject* bomb = nullptr;
    GameObject* blast = nullptr;
    MatchMusic* music = nullptr;
};

TEST_F(LevelBombMatch, TheBombExplodesWhereItLiesWhenTheAttackersWin)
{
    EndMatch(true);
    EXPECT_TRUE(sounds.Played(334));
    EXPECT_FALSE(sounds.Played(335));
    EXPECT_FALSE(blast->IsUnspawned());
    EXPECT_EQ(blast->GetPosition(), bomb->GetPosition());
    EXPECT_TRUE(sounds.Stopped(81)) << "the defuse loop";
    // The local player defended and lost: the losing piece plays once.
    EXPECT_EQ(music->played, (std::vector<std::pair<int, int>>{{int(MusicEmitters::kOneShot), 6876}}));
}

TEST_F(LevelBombMatch, TheDefendersWinByADefuseWithoutAnExplosion)
{
    EndMatch(false);
    EXPECT_TRUE(sounds.Played(335));
    EXPECT_FALSE(sounds.Played(334));
    EXPECT_TRUE(blast->IsUnspawned());
    EXPECT_EQ(music->played, (std::vector<std::pair<int, int>>{{int(MusicEmitters::kOneShot), 6875}}));
}

} // namespace

// The game's HUD counting its clearings where the test still sees them once it is gone.
int g_matchHudClears = 0;
struct ClearCountingHud : Hud {
    void ClearAllMPIngame() override
    {
        Hud::ClearAllMPIngame();
        ++g_matchHudClears;
    }
};
class LevelMatchWithCountingHud : public LevelMatchWithSettings {
protected:
    LevelMatchWithCountingHud()
    {
        g_matchHudClears = 0;
        Gameplay::SetHudMaker([] { return std::unique_ptr<GameplayHud>(new ClearCountingHud()); });
    }
    ~LevelMatchWithCountingHud() override { Gameplay::SetHudMaker(nullptr); }
};

// The next match and the end of the match take from the game's HUD what the last one put up:
// its kill chains, bars and messages.
TEST_F(LevelMatchWithCountingHud, TheNextMatchAndTheMatchsEndClearTheMatchHud)
{
    Hud* game = dynamic_cast<Hud*>(hud);
    ASSERT_NE(game, nullptr);
    auto earn = [&] {
        game->GetKillChains().Resize(6);
        game->GetKillChains().SetCount(1, 2);
        game->GetKillChains().Select(1);
        game->GetScoreBar(0).Show(ProgressBar::kBoth);
    };
    earn();
    sync->StartNextMatch();
    EXPECT_EQ(game->GetKillChains().GetCount(1), 0);
    EXPECT_EQ(game->GetKillChains().GetSelected(), -1);
    EXPECT_FALSE(game->GetScoreBar(0).IsVisible(ProgressBar::kBoth));
    EXPECT_EQ(game->m_matchHudClears, 1);
    EXPECT_EQ(g_matchHudClears, 1);
    gameplay.QuitToMenu();
    gameplay.FocusLost();
    ASSERT_EQ(gameplay.GetWorldSynchronizer(), nullptr);
    EXPECT_EQ(g_matchHudClears, 2) << "the match's end, before the HUD goes";
}

// The options' "CustomizeInterface" starts the layout editor from the in-game menu and leaves it
// back to the menu; the HUD draws over the pause meanwhile.
TEST_F(LevelMatchWithGameHud, TheMenusToggleTheLayoutEditorOfTheRunningHud)
{
    Hud* game = dynamic_cast<Hud*>(hud);
    ASSERT_NE(game, nullptr);
    AppMenuEnvironment env;
    game->SetInInGameMenu(true);
    env.ToggleHudCustomMode();
    EXPECT_TRUE(game->IsCustomMode());
    EXPECT_FALSE(game->IsInInGameMenu());
    env.ToggleHudCustomMode();
    EXPECT_FALSE(game->IsCustomMode());
    EXPECT_TRUE(game->IsInInGameMenu());
    // Without a HUD's engine the positions stay unsaved, quietly.
    env.SaveHudPositions();
    env.ResetHudPositions();
}

// A HUD noting the match markers' refresh, which can be told it shows a cutscene.
struct SidesHud : GameplayHud {
    void UpdateTargetObjectiveMP() override { m_scriptCalls.push_back("UpdateTargetObjectiveMP"); }
    bool IsInCutscene() const override { return inCutscene; }
    bool inCutscene = false;
};
class LevelMatchWithSidesHud : public LevelMatch {
protected:
    LevelMatchWithSidesHud() { Gameplay::SetHudMaker([] { return std::unique_ptr<GameplayHud>(new SidesHud()); }); }
    ~LevelMatchWithSidesHud() override { Gameplay::SetHudMaker(nullptr); }
};

// When the sides change the name tags are made again, then the match's markers their making
// cleared; a score, or the same team again, tell the HUD nothing.
TEST_F(LevelMatchWithSidesHud, TheNameTagsAndMarkersAreMadeAgainWhenTheSidesChange)
{
    auto sideCalls = [&] {
        std::vector<std::string> calls;
        for (std::string const& call : hud->m_scriptCalls)
            if (call == "RefreshDisplayNamesBank 0" || call == "UpdateTargetObjectiveMP")
                calls.push_back(call);
        hud->m_scriptCalls.clear();
        return calls;
    };
    std::vector<std::string> const remade = {"RefreshDisplayNamesBank 0", "UpdateTargetObjectiveMP"};
    // Another player comes through device 0 of the host's link.
    commstest::RecordingComms comms;
    comms.m_host = true;
    comms.Join(0);
    sync->SetComms(&comms);
    int const team = sync->GetMatchStateBlock().players[0].GetTeamSigned() == 1 ? 0 : 1;
    struct Step {
        char const* what;
        std::function<void()> run;
        bool remade;
    } const steps[] = {
        {"a score", [&] { sync->IncKotHScore(0, 1); }, false},
        {"a second player joins", [&] { EXPECT_NE(JoinSecondPlayer(0), nullptr); }, true},
        {"the local player's team", [&] { sync->RequestChangeTeam(team); }, true},
        {"the same team again", [&] { sync->RequestChangeTeam(team); }, false},
    };
    Frames(1);
    sideCalls();
    for (Step const& step : steps) {
        step.run();
        Frames(1);
        EXPECT_EQ(sideCalls(), step.remade ? remade : std::vector<std::string>{}) << step.what;
    }
    sync->SetComms(nullptr);
}

// The match level hosting over the UDP link on 127.0.0.1 (on a port the system gives), and a
// second device in this process: its link and its synchronizer over a stand-in world. The
// host's frames are the level's, its link updated before each as the application does.
class LevelMatchOverTheLink : public LevelMatchWithSidesHud {
protected:
    static constexpr int kSecondPlayer = 1;

    int GameMode() const override { return MMS::GAME_MODE_TEAM_DEATHMATCH; }
    void SetUp() override
    {
        LevelMatchWithSidesHud::SetUp();
        if (HasFatalFailure())
            return;
        clock.emplace();
        hostLink.m_port = 0;
        ASSERT_TRUE(hostLink.Start(true, nullptr, 0, false));
        gameplay.SetMatchLink(&hostLink);
        ASSERT_TRUE(sync->IsServer());
        clientSettings.SetGameMode(GameMode());
        clientSettings.SetTimeLimit(0);
    }
    void TearDown() override
    {
        clientSync.reset();
        clientLink.reset();
        gameplay.SetMatchLink(nullptr);
    }

    void BothFrames()
    {
        clock->Advance(16);
        hostLink.update();
        if (clientLink)
            clientLink->update();
        gameplay.Update(16);
        if (clientSync)
            clientSync->Update(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool RunUntil(std::function<bool()> const& done)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int frame = 0; frame < 5000 && std::chrono::steady_clock::now() < deadline; ++frame) {
            BothFrames();
            if (done())
                return true;
        }
        return false;
    }
    // "Viper" comes: his device connects, then his synchronizer names him to the host.
    bool Join()
    {
        clientLink = std::make_unique<CWlanIPhone>(false);
        if (!clientLink->Start(false, "127.0.0.1", hostLink.m_port, true))
            return false;
        if (!RunUntil([&] { return clientLink->GetConnectionId() == kSecondPlayer; }))
            return false;
        WS::PlayerInfo info;
        std::strcpy(info.name, "Viper");
        clientSync = std::make_unique<WS>(clientWorld, clientLink.get(), clientSettings);
        clientSync->Init(info);
        return RunUntil([&] {
            return sync->IsSlotOccupied(kSecondPlayer) && gameplay.GetMatchWorld()->GetCharacter(kSecondPlayer);
        });
    }
    // The HUD's calls that make the tags and markers again, since the last look.
    std::vector<std::string> SideCalls()
    {
        std::vector<std::string> calls;
        for (std::string const& call : hud->m_scriptCalls)
            if (call == "RefreshDisplayNamesBank 0" || call == "UpdateTargetObjectiveMP")
                calls.push_back(call);
        hud->m_scriptCalls.clear();
        return calls;
    }
    bool InResult(char const* name)
    {
        WS::MatchResult const& result = sync->GetMatchResult();
        for (int i = 0; i < result.playerCount; ++i)
            if (WS::PlayerInfo const* info = sync->GetPlayerInfo(static_cast<int>(result.players[i].slot)))
                if (std::strncmp(info->name, name, sizeof info->name) == 0)
                    return true;
        return false;
    }
    // The second player is gone from the host's match: his slot, his character, the scores, and
    // the tags and markers were made again in the very frame he went.
    void ExpectGone()
    {
        EXPECT_EQ(SideCalls(), (std::vector<std::string>{"RefreshDisplayNamesBank 0", "UpdateTargetObjectiveMP"}));
        EXPECT_EQ(gameplay.GetMatchWorld()->GetCharacter(kSecondPlayer), nullptr);
        EXPECT_EQ(sync->GetPlayerCount(), 1);
        EXPECT_EQ(sync->GetMatchResult().playerCount, 1);
        EXPECT_FALSE(InResult("Viper"));
    }

    commstest::LoopbackLinks loopback;
    std::optional<commstest::FakeClock> clock;
    CWlanIPhone hostLink{false};
    MMS clientSettings;
    matchtest::FakeMatchWorld clientWorld;
    std::unique_ptr<CWlanIPhone> clientLink;
    std::unique_ptr<WS> clientSync;
};

// A joined player's new rank reaches the host, whose HUD writes its name tags again.
TEST_F(LevelMatchOverTheLink, AnotherPlayersNewRankRewritesTheHostsNameTags)
{
    ASSERT_TRUE(Join());
    auto refreshes = [&] {
        return std::count(hud->m_scriptCalls.begin(), hud->m_scriptCalls.end(), std::string("ForceRefreshTags 0"));
    };
    EXPECT_EQ(refreshes(), 0);
    clientSync->SendUpdatePlayerRank(42);
    ASSERT_TRUE(RunUntil([&] { return sync->GetPlayerInfo(kSecondPlayer)->GetRank() == 42; }));
    EXPECT_EQ(refreshes(), 1);
}

// A joined player changes sides while he waits for his first spawn; once he is in play the host
// keeps him on his side.
TEST_F(LevelMatchOverTheLink, AJoinedPlayerChangesSidesBeforeHisFirstSpawnOnly)
{
    ASSERT_TRUE(Join());
    WorldMatchWorld& match = *gameplay.GetMatchWorld();
    auto team = [&] { return sync->GetMatchStateBlock().players[kSecondPlayer].GetTeamSigned(); };
    int const first = team();
    ASSERT_TRUE(first == 0 || first == 1);
    ASSERT_FALSE(match.IsCharacterInPlay(kSecondPlayer)) << "he waits for his first spawn";
    clientSync->RequestChangeTeam(1 - first);
    ASSERT_TRUE(RunUntil([&] { return team() == 1 - first; })) << "the host did not move him";
    EXPECT_EQ(match.GetCharacter(kSecondPlayer)->GetTeam(), 1 - first);

    match.PlaceCharacter(kSecondPlayer, match.SpawnPoint(0), 0.0f);
    ASSERT_TRUE(match.IsCharacterInPlay(kSecondPlayer));
    unsigned const refused = sync->GetRefusedCount();
    clientSync->RequestChangeTeam(first);
    EXPECT_TRUE(RunUntil([&] { return sync->GetRefusedCount() > refused; })) << "the request never came";
    EXPECT_EQ(team(), 1 - first) << "a player in play changed sides";
}

// A player who says he leaves (his synchronizer's disconnect over the link) is gone from the
// host's match at the frame his message comes; the HUD makes its tags and markers again.
TEST_F(LevelMatchOverTheLink, APlayerWhoLeavesIsGoneFromTheHostsHudAndScores)
{
    SideCalls();
    ASSERT_TRUE(Join());
    EXPECT_EQ(SideCalls(), (std::vector<std::string>{"RefreshDisplayNamesBank 0", "UpdateTargetObjectiveMP"}))
        << "his coming made them";
    EXPECT_EQ(sync->GetMatchResult().playerCount, 2);
    EXPECT_TRUE(InResult("Viper"));
    clientSync->SendDisconnect(true);
    ASSERT_TRUE(RunUntil([&] { return !sync->IsSlotOccupied(kSecondPlayer); }));
    ExpectGone();
}

// A device that goes silent (its link ended without a word) is dropped by the host's link after
// the silence allowed; the match lets his player go with it, and the HUD hears of it.
TEST_F(LevelMatchOverTheLink, APlayerWhoseDeviceFallsSilentIsGoneFromTheHostsHudAndScores)
{
    ASSERT_TRUE(Join());
    SideCalls();
    clientSync.reset();
    clientLink.reset();
    clock->Advance(static_cast<int32_t>(CWlanIPhone::kGraceMs + CWlanIPhone::kSilenceMs));
    ASSERT_TRUE(RunUntil([&] { return !sync->IsSlotOccupied(kSecondPlayer); }));
    EXPECT_EQ(hostLink.m_connectedSlot[0], 0);
    ExpectGone();
}

// A flash reaching the player whitens his HUD; one beyond its radius, one the player's kind
// is not flashed by, or one reaching only another player does not.
TEST_F(LevelMatch, AFlashReachingThePlayerWhitensHisHud)
{
    commstest::RecordingComms comms;
    comms.m_host = true;
    comms.Join(0);
    sync->SetComms(&comms);
    Character* other = JoinSecondPlayer(0);
    sync->SetComms(nullptr);
    ASSERT_NE(other, nullptr);
    Frames(1);
    ASSERT_TRUE(player->IsMainCharacter());
    ASSERT_FALSE(other->IsMainCharacter());
    auto flags = [](Character* c) -> std::int32_t& {
        return const_cast<Structs::Character*>(dynamic_cast<Structs::Character const*>(c->Record()))->params[23];
    };
    std::int32_t const playerFlags = flags(player), otherFlags = flags(other);
    flags(other) |= GameObject::kCanBeFlashed;
    other->SetPosition(player->GetPosition() + GameObject::vec3(3000.0f, 0.0f, 0.0f));
    struct Case {
        char const* what;
        Character* near;
        float distance;
        bool flashable;
        long flashes;
    } const cases[] = {
        {"near", player, 100.0f, true, 1},
        {"beyond the radius", player, 1000.0f, true, 0},
        {"not flashable", player, 100.0f, false, 0},
        {"near another player only", other, 100.0f, true, 0},
    };
    for (Case const& c : cases) {
        flags(player) = c.flashable ? playerFlags | GameObject::kCanBeFlashed : playerFlags & ~GameObject::kCanBeFlashed;
        GameObject bang(0, nullptr, gameplay.GetWorld());
        bang.SetPosition(c.near->GetPosition() + GameObject::vec3(c.distance, 0.0f, 0.0f));
        hud->m_scriptCalls.clear();
        bang.FlashCharactersInRange(400);
        EXPECT_EQ(std::count(hud->m_scriptCalls.begin(), hud->m_scriptCalls.end(), std::string("Flash 0")), c.flashes)
            << c.what;
    }
    flags(player) = playerFlags;
    flags(other) = otherFlags;
}

// The match level under a running application, the local player in play.
class LevelMatchUnderApplication : private ApplicationFirst, public LevelMatch {
protected:
    LevelMatchUnderApplication() { Gameplay::SetHudMaker([] { return std::unique_ptr<GameplayHud>(new SidesHud()); }); }
    ~LevelMatchUnderApplication() override { Gameplay::SetHudMaker(nullptr); }
    // The load opens the application's link as host, whose lobby waits for players: play is
    // started from it.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadTheMatch());
        sync->StartMatchFromLobby();
        Frames(3);
        ASSERT_EQ(sync->GetMatchStateBlock().phase, WS::PHASE_RUNNING);
    }
    LinkApplication& App() { return *app; }
};

// Sent to the background during play, the level asks for its pause (its in-game menu comes up
// at the next frame). Not before the world really started, while the game is paused already,
// in a cutscene of the world or of the HUD, with the local player dead in the match, or when
// the application was paused already.
TEST_F(LevelMatchUnderApplication, SentToTheBackgroundDuringPlayTheLevelAsksForItsPause)
{
    World& world = *gameplay.GetWorld();
    ASSERT_TRUE(world.IsReallyStarted());
    auto& sides = static_cast<SidesHud&>(*hud);
    float const health = player->GetHealthPoints();
    ASSERT_GT(health, 0.0f);
    int const frames = world.GetFrameCount();
    struct Case {
        char const* what;
        std::function<void()> set;
        bool requested;
    } const cases[] = {
        {"in play", [] {}, true},
        {"the world not yet started", [&] { world.SetFrameCount(2); }, false},
        {"the game paused", [&] { gameplay.m_paused = true; }, false},
        {"a cutscene of the world", [&] { world.SetCutsceneId(1); }, false},
        {"a cutscene of the HUD", [&] { sides.inCutscene = true; }, false},
        {"dead in the match", [&] { player->SetHealthPoints(0.0f); }, false},
        {"the application paused already",
         [&] {
             App().Pause();
             App().ClearPauseRequest();
         },
         false},
    };
    for (Case const& c : cases) {
        App().ClearPauseRequest();
        c.set();
        App().Pause();
        EXPECT_EQ(App().IsPauseRequested(), c.requested) << c.what;
        EXPECT_TRUE(App().IsPaused()) << c.what;
        App().Resume();
        world.SetFrameCount(frames);
        gameplay.m_paused = false;
        world.SetCutsceneId(0);
        sides.inCutscene = false;
        player->SetHealthPoints(health);
    }
    App().ClearPauseRequest();
}

// A menu pushed while the match runs reaches its HUD through the game's menus environment.
TEST_F(LevelMatch, AMenuPushedDuringTheMatchKeepsTheStatusBarAway)
{
    AppMenuEnvironment env;
    int const before = hud->m_statusBarUpdates;
    env.UpdateHudStatusBar();
    EXPECT_EQ(hud->m_statusBarUpdates, before + 1);
}

// The armory and the match lobby come up with the platform's status bar kept away.
TEST_F(LevelMatch, TheArmoryAndTheLobbyKeepTheStatusBarAway)
{
    AppMenuEnvironment env;
    hud->ShowMatchScreen(Screen::None);
    int const before = hud->m_statusBarUpdates;
    env.ShowArmory();
    ASSERT_EQ(hud->CurrentMatchScreen(), Screen::Armory);
    EXPECT_EQ(hud->m_statusBarUpdates, before + 1);
    hud->ShowMatchScreen(Screen::None);
    gameplay.ShowMatchLobbyMP();
    ASSERT_EQ(hud->CurrentMatchScreen(), Screen::Lobby);
    EXPECT_EQ(hud->m_statusBarUpdates, before + 2);
}

// The game's HUD counting the armory's closings and the damage display's clearings.
struct SpawnWatchingHud : Hud {
    void HideArmory() override
    {
        Hud::HideArmory();
        ++armoryHides;
    }
    void ClearDamage() override
    {
        Hud::ClearDamage();
        ++damageClears;
    }
    int armoryHides = 0;
    int damageClears = 0;
};
class LevelMatchWithSpawnWatchingHud : public LevelMatchWithSettings {
protected:
    LevelMatchWithSpawnWatchingHud()
    {
        Gameplay::SetHudMaker([] { return std::unique_ptr<GameplayHud>(new SpawnWatchingHud()); });
    }
    ~LevelMatchWithSpawnWatchingHud() override { Gameplay::SetHudMaker(nullptr); }
};

// The synchronizer's placing of the local player is his respawn: the first, out of the armory he
// waited in unseen, closes it; each one takes the last life's hit arrows and overlays off the
// screen and leaves him alive where he was placed.
TEST_F(LevelMatchWithSpawnWatchingHud, TheMatchsPlacingRespawnsThePlayerClosingTheArmoryAndClearingTheDamage)
{
    auto* game = dynamic_cast<SpawnWatchingHud*>(hud);
    ASSERT_NE(game, nullptr);
    World& w = *gameplay.GetWorld();
    auto* shooter = new GameObject(0, nullptr, &w);
    w.GetGameObjectManager()->Add(shooter, false);
    WorldMatchWorld const& match = *gameplay.GetMatchWorld();
    ASSERT_GT(match.SpawnPointCount(), 0);
    auto const onASpawnPoint = [&] {
        GameObject::vec3 const p = player->GetPosition();
        for (int i = 0; i < match.SpawnPointCount(); ++i)
            if (match.SpawnPoint(i).x == p.X && match.SpawnPoint(i).z == p.Z)
                return true;
        return false;
    };
    auto const hurt = [&] {
        game->DamageDirectionAdd(shooter);
        game->GetDamageOverlays().healthAlpha = 200.0f;
        game->GetDamageOverlays().deathAlpha = 120.0f;
    };
    auto const damageShown = [&] {
        bool arrow = false;
        for (int i = 0; i < HudDamageDirections::kSlots; ++i)
            arrow = arrow || game->GetDamageDirection(i).time > 0;
        return arrow || game->GetDamageOverlays().healthAlpha > 0.0f || game->GetDamageOverlays().deathAlpha > 0.0f;
    };

    // He waits unseen in the armory for his first spawn (as one who joins a running match).
    player->FirstSpawnMP();
    player->SetPosition({-9999.0f, player->GetPosition().Y, -9999.0f});
    gameplay.ShowArmoryMP();
    ASSERT_EQ(hud->CurrentMatchScreen(), Screen::Armory);
    hurt();
    ASSERT_TRUE(damageShown());
    game->armoryHides = game->damageClears = 0;
    EXPECT_EQ(sync->RequestRespawn(0), 1) << "the host places its own player at once";
    EXPECT_FALSE(player->IsWaitingForFirstSpawnMP());
    EXPECT_NE(player->m_flags & GameObject::VISIBLE, 0u);
    EXPECT_TRUE(onASpawnPoint());
    EXPECT_EQ(game->armoryHides, 1);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::None) << "the armory closed";
    EXPECT_EQ(game->damageClears, 1);
    EXPECT_FALSE(damageShown());

    // Killed while hurt, he is placed again.
    hurt();
    player->OnDeath(nullptr, 100.0f, Character::DAMAGE_BULLET, false);
    ASSERT_TRUE(player->IsDead());
    player->SetPosition({-9999.0f, player->GetPosition().Y, -9999.0f});
    EXPECT_EQ(sync->RequestRespawn(0), 1);
    EXPECT_FALSE(player->IsDead());
    EXPECT_GT(player->GetHealthPoints(), 0.0f);
    EXPECT_TRUE(onASpawnPoint());
    EXPECT_EQ(game->damageClears, 2);
    EXPECT_FALSE(damageShown());
    EXPECT_EQ(game->armoryHides, 1) << "only the first spawn closes the armory";
}

namespace {

// The level's in-game movie as current movie: the death screen, the armory and a detail screen
// the armory may open; the armory's close button and its hiding call the game's natives by name,
// as the level's movies do.
swfwriter::Bytes ArmoryButtonsScript()
{
    swfwriter::As2Assembler a;
    std::pair<char const*, char const*> const buttons[] = {{"closeArmory", "NativeHideArmory"},
                                                           {"armoryHidden", "NativeArmoryIsHiding"}};
    for (auto const& [function, native] : buttons) {
        a.defineFunction(function, {});
        a.pushInt(0).pushString(native).op(swfwriter::As2Assembler::kCallFunction).op(swfwriter::As2Assembler::kPop);
        a.endFunction();
    }
    return a.finish();
}

// The match level with an in-game movie of the death screen, the armory and the fixture's other
// screens, on a menu manager of the test's own; the HUD watches the spawns.
class LevelMatchWithScreensMovie : public LevelMatchWithSpawnWatchingHud {
protected:
    static constexpr int kMovie = 11220;

    // Loads the movie of the death screen, the armory and the others with an empty stack; the
    // HUD pushes its screens on it when attached.
    void LoadMovie(menutest::Screen const& armory, std::vector<menutest::Screen> const& others, bool attach)
    {
        game = dynamic_cast<SpawnWatchingHud*>(hud);
        ASSERT_NE(game, nullptr);
        std::vector<menutest::Screen> screens{menutest::Screen{"menu_deathInterface", {200, 0, 0, 255}}, armory};
        screens.insert(screens.end(), others.begin(), others.end());
        env.paths[kMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie(screens)));
        menus = std::make_unique<MenuManager>(&env);
        ASSERT_EQ(menus->LoadSWF(kMovie, false, false, false), kMovie);
        menus->PopAllMenu(kMovie);
        menus->Update(42);
        if (attach) {
            game->SetMenuManager(menus.get());
            attached = true;
        }
        deathScreen = Named("menu_deathInterface");
        armoryScreen = Named("menu_weaponsSelector");
        ASSERT_TRUE(deathScreen && armoryScreen);
    }
    void TearDown() override
    {
        if (attached)
            game->SetMenuManager(nullptr);
    }

    static menutest::Screen ArmoryScreen() { return menutest::Screen{"menu_weaponsSelector", {0, 200, 0, 255}}; }
    MenuBase* Named(char const* name) { return menus->GetMenuByName(name, kMovie); }
    int Depth() { return menus->GetRoot(kMovie)->getStackSize(); }
    void Kill()
    {
        if (!player->IsDead())
            player->OnDeath(nullptr, 100.0f, Character::DAMAGE_BULLET, false);
        ASSERT_TRUE(player->IsDead());
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> menus;
    SpawnWatchingHud* game = nullptr;
    MenuBase* deathScreen = nullptr;
    MenuBase* armoryScreen = nullptr;
    bool attached = false;
};

// The armory's close and hiding buttons call the natives; the HUD is not attached to the movie,
// which the test arranges itself.
class LevelMatchWithArmoryMovie : public LevelMatchWithScreensMovie {
protected:
    void SetUp() override
    {
        LevelMatchWithScreensMovie::SetUp();
        if (HasFatalFailure())
            return;
        menutest::Screen armory = ArmoryScreen();
        armory.script = ArmoryButtonsScript();
        ASSERT_NO_FATAL_FAILURE(LoadMovie(armory, {menutest::Screen{"menu_weaponDetail", {0, 0, 200, 255}}}, false));
        detailScreen = Named("menu_weaponDetail");
        ASSERT_NE(detailScreen, nullptr);
        ASSERT_GT(gameplay.GetMatchWorld()->SpawnPointCount(), 0);
    }

    void Show(std::vector<MenuBase*> const& screens)
    {
        menus->PopAllMenu(kMovie);
        for (MenuBase* screen : screens)
            menus->PushMenu(screen, kMovie);
        menus->Update(42);
    }
    void Press(char const* button) { ClipMember::Invoke(armoryScreen->getCharacter(), button, nullptr, 0); }
    void Kill()
    {
        ASSERT_NO_FATAL_FAILURE(LevelMatchWithScreensMovie::Kill());
        // Out of the way: a placing puts him back on a spawn point.
        player->SetPosition({-9999.0f, player->GetPosition().Y, -9999.0f});
    }
    bool OnASpawnPoint() const
    {
        WorldMatchWorld const& match = *gameplay.GetMatchWorld();
        GameObject::vec3 const p = player->GetPosition();
        for (int i = 0; i < match.SpawnPointCount(); ++i)
            if (match.SpawnPoint(i).x == p.X && match.SpawnPoint(i).z == p.Z)
                return true;
        return false;
    }

    MenuBase* detailScreen = nullptr;
};

// Dead, the player closes the armory he opened over the death screen: he is placed again on a
// spawn point, alive, with the damage display cleared, and the settings are saved; the armory's
// screens stay for the movie to hide. A second press while it hides asks nothing; once the
// movie says it is hiding, the next death's close places him again.
TEST_F(LevelMatchWithArmoryMovie, ClosingTheArmoryOfADeadPlayerPlacesHimAgainOnce)
{
    Kill();
    Frames(1);
    ASSERT_EQ(hud->CurrentMatchScreen(), Screen::Armory) << "the death opened the armory";
    Show({deathScreen, armoryScreen});
    game->damageClears = game->armoryHides = 0;
    Press("closeArmory");
    EXPECT_FALSE(player->IsDead());
    EXPECT_GT(player->GetHealthPoints(), 0.0f);
    EXPECT_TRUE(OnASpawnPoint());
    EXPECT_EQ(game->damageClears, 1);
    EXPECT_EQ(game->armoryHides, 0) << "the movie hides the armory of one who died";
    EXPECT_EQ(Depth(), 2);
    EXPECT_EQ(gameplay.m_armoryTimer, 0);
    EXPECT_TRUE(std::ifstream(settings.getDefaultSaveFile()).good()) << "the armory's choices are saved";

    // Killed again before the movie has hidden the armory: the press is the same close.
    Kill();
    Press("closeArmory");
    EXPECT_TRUE(player->IsDead());
    EXPECT_FALSE(OnASpawnPoint());
    Press("armoryHidden");
    EXPECT_EQ(gameplay.m_armoryTimer, -1);
    Press("closeArmory");
    EXPECT_FALSE(player->IsDead());
    EXPECT_TRUE(OnASpawnPoint());
    EXPECT_EQ(game->damageClears, 2);
}

// The armory a dead player closed stays his screen until the movie hides it; then it is over, and
// his next death in the match opens it anew, whose close places him again. A hiding armory ends
// only the armory: a lobby shown meanwhile stays.
TEST_F(LevelMatchWithArmoryMovie, OnceTheMovieHidesTheArmoryTheNextDeathOpensItAgain)
{
    Kill();
    Frames(1);
    ASSERT_EQ(hud->CurrentMatchScreen(), Screen::Armory) << "the death opened the armory";
    Show({deathScreen, armoryScreen});
    Press("closeArmory");
    ASSERT_FALSE(player->IsDead());
    EXPECT_TRUE(gameplay.IsInArmoryScreen()) << "shown until the movie hides it";
    Press("armoryHidden");
    Show({});
    EXPECT_FALSE(gameplay.IsInArmoryScreen());
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::None);
    Frames(2);

    // Killed again in the same match: the armory opens anew, its countdown from the start.
    gameplay.m_armoryIdleTimer = 1234;
    hud->m_armorySeconds = 0;
    int const statusBars = hud->m_statusBarUpdates;
    Kill();
    Frames(1);
    EXPECT_TRUE(gameplay.IsInArmoryScreen());
    EXPECT_EQ(hud->m_statusBarUpdates, statusBars + 1) << "the armory came up";
    EXPECT_EQ(gameplay.m_armoryIdleTimer, -1);
    EXPECT_EQ(hud->m_armorySeconds, 30);
    Show({deathScreen, armoryScreen});
    Press("closeArmory");
    EXPECT_FALSE(player->IsDead());
    EXPECT_TRUE(OnASpawnPoint());

    hud->ShowMatchScreen(Screen::Lobby);
    Press("armoryHidden");
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Lobby);
}

// What a close does with the screens on the stack and the player's state.
TEST_F(LevelMatchWithArmoryMovie, TheArmorysCloseRespawnsOnlyADeadPlayerWithTheArmoryOnTopOfTheDeathScreen)
{
    struct Case {
        char const* what;
        bool dead;
        std::vector<MenuBase*> screens;
        bool placed;
        int armoryHides;
        int depthAfter;
    };
    Case const cases[] = {
        {"dead, the armory over the death screen", true, {deathScreen, armoryScreen}, true, 0, 2},
        {"dead, the armory alone", true, {armoryScreen}, true, 0, 1},
        {"dead, a detail over the armory: only the detail goes", true, {deathScreen, armoryScreen, detailScreen}, false, 0, 2},
        {"dead, the armory over another screen: it goes", true, {detailScreen, armoryScreen}, false, 0, 1},
        {"alive, the armory alone: the HUD hides it", false, {armoryScreen}, false, 1, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dead) {
            Kill();
        } else {
            if (player->IsDead())
                sync->RequestRespawn(0);
            ASSERT_FALSE(player->IsDead());
            player->SetPosition({-9999.0f, player->GetPosition().Y, -9999.0f});
        }
        gameplay.m_armoryTimer = -1;
        game->armoryHides = 0;
        Show(c.screens);
        Press("closeArmory");
        EXPECT_EQ(!player->IsDead() && OnASpawnPoint(), c.placed);
        EXPECT_EQ(player->IsDead(), c.dead && !c.placed);
        EXPECT_EQ(game->armoryHides, c.armoryHides);
        EXPECT_EQ(Depth(), c.depthAfter);
    }
}

// The game's HUD over a movie with the match's screens: the death screen, the armory (its
// countdown's timer clip, label and choices), the lobby, the error box and the statistics.
class LevelMatchWithMatchScreens : public LevelMatchWithScreensMovie {
protected:
    // Thirty seconds of frames and the last.
    static constexpr int kTimerFrames = 901;

    void SetUp() override
    {
        LevelMatchWithScreensMovie::SetUp();
        if (HasFatalFailure())
            return;
        menutest::Screen armory = ArmoryScreen();
        std::vector<std::string> frames;
        for (int i = 0; i < kTimerFrames; ++i)
            frames.push_back("f" + std::to_string(i));
        armory.widgets.emplace_back("timerHolder", "mc_timer", frames);
        armory.widgets.emplace_back("lbl_timer", "bg", std::vector<std::string>{});
        armory.widgets.back().field = "lbl";
        menutest::Screen lobby{"menu_matchLobby", {0, 0, 200, 255}};
        lobby.script = LobbyScript();
        menutest::Screen box{"menu_messageBox", {200, 200, 0, 255}};
        box.widgets.emplace_back("lbl_message", "bg", std::vector<std::string>{});
        box.widgets.back().field = "lbl";
        box.widgets.emplace_back("general_Error_Code", "bg", std::vector<std::string>{});
        box.widgets.back().field = "errorCode_lbl";
        menutest::Screen stats{"menu_stats", {200, 0, 200, 255}};
        ASSERT_NO_FATAL_FAILURE(LoadMovie(armory, {lobby, box, stats}, true));
        lobbyScreen = Named("menu_matchLobby");
        boxScreen = Named("menu_messageBox");
        statsScreen = Named("menu_stats");
        ASSERT_TRUE(lobbyScreen && boxScreen && statsScreen);
        ClipMember::Set(lobbyScreen->getCharacter(), "calls", vecta::ASValue(0));
    }
    // The lobby's countdown keeps what it was told: this.remaining, typeof of it in this.kind,
    // and the number of calls in this.calls.
    static swfwriter::Bytes LobbyScript()
    {
        swfwriter::As2Assembler a;
        using A = swfwriter::As2Assembler;
        a.defineFunction("MatchLobbyRemainingTime", {"s"});
        a.pushString("this").op(A::kGetVariable).pushString("remaining").pushString("s").op(A::kGetVariable).op(A::kSetMember);
        a.pushString("this").op(A::kGetVariable).pushString("kind").pushString("s").op(A::kGetVariable).op(A::kTypeOf);
        a.op(A::kSetMember);
        a.pushString("this").op(A::kGetVariable).pushString("calls");
        a.pushString("this").op(A::kGetVariable).pushString("calls").op(A::kGetMember).pushInt(1).op(A::kAdd2);
        a.op(A::kSetMember);
        a.endFunction();
        return a.finish();
    }
    vecta::ASValue LobbyMember(char const* name) { return ClipMember::Get(lobbyScreen->getCharacter(), name); }
    MenuBase* Top() { return menus->GetMenuStackTop(kMovie); }
    vecta::CharacterHandle Find(char const* path, MenuBase* screen)
    {
        return menus->GetRoot(kMovie)->find(path, screen->getCharacter());
    }
    std::string TextOf(char const* path, MenuBase* screen)
    {
        vecta::CharacterHandle field = Find(path, screen);
        return field.isValid() ? std::string(field.getText().c_str()) : std::string("<none>");
    }

    MenuBase* lobbyScreen = nullptr;
    MenuBase* boxScreen = nullptr;
    MenuBase* statsScreen = nullptr;
};

// A death in a running match puts the armory on top of the movie, its choices in the members the
// movie declared as numbers or texts (others untouched) and the local side in the movie's global;
// closing it takes it off the movie.
TEST_F(LevelMatchWithMatchScreens, ADeathPutsTheArmoryOnTheMovieWithItsChoicesAndClosingTakesItAway)
{
    vecta::CharacterHandle const clip = armoryScreen->getCharacter();
    ClipMember::Set(clip, "primChoice", vecta::ASValue(99));
    ClipMember::Set(clip, "secChoice", vecta::ASValue("none"));
    ClipMember::Set(clip, "skillChoice", vecta::ASValue(true));
    bool const terrorist = sync->GetLocalTeam() == 1;
    menus->SetGlobalVariable("isTerrorist", vecta::ASValue(!terrorist), kMovie);
    menus->PushMenu(deathScreen, kMovie);
    Kill();
    Frames(1);
    ASSERT_EQ(hud->CurrentMatchScreen(), Screen::Armory);
    EXPECT_EQ(Top(), armoryScreen) << "the armory is the movie's top menu";
    ASSERT_GE(hud->m_armoryPrimary, 0);
    ASSERT_GE(hud->m_armorySecondary, 0);
    struct Member {
        char const* name;
        bool isString;
        std::string text;
    };
    Member const members[] = {
        {"primChoice", true, std::to_string(hud->m_armoryPrimary)},
        {"secChoice", true, std::to_string(hud->m_armorySecondary)},
        {"skillChoice", false, ""},
        {"noChoice", false, ""},
    };
    for (Member const& m : members) {
        SCOPED_TRACE(m.name);
        vecta::ASValue const v = ClipMember::Get(clip, m.name);
        ASSERT_EQ(v.isString(), m.isString);
        if (m.isString) {
            EXPECT_EQ(std::string(v.toString().c_str()), m.text);
        }
    }
    EXPECT_TRUE(ClipMember::Get(clip, "skillChoice").toBool()) << "a flag member is not the movie's choice";
    vecta::ASValue const side = menus->GetGlobalVariable("isTerrorist", kMovie);
    EXPECT_EQ(side.toBool(), terrorist);

    // Still dead a frame later: the armory is not pushed again.
    int const depth = Depth();
    Frames(1);
    EXPECT_EQ(Depth(), depth);

    hud->HideArmory();
    EXPECT_FALSE(menus->IsMenuInStack(armoryScreen, kMovie));
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::None);
}

// The countdown from the death: the timer clip's frame follows the frames since the death and the
// label shows the seconds left; a refused respawn shows the end at once.
TEST_F(LevelMatchWithMatchScreens, TheArmorysCountdownMovesTheTimerClipAndItsLabel)
{
    struct Case {
        char const* what;
        int updates;
        bool refused;
        int frame;
        char const* seconds;
    };
    // Each update of 100 ms is three frames; the first is the death's own frame.
    Case const cases[] = {
        {"the death's frame", 1, false, 0, "30"},
        {"one update later", 2, false, 3, "29"},
        {"a second later", 11, false, 30, "29"},
        {"past the second", 12, false, 33, "28"},
        {"thirty seconds on", 301, false, 900, "0"},
        {"past the thirty seconds", 305, false, 900, "0"},
        {"a refused respawn", 2, true, 900, "0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (player->IsDead())
            sync->RequestRespawn(0);
        hud->HideArmory();
        Frames(1);
        ASSERT_FALSE(player->IsDead());
        Find("mc_timer", armoryScreen).gotoAndStop(kTimerFrames / 2);
        Find("lbl_timer.lbl", armoryScreen).setText("stale");
        Kill();
        for (int i = 0; i < c.updates; ++i) {
            Frames(1);
            gameplay.m_respawnRefused = c.refused;
        }
        ASSERT_EQ(Top(), armoryScreen);
        EXPECT_EQ(Find("mc_timer", armoryScreen).getCurrentFrame(), c.frame);
        EXPECT_EQ(TextOf("lbl_timer.lbl", armoryScreen), c.seconds);
    }
}

// The lobby pops every menu of the movie and stands alone; the error box shows its message and
// code over the rest, once.
TEST_F(LevelMatchWithMatchScreens, TheLobbyStandsAloneAndTheErrorBoxShowsItsCodeOnce)
{
    Kill();
    Frames(1);
    ASSERT_EQ(Top(), armoryScreen);
    hud->HideArmory();
    menus->PushMenu(deathScreen, kMovie);
    menus->PushMenu(armoryScreen, kMovie);
    gameplay.PushMultiplayerMatchLobby();
    EXPECT_EQ(Top(), lobbyScreen);
    EXPECT_EQ(Depth(), 1) << "the lobby pops the rest";
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Lobby);

    Find("lbl_message.lbl", boxScreen).setText("stale");
    gameplay.m_pendingErrorCode = -2;
    Frames(1);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::ErrorBox);
    EXPECT_EQ(Top(), boxScreen);
    EXPECT_EQ(Depth(), 2);
    EXPECT_EQ(TextOf("general_Error_Code.errorCode_lbl", boxScreen), "-2");
    EXPECT_NE(TextOf("lbl_message.lbl", boxScreen), "stale") << "the message is written";
    Frames(2);
    EXPECT_EQ(Depth(), 2) << "shown once";
}

// The end of a match takes every menu off the movie and leaves the statistics alone on it.
TEST_F(LevelMatchWithMatchScreens, TheMatchsEndLeavesTheStatisticsAloneOnTheMovie)
{
    Kill();
    Frames(1);
    ASSERT_EQ(Top(), armoryScreen);
    menus->PushMenu(deathScreen, kMovie);
    sync->RequestStopMatch();
    Frames(1);
    ASSERT_EQ(gameplay.m_endOfMatchTimer, 5000);
    EXPECT_FALSE(menus->IsMenuInStack(statsScreen, kMovie)) << "not before the delay";
    Frames(1);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::Stats);
    EXPECT_EQ(Top(), statsScreen);
    EXPECT_EQ(Depth(), 1) << "the statistics pop the rest";
    Frames(3);
    EXPECT_EQ(Top(), statsScreen);
    EXPECT_EQ(Depth(), 1) << "pushed once";
}

// The match's screens under a running application, whose link's lobby waits for players: the
// host starts play from it.
class LevelMatchWithMatchScreensUnderApplication : private ApplicationFirst, public LevelMatchWithMatchScreens {
protected:
    bool HostStartsPlay() const override { return true; }
    LinkApplication& App() { return *app; }
};

// The statistics come up over a level whose ambient sounds stop following the player, with the
// player killed before the end standing again, the device free to turn and the status bar shown.
TEST_F(LevelMatchWithMatchScreensUnderApplication, TheStatisticsComeUpWithThePlayerStandingAndTheStatusBarShown)
{
    struct Ambient : MatchSounds {
        void PauseAmbientSoundsUpdate(bool pause) override { paused.push_back(pause); }
        std::vector<bool> paused;
    } sounds;
    Kill();
    Frames(1);
    ASSERT_EQ(Top(), armoryScreen);
    App().ShowStatusBar(false);
    App().EnableOrientationNotification(false);
    sync->RequestStopMatch();
    Frames(1);
    ASSERT_EQ(gameplay.m_endOfMatchTimer, 5000);
    EXPECT_TRUE(player->IsDead()) << "not before the delay";
    EXPECT_FALSE(App().IsStatusBarShown());
    sounds.paused.clear();
    Frames(1);
    ASSERT_EQ(Top(), statsScreen);
    EXPECT_FALSE(player->IsDead());
    EXPECT_GT(player->GetHealthPoints(), 0.0f);
    ASSERT_FALSE(sounds.paused.empty());
    EXPECT_TRUE(sounds.paused.back()) << "the ambient sounds are left paused";
    EXPECT_EQ(App().GetSupportedOrientations(), 12);
    EXPECT_TRUE(App().IsStatusBarShown());
    EXPECT_EQ(Depth(), 1) << "the player's return took nothing else onto the movie";
}

// The player standing again behind the end-of-match statistics gets his controls updated, but
// the game stays paused under them: the statistics button, off, does not take them away.
TEST_F(LevelMatchWithMatchScreensUnderApplication, TheStatisticsStayUpOverThePlayerStandingBehindThem)
{
    game->m_inGameMenuMovieId = kMovie;
    Kill();
    Frames(1);
    ASSERT_EQ(Top(), armoryScreen);
    sync->RequestStopMatch();
    Frames(2);
    ASSERT_EQ(Top(), statsScreen);
    ASSERT_FALSE(player->IsDead());
    ASSERT_TRUE(statsScreen->IsVisible());
    int const updates = game->m_playerControlUpdates;
    Frames(12);
    EXPECT_GE(game->m_playerControlUpdates, updates + 12) << "the controls are updated behind the statistics";
    EXPECT_TRUE(game->IsGamePaused());
    EXPECT_EQ(Top(), statsScreen);
    EXPECT_EQ(Depth(), 1);
}

// Play started from the lobby (no time limit: at once) takes the lobby off the movie. Without a
// time limit the lobby's clip has no countdown to hear.
TEST_F(LevelMatchWithMatchScreens, PlayStartedFromTheLobbyTakesTheLobbyOffTheMovie)
{
    sync->StartNextMatch();
    ASSERT_TRUE(sync->IsInMatchLobby());
    Frames(1);
    ASSERT_EQ(Top(), lobbyScreen);
    EXPECT_EQ(Depth(), 1);
    for (int i = 0; i < 5 && sync->IsInMatchLobby(); ++i)
        Frames(1);
    ASSERT_FALSE(sync->IsInMatchLobby()) << "play started";
    Frames(1);
    EXPECT_EQ(hud->CurrentMatchScreen(), Screen::None);
    EXPECT_FALSE(menus->IsMenuInStack(lobbyScreen, kMovie));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(LobbyMember("calls").toNumber(), 0.0);
}

// The armory and the lobby come up with empty glyph textures, to be filled by their own texts;
// an armory already up clears nothing.
TEST_F(LevelMatchWithMatchScreens, TheArmoryAndTheLobbyComeUpWithEmptyGlyphTextures)
{
    vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(vecta::getDefaultContext());
    ASSERT_NE(glyphs, nullptr);
    vecta::TextureCache* cache = glyphs->getTextureCache();
    ASSERT_NE(cache, nullptr);
    std::uint64_t stamp = cache->resetStamp;
    Kill();
    Frames(1);
    ASSERT_EQ(Top(), armoryScreen);
    EXPECT_NE(cache->resetStamp, stamp) << "the armory cleared them";
    stamp = cache->resetStamp;
    Frames(2);
    EXPECT_EQ(cache->resetStamp, stamp) << "the armory was up already";
    gameplay.PushMultiplayerMatchLobby();
    ASSERT_EQ(Top(), lobbyScreen);
    EXPECT_NE(cache->resetStamp, stamp) << "the lobby cleared them";
}

// A match with a time limit: the lobby between two matches counts down on its clip, told each
// new whole second as a number.
class LevelMatchWithTimedLobby : public LevelMatchWithMatchScreens {
protected:
    int TimeLimit() const override { return 1; }
};

TEST_F(LevelMatchWithTimedLobby, TheLobbysClipCountsTheSecondsToPlay)
{
    sync->StartNextMatch();
    ASSERT_TRUE(sync->IsInMatchLobby());
    std::vector<int> told;
    for (int i = 0; i < 25; ++i) {
        Frames(1);
        ASSERT_EQ(Top(), lobbyScreen);
        int const seconds = sync->GetTimeRemaining() / 1000;
        ASSERT_GT(seconds, 0);
        if (told.empty() || told.back() != seconds)
            told.push_back(seconds);
        EXPECT_EQ(LobbyMember("remaining").toNumber(), double(seconds));
    }
    EXPECT_STREQ(LobbyMember("kind").toCStr(), "number");
    EXPECT_GE(told.size(), 3u) << "2.5 s pass";
    EXPECT_EQ(LobbyMember("calls").toNumber(), double(told.size())) << "once per second";
    EXPECT_TRUE(sync->IsInMatchLobby());
}

// The match's spawn puts the characters' context in the match; the level's unloading takes it out,
// so a level played next in the same run is no match.
TEST_F(LevelMatch, UnloadingTheMatchLevelTakesTheCharactersContextOutOfTheMatch)
{
    CharacterContext& context = player->Context();
    ASSERT_EQ(&context, &CharacterContext::Default()) << "the game's one context for the run";
    EXPECT_TRUE(context.inMatch);
    EXPECT_TRUE(context.isServer);
    EXPECT_TRUE(context.networkActive);
    EXPECT_EQ(context.gameMode, MMS::GAME_MODE_KOTH);
    gameplay.QuitToMenu();
    gameplay.FocusLost();
    ASSERT_FALSE(gameplay.HasWorldSynchronizer());
    EXPECT_FALSE(context.inMatch);
    EXPECT_FALSE(context.isServer);
    EXPECT_FALSE(context.networkActive);
    EXPECT_EQ(context.gameMode, 0);
}

} // namespace
