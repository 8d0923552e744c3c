// The match synchronizer on a recording transport: wire formats, the host's rules against
// forged client messages, ignored ids and the respawn that waits for its match.
#include "../CommsTestSupport.h"
#include "MatchHostFixture.h"
#include "MatchTestSupport.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <vnf/base/ByteWriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using commstest::RecordingComms;
using matchtest::ClientFixture;
using matchtest::FakeMatchWorld;
using matchtest::HostFixture;
using matchtest::Info;
using matchtest::kMapIds;
using matchtest::LastPayload;
using matchtest::PlayerInfoMessage;
using WS = WorldSynchronizer;

namespace {

TEST(WorldSynchronizerFormat, ResetRecordAndBlockBytes)
{
    WS::MatchStateBlock block;
    block.Reset();
    std::uint8_t bytes[WS::kStateBlockSize];
    WS::EncodeBlock(block, bytes);
    std::uint8_t const reset[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0xFF, 0xFF};
    for (int i = 0; i < WS::kMaxPlayers; ++i)
        EXPECT_EQ(std::memcmp(bytes + i * 8, reset, 8), 0) << i;
    std::uint8_t const tail[9] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4};
    EXPECT_EQ(std::memcmp(bytes + 96, tail, 9), 0);
    EXPECT_EQ(block.players[0].GetTeamSigned(), -1);
    EXPECT_EQ(block.players[0].GetMatchXpSigned(), -1);

    block.players[3].SetKills(7);
    block.players[3].SetTeam(1);
    block.players[3].SetMatchXp(1234);
    block.teamScore[1] = -3;
    block.timeRemaining = 70000;
    block.phase = WS::PHASE_RUNNING;
    WS::EncodeBlock(block, bytes);
    WS::MatchStateBlock back;
    WS::DecodeBlock(bytes, back);
    EXPECT_EQ(back.players[3].GetKills(), 7);
    EXPECT_EQ(back.players[3].GetTeamSigned(), 1);
    EXPECT_EQ(back.players[3].GetMatchXpSigned(), 1234);
    EXPECT_EQ(back.teamScore[1], -3);
    EXPECT_EQ(back.timeRemaining, 70000);
    EXPECT_EQ(back.phase, WS::PHASE_RUNNING);
}

TEST(WorldSynchronizerFormat, SettingsTravelWithTheMapIndex)
{
    MultiplayerMatchSettings::SetMapWorldIds(kMapIds);
    MultiplayerMatchSettings s;
    s.SetWorldId(4428);
    s.SetGameMode(MultiplayerMatchSettings::GAME_MODE_CTF);
    std::uint8_t bytes[12];
    WS::EncodeSettings(5, 2, s, bytes);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[4], 3); // map index 3
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(s.GetWorldId(), 4428); // the encoder leaves the settings as they were

    MultiplayerMatchSettings got;
    int id = 0, rev = 0;
    ASSERT_TRUE(WS::DecodeSettings(bytes, id, rev, got));
    EXPECT_EQ(got.GetWorldId(), 4428);
    EXPECT_EQ(got.GetGameMode(), MultiplayerMatchSettings::GAME_MODE_CTF);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(rev, 2);

    // None travels as -1 and stays none; an index off the table changes nothing.
    MultiplayerMatchSettings none;
    WS::EncodeSettings(0, 0, none, bytes);
    EXPECT_EQ(bytes[4], 0xFF);
    ASSERT_TRUE(WS::DecodeSettings(bytes, id, rev, got));
    EXPECT_EQ(got.GetWorldId(), -1);
    bytes[4] = 7;
    bytes[5] = bytes[6] = 0;
    got.SetWorldId(4372);
    EXPECT_FALSE(WS::DecodeSettings(bytes, id, rev, got));
    EXPECT_EQ(got.GetWorldId(), 4372);
}

TEST(WorldSynchronizerHost, TakesPlayersAndPlacesThemOnSpawnPoints)
{
    HostFixture f;
    EXPECT_EQ(f.sync->GetLocalPlayerId(), 0);
    EXPECT_EQ(f.sync->GetPlayerCount(), 3);
    EXPECT_EQ(f.sync->GetSlotHighWater(), 3);
    EXPECT_STREQ(f.sync->GetPlayerInfo(2)->name, "bob");
    EXPECT_FALSE(f.sync->IsHostAlone());
    EXPECT_EQ(f.sync->GetMatchStateBlock().phase, WS::PHASE_RUNNING);
    // Teams are spread: two in one team, one in the other.
    int perTeam[2] = {0, 0};
    for (int i = 0; i < 3; ++i)
        ++perTeam[f.sync->GetMatchStateBlock().players[i].GetTeamSigned()];
    EXPECT_EQ(perTeam[0] + perTeam[1], 3);
    EXPECT_LE(std::abs(perTeam[0] - perTeam[1]), 1);
    for (int i = 0; i < 3; ++i) {
        bool onSpawn = false;
        for (auto const& p : f.world.spawnPoints)
            onSpawn |= p.x == f.world.position[i].x && p.z == f.world.position[i].z;
        EXPECT_TRUE(onSpawn) << i;
        EXPECT_TRUE(f.sync->IsStateReceived(i)) << i;
    }
}

// A team match's first spawns go to the team's start points: at the lobby's start every player
// takes one of his team's (handed out afresh for the match), and one who respawns within the
// first ten seconds of play (or at any time without a time limit) takes the next; later, and
// in the modes without teams, the spawn choice places him.
TEST(WorldSynchronizerHost, ATeamMatchsFirstSpawnsTakeTheTeamsStartPoints)
{
    using MMS = MultiplayerMatchSettings;
    struct Case {
        char const* name;
        int mode, timeLimit, playedMs;
        bool startAtStart, startLater;
    };
    // The time remaining starts ten seconds above the limit: play's first ten seconds end 20 s
    // after the start.
    Case const cases[] = {
        {"team deathmatch, untimed, a minute in", MMS::GAME_MODE_TEAM_DEATHMATCH, 0, 60000, true, true},
        {"team deathmatch, timed, 15 s in", MMS::GAME_MODE_TEAM_DEATHMATCH, 5, 15000, true, true},
        {"team deathmatch, timed, 25 s in", MMS::GAME_MODE_TEAM_DEATHMATCH, 5, 25000, true, false},
        {"capture the flag, timed, 5 s in", MMS::GAME_MODE_CTF, 5, 5000, true, true},
        {"deathmatch", MMS::GAME_MODE_DEATHMATCH, 0, 0, false, false},
        {"king of the hill", MMS::GAME_MODE_KOTH, 5, 5000, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        MMS::SetMapWorldIds(kMapIds);
        RecordingComms comms;
        comms.m_host = true;
        comms.Join(0);
        comms.Join(1);
        FakeMatchWorld world;
        world.startPoints[0] = {{500, 0, 0}, {510, 0, 0}, {520, 0, 0}, {530, 0, 0}};
        world.startPoints[1] = {{-500, 0, 0}, {-510, 0, 0}, {-520, 0, 0}};
        MMS settings;
        settings.SetGameMode(c.mode);
        settings.SetTimeLimit(c.timeLimit);
        settings.SetMaxPlayers(12);
        WS sync(world, &comms, settings);
        sync.Init(Info("host", 3));
        for (std::vector<std::uint8_t> const& m : {PlayerInfoMessage(1, "alice"), PlayerInfoMessage(2, "bob")})
            sync.Dispatch(m.data(), unsigned(m.size()), static_cast<unsigned char>(m[1] - 1));
        // Start points taken in the lobby are free again for the match.
        world.startTaken[0] = world.startTaken[1] = 1;
        sync.StartMatchFromLobby();
        EXPECT_EQ(world.startResets, 1);
        auto const onStartPoint = [&world](int slot, int index) {
            int const t = world.team[slot];
            return t >= 0 && t <= 1 && index < int(world.startPoints[t].size()) &&
                   world.position[slot].x == world.startPoints[t][std::size_t(index)].x;
        };
        auto const onSpawnPoint = [&world](int slot) {
            for (MatchPosition const& p : world.spawnPoints)
                if (p.x == world.position[slot].x && p.z == world.position[slot].z)
                    return true;
            return false;
        };
        // Each team's players on its start points in turn.
        int seen[2] = {0, 0};
        for (int slot = 0; slot < 3; ++slot) {
            if (c.startAtStart) {
                int const t = world.team[slot];
                ASSERT_TRUE(t == 0 || t == 1) << slot;
                EXPECT_TRUE(onStartPoint(slot, seen[t]++)) << "player " << slot << " at " << world.position[slot].x;
            } else {
                EXPECT_TRUE(onSpawnPoint(slot)) << "player " << slot << " at " << world.position[slot].x;
            }
        }
        sync.Update(c.playedMs);
        ASSERT_EQ(sync.RequestRespawn(1), 1);
        int const t = world.team[1];
        if (c.startLater)
            EXPECT_TRUE(onStartPoint(1, seen[t])) << "the respawn at " << world.position[1].x;
        else
            EXPECT_TRUE(onSpawnPoint(1)) << "the respawn at " << world.position[1].x;
    }
}

TEST(WorldSynchronizerHost, AcceptsAFairHitFromTheSendersOwnPlayer)
{
    HostFixture f;
    f.Feed({WS::MSG_HIT, 2, 1, 0, 123, 0}, 0); // 12.3 from player 1 to player 2
    ASSERT_EQ(f.world.damage.size(), 1u);
    EXPECT_EQ(f.world.damage[0].victim, 2);
    EXPECT_EQ(f.world.damage[0].attacker, 1);
    EXPECT_NEAR(f.world.damage[0].damage, 12.3f, 1e-4);
    EXPECT_EQ(f.sync->GetRefusedCount(), 0u);
}

struct Forged {
    char const* name;
    std::vector<std::uint8_t> message;
};

// Each message comes from device 0 (player 1) and asks for something player 1 may not do.
class WorldSynchronizerForged : public ::testing::TestWithParam<Forged> {};

TEST_P(WorldSynchronizerForged, ChangesNothingAndIsLogged)
{
    HostFixture f;
    f.world.health[1] = GetParam().name == std::string("shot from a dead player") ? 0.f : 100.f;
    std::uint8_t before[WS::kStateBlockSize];
    WS::EncodeBlock(f.sync->GetMatchStateBlock(), before);
    MatchPosition const where2 = f.world.position[2];
    int const matchId = f.sync->GetMatchId();
    size_t const sentBefore = f.comms.sent.size();

    f.Feed(GetParam().message, 0);

    EXPECT_GT(f.sync->GetRefusedCount() + f.sync->GetMalformedCount(), 0u);
    EXPECT_TRUE(f.world.damage.empty());
    EXPECT_TRUE(f.world.throws.empty());
    EXPECT_TRUE(f.world.sticks.empty());
    EXPECT_TRUE(f.world.deploys.empty());
    std::uint8_t after[WS::kStateBlockSize];
    WS::EncodeBlock(f.sync->GetMatchStateBlock(), after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(f.world.position[2].x, where2.x);
    EXPECT_EQ(f.world.position[2].z, where2.z);
    EXPECT_EQ(f.sync->GetPlayerCount(), 3);
    EXPECT_EQ(f.sync->GetMatchId(), matchId);
    EXPECT_EQ(f.comms.sent.size(), sentBefore);
}

std::vector<std::uint8_t> StateBlockMessage()
{
    WS::MatchStateBlock b;
    b.Reset();
    b.players[1].SetKills(99);
    b.phase = WS::PHASE_COMPLETED;
    std::uint8_t bytes[WS::kStateBlockSize];
    WS::EncodeBlock(b, bytes);
    std::vector<std::uint8_t> m;
    vnf::ByteWriter(m).u8(WS::MSG_SYNC_MATCH_STATE).i32(1).i32(100).bytes(bytes, sizeof bytes).u8(1).u8(WS::MSG_SYNC_PLAYER_INFO);
    return m;
}

std::vector<std::uint8_t> WorldStateFor(int id)
{
    std::vector<std::uint8_t> m;
    vnf::ByteWriter(m).u8(WS::MSG_SYNC_WORLD_STATE).i32(1).u8(std::uint8_t(id)).f32(500).f32(0).f32(500);
    return m;
}

// A grenade (or with rocket, a rocket) message: projectile index, thrower, position, velocity
// and, for a grenade, its fuse.
std::vector<std::uint8_t> Projectile(bool rocket, int index, int thrower, float x = 10, int fuse = 2000)
{
    std::vector<std::uint8_t> m;
    vnf::ByteWriter w(m);
    w.u8(rocket ? WS::MSG_THROW_ROCKET : WS::MSG_THROW_GRENADE).i32(index).u8(std::uint8_t(thrower));
    w.f32(x).f32(1).f32(2).f32(0).f32(300).f32(500);
    if (!rocket)
        w.i32(fuse);
    return m;
}

// A deployed network object: owner, object, position.
std::vector<std::uint8_t> Deployed(int owner, int object, float x = 10)
{
    std::vector<std::uint8_t> m;
    vnf::ByteWriter(m).u8(WS::MSG_SPAWN_NETWORK_OBJECT).u8(std::uint8_t(owner)).u8(std::uint8_t(object)).f32(x).f32(0).f32(5);
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorldSynchronizerForged,
    ::testing::Values(
        Forged{"hit in another player's name", {WS::MSG_HIT, 0, 2, 0, 100, 0}},
        Forged{"shot from a dead player", {WS::MSG_HIT, 2, 1, 0, 100, 0}},
        Forged{"hit on a victim id out of range", {WS::MSG_HIT, 200, 1, 0, 100, 0}},
        Forged{"hit on an empty slot", {WS::MSG_HIT, 11, 1, 0, 100, 0}},
        Forged{"hit with a kind out of range", {WS::MSG_HIT, 2, 1, 99, 100, 0}},
        Forged{"hit with negative damage", {WS::MSG_HIT, 2, 1, 0, 0x00, 0x80}},
        Forged{"hit cut short", {WS::MSG_HIT, 2, 1, 0}},
        Forged{"respawn for another player", {WS::MSG_REQUEST_RESPAWN, 2}},
        Forged{"respawn id out of range", {WS::MSG_REQUEST_RESPAWN, 250}},
        Forged{"respawn broadcast from a client", {WS::MSG_RESPAWN, 1, 0, 0, 0, 2, 0, 0, 0x7A, 0x44, 0, 0, 0, 0, 0, 0, 0x7A, 0x44, 0, 0, 0, 0}},
        Forged{"scores it did not earn", StateBlockMessage()},
        Forged{"settings from a client", {WS::MSG_SYNC_SETTINGS, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        Forged{"world state of another player", WorldStateFor(2)},
        Forged{"world state of an id out of range", WorldStateFor(40)},
        Forged{"world state cut short", {WS::MSG_SYNC_WORLD_STATE, 1, 0, 0, 0, 1, 0, 0}},
        Forged{"team out of range", {WS::MSG_REQUEST_CHANGE_TEAM, 1, 5}},
        Forged{"team of another player", {WS::MSG_REQUEST_CHANGE_TEAM, 2, 0}},
        Forged{"rank of another player", {WS::MSG_UPDATE_PLAYER_RANK, 2, 50}},
        Forged{"rank out of range", {WS::MSG_UPDATE_PLAYER_RANK, 1, 200}},
        Forged{"disconnect of another player", {WS::MSG_DISCONNECT, 2}},
        Forged{"start of play", {WS::MSG_START_MATCH, 1, 0, 0, 0}},
        Forged{"player info for another slot", PlayerInfoMessage(4, "mallory")},
        Forged{"player info id out of range", PlayerInfoMessage(12, "mallory")},
        Forged{"grenade in another player's name", Projectile(false, 0, 2)},
        Forged{"grenade in the host's name", Projectile(false, 0, 0)},
        Forged{"grenade of no known type", Projectile(false, 9, 1)},
        Forged{"grenade at no place", Projectile(false, 0, 1, std::nanf(""))},
        Forged{"grenade with an endless fuse", Projectile(false, 0, 1, 10, 2000000)},
        Forged{"grenade cut short", {WS::MSG_THROW_GRENADE, 0, 0, 0, 0, 1, 0, 0}},
        Forged{"rocket in another player's name", Projectile(true, 7, 2)},
        Forged{"rocket of no known type", Projectile(true, -1, 1)},
        Forged{"sticky grenade in another player's name", {WS::MSG_ATTACH_STICKY_GRENADE, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        Forged{"sticky grenade on nobody's slot", {WS::MSG_ATTACH_STICKY_GRENADE, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        Forged{"sticky grenade cut short", {WS::MSG_ATTACH_STICKY_GRENADE, 1, 0, 0, 0}},
        Forged{"kill streak restored by a client", {WS::MSG_RESTORE_KILL_STREAK, 0, 0, 0, 0, 1, 3, 2}},
        Forged{"kick by a client of the lobby owner's host", {WS::MSG_KICK_OUT_PLAYER, 2}},
        Forged{"network object in another player's name", Deployed(2, 12)},
        Forged{"network object that is a player", Deployed(1, 2)},
        Forged{"network object beyond the level's", Deployed(1, 14)},
        Forged{"network object at no place", Deployed(1, 12, std::nanf(""))},
        Forged{"network object cut short", {WS::MSG_SPAWN_NETWORK_OBJECT, 1, 12, 0, 0}}),
    [](::testing::TestParamInfo<Forged> const& i) {
        std::string n = i.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(WorldSynchronizerHost, IgnoredIdsAreConsumedWithoutEffect)
{
    HostFixture f;
    size_t const sentBefore = f.comms.sent.size();
    for (int id : {12, 19, 22, 28, 54, 60, 200, 255}) {
        std::vector<std::uint8_t> m = {std::uint8_t(id), 2, 1, 0, 100, 0};
        f.Feed(m, 0);
    }
    EXPECT_EQ(f.comms.sent.size(), sentBefore);
    EXPECT_EQ(f.sync->GetRefusedCount(), 0u);
    EXPECT_EQ(f.sync->GetMalformedCount(), 0u);
    EXPECT_TRUE(f.world.damage.empty());
}

TEST(WorldSynchronizerHost, NoHitCountsInTheFirstTenSecondsOrAfterTheEnd)
{
    HostFixture f;
    MultiplayerMatchSettings timed;
    timed.SetTimeLimit(5);
    WS sync(f.world, &f.comms, timed);
    sync.Init(Info("host", 1));
    sync.StartMatchFromLobby();
    // The time remaining starts ten seconds above the limit.
    EXPECT_FALSE(sync.ValidateHit(0, -1, 10, 0));
    EXPECT_FALSE(sync.RequestHit(0, -1, 10, 0));
    EXPECT_TRUE(f.sync->ValidateHit(2, 1, 10, 0));
    f.sync->FinishMatch();
    EXPECT_FALSE(f.sync->ValidateHit(2, 1, 10, 0));
}

TEST(WorldSynchronizerHost, ADroppedDeviceLosesItsPlayer)
{
    HostFixture f;
    f.comms.m_connectedSlot[1] = 0;
    f.sync->Update(16);
    EXPECT_FALSE(f.sync->IsSlotOccupied(2));
    EXPECT_FALSE(f.world.present[2]);
    EXPECT_EQ(LastPayload(f.comms).at(0), WS::MSG_SYNC_MATCH_STATE);
}

TEST(WorldSynchronizerHost, APlayerLeavingByHisOwnDeviceIsRemovedAndPublished)
{
    HostFixture f;
    f.Feed({WS::MSG_DISCONNECT, 2}, 1);
    f.sync->Update(16);
    EXPECT_FALSE(f.sync->IsSlotOccupied(2));
    EXPECT_EQ(f.sync->GetSlotHighWater(), 2);
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[2].GetState(), 0);
    EXPECT_EQ(f.sync->GetRefusedCount(), 0u);
}

// The lobby hears of each player's info and of each device that went away, and the result it
// then asks for names the newcomer at once.
TEST(WorldSynchronizerHost, TheLobbyHearsOfPlayersComingAndGoingAndTheResultListsThem)
{
    HostFixture f;
    int heard = 0;
    f.sync->onLobbyPlayersChanged = [&heard] { ++heard; };
    EXPECT_EQ(f.sync->GetMatchResult().playerCount, 3);
    f.comms.Join(2);
    f.Feed(PlayerInfoMessage(3, "carol"), 2);
    EXPECT_EQ(heard, 1);
    WS::MatchResult const& r = f.sync->GetMatchResult();
    ASSERT_EQ(r.playerCount, 4) << "the result was not made again for the newcomer";
    bool listed = false;
    for (int i = 0; i < r.playerCount; ++i)
        listed |= std::string(r.players[i].info->name) == "carol";
    EXPECT_TRUE(listed);
    f.comms.m_connectedSlot[2] = 0;
    f.sync->Update(16);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(f.sync->GetMatchResult().playerCount, 3);
    // One who says he leaves.
    f.Feed({WS::MSG_DISCONNECT, 2}, 1);
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(f.sync->GetMatchResult().playerCount, 2);
}

TEST(WorldSynchronizerHost, ASettingsRequestIsAnsweredToTheSenderOnly)
{
    HostFixture f;
    f.Feed({WS::MSG_REQUEST_SETTINGS, 1}, 1);
    std::vector<std::uint8_t> const reply = LastPayload(f.comms);
    ASSERT_EQ(reply.size(), 13u);
    EXPECT_EQ(reply[0], WS::MSG_SYNC_SETTINGS);
    EXPECT_EQ(reply[1], std::uint8_t(f.sync->GetMatchId()));
    EXPECT_EQ(f.comms.sent.back().slot, 1u);
}

TEST(WorldSynchronizerScores, KillsCountOnlyForTheHostsDecisionsAndEndTheMatchAtTheLimit)
{
    HostFixture f;
    f.sync->StartMatchFromLobby();
    f.Feed({WS::MSG_CONFIRM_RESPAWN, 1}, 0);
    f.Feed({WS::MSG_CONFIRM_RESPAWN, 2}, 1);
    auto const& block = f.sync->GetMatchStateBlock();
    int const t1 = block.players[1].GetTeamSigned();
    int const t2 = block.players[2].GetTeamSigned();
    ASSERT_NE(t1, t2);
    // Two head shots of 60 from player 1 kill player 2.
    f.Feed({WS::MSG_HIT, 2, 1, 1, 0x58, 0x02}, 0);
    f.Feed({WS::MSG_HIT, 2, 1, 1, 0x58, 0x02}, 0);
    EXPECT_EQ(block.players[1].GetKills(), 1);
    EXPECT_EQ(block.players[1].GetHeadshots(), 1);
    EXPECT_EQ(block.players[2].GetDeaths(), 1);
    EXPECT_EQ(block.teamScore[t1], 1);
    // A kill in a running match sends no match state: every device counts the deaths it sees.
    EXPECT_NE(LastPayload(f.comms).at(0), WS::MSG_SYNC_MATCH_STATE);
    // A dead player's shots count for nothing.
    f.Feed({WS::MSG_HIT, 1, 2, 0, 0x58, 0x02}, 1);
    EXPECT_EQ(block.players[2].GetKills(), 0);
    // The score limit ends the match.
    f.settings.SetScoreLimit(2);
    WS sync(f.world, &f.comms, f.settings);
    sync.Init(Info("host", 1));
    f.world.present[1] = false;
    f.world.health[2] = 100;
    sync.Dispatch(PlayerInfoMessage(1, "alice").data(), 22, 0);
    sync.StartMatchFromLobby();
    int const a = sync.GetMatchStateBlock().players[0].GetTeamSigned();
    ASSERT_NE(a, sync.GetMatchStateBlock().players[1].GetTeamSigned());
    sync.CountKill(0, 1, false);
    EXPECT_FALSE(sync.IsMatchFinished());
    sync.CountKill(0, 1, false);
    EXPECT_EQ(sync.GetMatchStateBlock().phase, WS::PHASE_COMPLETED);
    // The kill that ends the match publishes the final block.
    EXPECT_EQ(LastPayload(f.comms).at(0), WS::MSG_SYNC_MATCH_STATE);
    sync.CountKill(0, 1, false);
    EXPECT_EQ(sync.GetMatchStateBlock().teamScore[a], 2);
}

// A client whose transport never sends: it is fed the host's messages by hand.
TEST(WorldSynchronizerClient, ARespawnOfALaterMatchWaitsInTheQueue)
{
    commstest::FakeClock clock;
    RecordingComms comms;
    comms.Join(0);
    comms.m_connectionId = 1;
    FakeMatchWorld world;
    MultiplayerMatchSettings settings;
    settings.SetTimeLimit(0);
    WS sync(world, &comms, settings);
    sync.Init(Info("alice", 2));
    EXPECT_EQ(LastPayload(comms).at(0), WS::MSG_SYNC_PLAYER_INFO);
    ASSERT_EQ(sync.GetMatchId(), -1);

    // A respawn for match 0 arrives through the transport before the match state of match 0.
    std::vector<std::uint8_t> respawn;
    vnf::ByteWriter(respawn).u8(WS::MSG_RESPAWN).i32(0).u8(1).f32(7).f32(0).f32(8).f32(0);
    auto const deliver = [&](std::vector<std::uint8_t> const& payload) {
        std::vector<std::uint8_t> m = {MP_MSG_GAME, std::uint8_t(payload.size() + 3), std::uint8_t((payload.size() + 3) >> 8)};
        m.insert(m.end(), payload.begin(), payload.end());
        std::vector<std::uint8_t> datagram(Comms::kHeaderSize, 0);
        datagram.insert(datagram.end(), m.begin(), m.end());
        ASSERT_TRUE(comms.OnDataRecv(datagram.data(), unsigned(datagram.size()), 0));
    };
    deliver(respawn);
    sync.Update(16);
    EXPECT_EQ(world.position[1].x, 0.f);
    sync.Update(16);
    EXPECT_EQ(world.position[1].x, 0.f);

    // The host's settings with match id 0: the waiting respawn is applied in a later frame.
    std::vector<std::uint8_t> s = {WS::MSG_SYNC_SETTINGS, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    deliver(s);
    sync.Update(16);
    EXPECT_EQ(sync.GetMatchId(), 0);
    sync.Update(16);
    EXPECT_EQ(world.position[1].x, 7.f);
    EXPECT_EQ(world.position[1].z, 8.f);
    EXPECT_EQ(LastPayload(comms).at(0), WS::MSG_CONFIRM_RESPAWN);
}

// A client that has heard of no match yet takes the host's settings and their match id; it has
// no match to leave for the next.
TEST(WorldSynchronizerClient, TheFirstSettingsStartNoNextMatch)
{
    ClientFixture f;
    ASSERT_EQ(f.sync->GetMatchId(), -1);
    int next = 0;
    f.sync->onNextMatch = [&] { ++next; };
    f.Feed({WS::MSG_SYNC_SETTINGS, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0});
    EXPECT_EQ(f.sync->GetMatchId(), 3);
    EXPECT_EQ(next, 0);
    f.Feed({WS::MSG_SYNC_SETTINGS, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0});
    EXPECT_EQ(f.sync->GetMatchId(), 4);
    EXPECT_EQ(next, 1) << "the host moved on to match 4";
}

TEST(WorldSynchronizerClient, RequestsApplyLocallyWhileApplyingTheHostsData)
{
    commstest::FakeClock clock;
    FakeMatchWorld world;
    MultiplayerMatchSettings settings;
    // Without a transport everything is applied here and nothing is sent.
    WS alone(world, nullptr, settings);
    alone.Update(16);
    EXPECT_EQ(alone.RequestHit(0, -1, 5, 0), 0); // no player 0 yet: not valid
    RecordingComms comms;
    comms.Join(0);
    comms.m_connectionId = 1;
    WS sync(world, &comms, settings);
    sync.Init(Info("alice", 2));
    size_t const sent = comms.sent.size();
    EXPECT_EQ(sync.RequestHit(0, 1, 5, 0), 0);
    EXPECT_EQ(comms.sent.size(), sent + 1);
    EXPECT_EQ(sync.RequestRespawn(1), 0);
    EXPECT_EQ(comms.sent.size(), sent + 2);
}


TEST(WorldSynchronizerPlayers, PlayerInfoBytes)
{
    ClientFixture f;
    // The client's own record: id, name padded with NULs to 16, the bits little-endian.
    std::vector<std::uint8_t> expected = {WS::MSG_SYNC_PLAYER_INFO, 1, 'a', 'l', 'i', 'c', 'e'};
    expected.resize(2 + 16, 0);
    std::uint32_t const bits = 2u << 21;
    for (int i = 0; i < 4; ++i)
        expected.push_back(std::uint8_t(bits >> (8 * i)));
    EXPECT_EQ(LastPayload(f.comms), expected);
}

TEST(WorldSynchronizerPlayers, TheHostsListSpawnsOnceRemovesTheUnlistedAndSkipsBadIds)
{
    ClientFixture f;
    f.Feed(ClientFixture::State(1, {{0, "host"}, {1, "alice"}, {2, "bob"}}));
    EXPECT_EQ(f.sync->GetPlayerCount(), 3);
    int const spawns = f.world.spawns;
    // The same list again spawns nobody twice.
    f.Feed(ClientFixture::State(2, {{0, "host"}, {1, "alice"}, {2, "bob"}}));
    EXPECT_EQ(f.world.spawns, spawns);
    // A record with an id above 11 is skipped whole; the records after it still count, and
    // bob, no longer listed, has left.
    f.Feed(ClientFixture::State(3, {{0, "host"}, {40, "ghost"}, {1, "alice"}, {3, "carol"}}));
    EXPECT_TRUE(f.sync->IsSlotOccupied(3));
    EXPECT_STREQ(f.sync->GetPlayerInfo(3)->name, "carol");
    EXPECT_FALSE(f.sync->IsSlotOccupied(2));
    EXPECT_FALSE(f.world.present[2]);
    EXPECT_EQ(f.sync->GetMalformedCount(), 1u);
}

// A client's lobby hears of each player the host's list adds or drops (a third joining after
// him, one leaving), not of a list that names the same players again.
TEST(WorldSynchronizerPlayers, TheClientsLobbyHearsOfPlayersTheHostsListAddsOrDrops)
{
    ClientFixture f;
    int heard = 0;
    f.sync->onLobbyPlayersChanged = [&heard] { ++heard; };
    struct Step {
        std::vector<std::pair<int, char const*>> players;
        int heard;
    };
    Step const steps[] = {
        {{{0, "host"}, {1, "alice"}}, 1},
        {{{0, "host"}, {1, "alice"}}, 1},
        {{{0, "host"}, {1, "alice"}, {2, "carol"}}, 2},
        {{{0, "host"}, {1, "alice"}, {2, "carol"}}, 2},
        {{{1, "alice"}, {2, "carol"}}, 3},
    };
    int revision = 1;
    for (Step const& step : steps) {
        SCOPED_TRACE(revision);
        f.Feed(ClientFixture::State(revision++, step.players));
        EXPECT_EQ(heard, step.heard);
    }
}

TEST(WorldSynchronizerPlayers, AStaleRevisionIsIgnoredAndTheOwnExperienceKept)
{
    ClientFixture f;
    f.Feed(ClientFixture::State(5, {{0, "host"}, {1, "alice"}}, 4));
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[0].GetKills(), 4);
    // The host's block holds -1 for our experience; ours stays.
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[1].GetMatchXpSigned(), 0);
    f.Feed(ClientFixture::State(4, {{0, "host"}, {1, "alice"}}, 9));
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[0].GetKills(), 4);
    EXPECT_EQ(f.sync->GetRevision(), 5);
}

TEST(WorldSynchronizerPlayers, TheHostRelaysARankOnlyForTheSendersPlayer)
{
    HostFixture f;
    int rankChanges = 0;
    f.sync->onPlayerRankChanged = [&] { ++rankChanges; };
    f.Feed({WS::MSG_UPDATE_PLAYER_RANK, 1, 42}, 0);
    EXPECT_EQ(f.sync->GetPlayerInfo(1)->GetRank(), 42);
    EXPECT_EQ(rankChanges, 1) << "the name tags are told";
    EXPECT_EQ(LastPayload(f.comms), (std::vector<std::uint8_t>{WS::MSG_UPDATE_PLAYER_RANK, 1, 42}));
    // One datagram per device, the sender's included.
    ASSERT_GE(f.comms.sent.size(), 2u);
    EXPECT_EQ(f.comms.sent[f.comms.sent.size() - 2].slot, 0u);
    EXPECT_EQ(f.comms.sent.back().slot, 1u);
    f.Feed({WS::MSG_UPDATE_PLAYER_RANK, 2, 60}, 0);
    EXPECT_EQ(f.sync->GetPlayerInfo(2)->GetRank(), 5);
    EXPECT_EQ(rankChanges, 1) << "a refused rank changes no tag";
}

TEST(WorldSynchronizerPlayers, AClientsTeamChangeIsPublished)
{
    HostFixture f;
    int const team = f.sync->GetMatchStateBlock().players[1].GetTeamSigned();
    f.Feed({WS::MSG_REQUEST_CHANGE_TEAM, 1, std::uint8_t(1 - team)}, 0);
    EXPECT_EQ(f.sync->GetMatchStateBlock().players[1].GetTeamSigned(), 1 - team);
    EXPECT_EQ(LastPayload(f.comms).at(0), WS::MSG_SYNC_MATCH_STATE);
}

// A side holds six players at most: the seventh player asking for it, and then the host's own,
// stay where they are; once a place there is free, the host's player moves in.
TEST(WorldSynchronizerPlayers, ATeamChangeIntoASideOfSixIsRefused)
{
    HostFixture f;
    for (int device = 2; device <= 7; ++device) {
        f.comms.Join(unsigned(device));
        f.Feed(PlayerInfoMessage(device + 1, "more"), std::uint8_t(device));
        ASSERT_TRUE(f.sync->IsSlotOccupied(device + 1)) << "player " << device + 1;
    }
    auto team = [&](int player) { return f.sync->GetMatchStateBlock().players[player].GetTeamSigned(); };
    auto onTeamOne = [&] {
        int n = 0;
        for (int p = 0; p < WS::kMaxPlayers; ++p)
            n += f.sync->IsSlotOccupied(p) && team(p) == 1;
        return n;
    };
    int refusedPlayer = -1;
    for (int player = 2; player <= 8; ++player) {
        if (team(player) == 1)
            continue;
        bool const room = onTeamOne() < WS::kTeamCapacity;
        unsigned const refused = f.sync->GetRefusedCount();
        f.Feed({WS::MSG_REQUEST_CHANGE_TEAM, std::uint8_t(player), 1}, std::uint8_t(player - 1));
        EXPECT_EQ(team(player), room ? 1 : 0) << "player " << player;
        EXPECT_EQ(f.sync->GetRefusedCount(), refused + (room ? 0u : 1u)) << "player " << player;
        if (!room && refusedPlayer < 0)
            refusedPlayer = player;
    }
    ASSERT_GE(refusedPlayer, 0) << "the side never filled";
    EXPECT_EQ(onTeamOne(), WS::kTeamCapacity);

    ASSERT_EQ(team(0), 0);
    f.sync->RequestChangeTeam(1);
    EXPECT_EQ(team(0), 0) << "the host's own player into a full side";
    f.Feed({WS::MSG_REQUEST_CHANGE_TEAM, 1, 0}, 0);
    ASSERT_EQ(team(1), 0);
    f.sync->RequestChangeTeam(1);
    EXPECT_EQ(team(0), 1) << "a place came free";
    EXPECT_EQ(LastPayload(f.comms).at(0), WS::MSG_SYNC_MATCH_STATE);
}

// A newcomer takes the smaller side while it holds no more than the match's largest number of
// players; once both hold more, he has no side and no character.
TEST(WorldSynchronizerPlayers, NoSideTakesANewcomerPastTheLargestNumberOfPlayers)
{
    commstest::FakeClock clock;
    RecordingComms comms;
    comms.m_host = true;
    FakeMatchWorld world;
    MultiplayerMatchSettings settings;
    settings.SetGameMode(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH);
    settings.SetTimeLimit(0);
    settings.SetMaxPlayers(1);
    WS sync(world, &comms, settings);
    sync.Init(Info("host", 3));
    auto team = [&](int player) { return sync.GetMatchStateBlock().players[player].GetTeamSigned(); };
    ASSERT_EQ(team(0), 0);
    char const* const names[] = {"alice", "bob", "carol", "dave"};
    int const sides[] = {1, 0, 1, -1};
    for (int device = 0; device < 4; ++device) {
        int const player = device + 1;
        SCOPED_TRACE(names[device]);
        comms.Join(unsigned(device));
        std::vector<std::uint8_t> m = PlayerInfoMessage(player, names[device]);
        sync.Dispatch(m.data(), unsigned(m.size()), std::uint8_t(device));
        EXPECT_EQ(team(player), sides[device]);
        EXPECT_EQ(sync.IsSlotOccupied(player), sides[device] >= 0);
        EXPECT_EQ(sync.GetMatchStateBlock().players[player].GetState(), sides[device] >= 0 ? 1 : 0);
    }
    EXPECT_EQ(sync.GetPlayerCount(), 4);
}

// The sides are told (name tags and markers made again) only when a slot's character, team or
// outfit changed: a score, or the same sides again, change nothing.
TEST(WorldSynchronizerPlayers, TheSidesAreToldOnlyWhenASlotsCharacterTeamOrOutfitChanged)
{
    struct Player {
        int id;
        char const* name;
        int team;
        int model;
        int kills;
    };
    auto state = [](int revision, std::vector<Player> const& players) {
        WS::MatchStateBlock b;
        b.Reset();
        b.phase = WS::PHASE_RUNNING;
        for (Player const& p : players) {
            b.players[p.id].SetTeam(p.team);
            b.players[p.id].b = (b.players[p.id].b & ~(0x1Fu << 7)) | std::uint32_t(p.model) << 7;
            b.players[p.id].SetKills(p.kills);
        }
        std::uint8_t bytes[WS::kStateBlockSize];
        WS::EncodeBlock(b, bytes);
        std::vector<std::uint8_t> m;
        vnf::ByteWriter w(m);
        w.u8(WS::MSG_SYNC_MATCH_STATE).i32(0).i32(revision).bytes(bytes, sizeof bytes).u8(0).u8(WS::MSG_SYNC_PLAYER_INFO);
        for (Player const& p : players) {
            WS::PlayerInfo const info = Info(p.name, 4);
            w.u8(std::uint8_t(p.id)).bytes(info.name, 16).u32(info.bits);
        }
        return m;
    };
    ClientFixture f;
    int told = 0;
    f.sync->onFactionsChanged = [&] { ++told; };
    Player const host{0, "host", 0, 0, 0}, alice{1, "alice", 1, 0, 0}, bob{2, "bob", 1, 2, 0};
    struct Step {
        char const* what;
        std::vector<Player> players;
        bool told;
    } const steps[] = {
        {"the first state: the host's character comes", {host, alice}, true},
        {"the same sides", {host, alice}, false},
        {"a kill", {{0, "host", 0, 0, 3}, alice}, false},
        {"the host changes team", {{0, "host", 1, 0, 3}, alice}, true},
        {"the host changes outfit", {{0, "host", 1, 4, 3}, alice}, true},
        {"bob joins", {{0, "host", 1, 4, 3}, alice, bob}, true},
        {"bob scores", {{0, "host", 1, 4, 3}, alice, {2, "bob", 1, 2, 1}}, false},
        {"bob changes outfit", {{0, "host", 1, 4, 3}, alice, {2, "bob", 1, 5, 1}}, true},
        {"bob leaves", {{0, "host", 1, 4, 3}, alice}, true},
        {"nobody else left", {{0, "host", 1, 4, 3}, alice}, false},
    };
    int revision = 0;
    for (Step const& step : steps) {
        told = 0;
        f.Feed(state(++revision, step.players));
        EXPECT_EQ(f.sync->GetRevision(), revision) << step.what << ": taken";
        EXPECT_EQ(told, step.told ? 1 : 0) << step.what;
    }
    EXPECT_EQ(f.sync->GetMalformedCount(), 0u);
}

// The sides' news is also the lobby's (it lists the players again): on a client in a team
// match, what the result says when the news comes is already the host's new state (a newcomer,
// a side changed, one who left), whenever that state comes.
TEST(WorldSynchronizerPlayers, WhenAClientHearsOfNewSidesTheResultIsTheHostsNewState)
{
    using MMS = MultiplayerMatchSettings;
    struct Player {
        int id;
        char const* name;
        int team;
    };
    auto state = [](int revision, std::vector<Player> const& players) {
        WS::MatchStateBlock b;
        b.Reset();
        b.phase = WS::PHASE_LOBBY;
        for (Player const& p : players) {
            b.players[p.id].SetState(1);
            b.players[p.id].SetTeam(p.team);
        }
        std::uint8_t bytes[WS::kStateBlockSize];
        WS::EncodeBlock(b, bytes);
        std::vector<std::uint8_t> m;
        vnf::ByteWriter w(m);
        w.u8(WS::MSG_SYNC_MATCH_STATE).i32(0).i32(revision).bytes(bytes, sizeof bytes);
        w.u8(MMS::GAME_MODE_TEAM_DEATHMATCH).u8(WS::MSG_SYNC_PLAYER_INFO);
        for (Player const& p : players) {
            WS::PlayerInfo const info = Info(p.name, 4);
            w.u8(std::uint8_t(p.id)).bytes(info.name, 16).u32(info.bits);
        }
        return m;
    };
    RecordingComms comms;
    comms.Join(0);
    comms.m_connectionId = 1;
    FakeMatchWorld world;
    MMS settings;
    settings.SetGameMode(MMS::GAME_MODE_TEAM_DEATHMATCH);
    WS sync(world, &comms, settings);
    sync.Init(Info("alice", 2));
    // Each player's name and team as the result lists them, by name.
    std::vector<std::string> heard;
    sync.onFactionsChanged = [&] {
        WS::MatchResult const& r = sync.GetMatchResult();
        std::vector<std::string> listed;
        for (int i = 0; i < r.playerCount; ++i)
            listed.push_back(std::string(r.players[i].info->name) + ":" +
                             std::to_string(r.players[i].team ? int(r.players[i].team->team) : -1));
        std::sort(listed.begin(), listed.end());
        std::string names;
        for (std::string const& n : listed)
            names += (names.empty() ? "" : " ") + n;
        heard.push_back(names);
    };
    Player const host{0, "host", 0}, alice{1, "alice", 1}, bob{2, "bob", 0};
    struct Step {
        char const* what;
        std::vector<Player> players;
        char const* heard; // the result when the news came; null: no news
    } const steps[] = {
        {"the first state names the host", {host, alice}, "alice:1 host:0"},
        {"the same list again", {host, alice}, nullptr},
        {"bob joins", {host, alice, bob}, "alice:1 bob:0 host:0"},
        {"bob changes side", {host, alice, {2, "bob", 1}}, "alice:1 bob:1 host:0"},
        {"bob leaves", {host, alice}, "alice:1 host:0"},
    };
    int revision = 0;
    for (Step const& step : steps) {
        heard.clear();
        // The HUD reads the result between states (its scores, every frame).
        sync.GetMatchResult();
        std::vector<std::uint8_t> const m = state(++revision, step.players);
        sync.Dispatch(m.data(), unsigned(m.size()), 0);
        ASSERT_EQ(sync.GetRevision(), revision) << step.what << ": taken";
        if (step.heard) {
            ASSERT_EQ(heard.size(), 1u) << step.what;
            EXPECT_EQ(heard[0], step.heard) << step.what;
        } else {
            EXPECT_TRUE(heard.empty()) << step.what << ": heard " << heard.size() << " times";
        }
    }
    EXPECT_EQ(sync.GetMalformedCount(), 0u);
}

TEST(WorldSynchronizerEvents, TheHostRunsAndBroadcastsAClientsOwnEventOnly)
{
    HostFixture f;
    f.Feed({16, 1, 3, 0}, 0);
    ASSERT_EQ(f.world.events.size(), 1u);
    EXPECT_EQ(f.world.events[0].message, 16);
    EXPECT_EQ(f.world.events[0].id, 1);
    EXPECT_EQ(f.world.events[0].arg, 3);
    EXPECT_EQ(LastPayload(f.comms), (std::vector<std::uint8_t>{16, 1, 3, 0}));
    // In another player's name, for nobody, or cut short: nothing runs.
    f.Feed({16, 2, 3, 0}, 0);
    f.Feed({16, 99, 3, 0}, 0);
    f.Feed({16, 1}, 0);
    EXPECT_EQ(f.world.events.size(), 1u);
    EXPECT_EQ(f.sync->GetRefusedCount(), 1u);
    EXPECT_EQ(f.sync->GetMalformedCount(), 2u);
}

TEST(WorldSynchronizerEvents, AClientAppliesTheBroadcastWithoutEchoingIt)
{
    ClientFixture f;
    f.Feed(ClientFixture::State(1, {{0, "host"}, {1, "alice"}}));
    // Outside dispatch a request goes to the host and waits.
    size_t const before = f.comms.sent.size();
    EXPECT_EQ(f.sync->RequestMessage(1, 31, -1), 0);
    EXPECT_EQ(f.comms.sent.size(), before + 1);
    EXPECT_EQ(f.sync->RequestMessage(1, 30, -1), 0); // not an event
    EXPECT_EQ(f.comms.sent.size(), before + 1);

    // The host's broadcast arrives through the transport; the game code that handles it asks
    // again, as when the player acts, and is told to apply without sending.
    int answer = -1;
    f.world.onEvent = [&](FakeMatchWorld::Event const& e) { answer = f.sync->RequestMessage(e.id, e.message, e.arg); };
    std::vector<std::uint8_t> const payload = {31, 1, 0xFF, 0xFF};
    std::vector<std::uint8_t> datagram(Comms::kHeaderSize, 0);
    datagram.insert(datagram.end(), {MP_MSG_GAME, 7, 0});
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    ASSERT_TRUE(f.comms.OnDataRecv(datagram.data(), unsigned(datagram.size()), 0));
    size_t const sent = f.comms.sent.size();
    f.sync->Update(16);
    ASSERT_EQ(f.world.events.size(), 1u);
    EXPECT_EQ(f.world.events[0].arg, -1);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(f.comms.sent.size(), sent);
}

} // namespace

namespace {

// The application's upload as the synchronizer calls it.
struct UploadRecorder {
    struct Call {
        bool matchEnded, withStatistics, onlineLink;
    };
    std::vector<Call> calls;
    UploadRecorder()
    {
        WS::s_uploadOnlineScore = [this](bool a, bool b, bool online) { calls.push_back({a, b, online}); };
    }
    ~UploadRecorder() { WS::s_uploadOnlineScore = nullptr; }
};

} // namespace

// A device that is not the server asks once per match: in the lobby to start play, later with
// its settings; the server starts the next match itself.
TEST(WorldSynchronizerRequests, TheNextMatchIsAskedOfTheServerOncePerMatch)
{
    ClientFixture f;
    ASSERT_TRUE(f.sync->IsInMatchLobby());
    std::size_t const before = f.comms.sent.size();
    f.sync->RequestNextMatch();
    ASSERT_EQ(f.comms.sent.size(), before + 1);
    EXPECT_EQ(f.comms.sent.back().slot, 0u);
    std::vector<std::uint8_t> start;
    vnf::ByteWriter(start).u8(WS::MSG_START_MATCH).i32(-1);
    EXPECT_EQ(LastPayload(f.comms), start);
    f.sync->RequestNextMatch();
    EXPECT_EQ(f.comms.sent.size(), before + 1) << "asked already for this match";

    // Match 0 runs: the request carries this device's settings.
    f.Feed(ClientFixture::State(1, {{0, "host"}, {1, "alice"}}));
    ASSERT_EQ(f.sync->GetMatchId(), 0);
    ASSERT_FALSE(f.sync->IsInMatchLobby());
    std::size_t const running = f.comms.sent.size();
    f.sync->RequestNextMatch();
    f.sync->RequestNextMatch();
    ASSERT_EQ(f.comms.sent.size(), running + 1);
    EXPECT_EQ(f.comms.sent.back().slot, 0u);
    std::vector<std::uint8_t> const settings = LastPayload(f.comms);
    ASSERT_EQ(settings.size(), 13u);
    EXPECT_EQ(settings[0], WS::MSG_SYNC_SETTINGS);

    HostFixture host;
    int const id = host.sync->GetMatchId();
    host.sync->RequestNextMatch();
    EXPECT_EQ(host.sync->GetMatchId(), id + 1);
    EXPECT_TRUE(host.sync->IsInMatchLobby()) << "the next match opens its lobby";
}

// The score upload saves the settings, keeps its flags and tells the application whether the
// match runs over an online link.
TEST(WorldSynchronizerRequests, TheScoreUploadSavesKeepsItsFlagsAndNamesTheLinksKind)
{
    UploadRecorder upload;
    vntest::TempDir saves;
    GameSettings game(saves.Path() + "/");
    std::string const saved = saves.Path() + "/SaveGame.bin";
    FakeMatchWorld world;
    MultiplayerMatchSettings settings;
    RecordingComms local, online;
    online.m_connectionMode = 2;
    struct Case {
        Comms* link;
        bool ended, statistics, onlineLink;
    };
    Case const cases[] = {{nullptr, true, false, false}, {&local, false, true, false}, {&online, false, false, true}};
    for (Case const& c : cases) {
        WS sync(world, c.link, settings);
        std::remove(saved.c_str());
        sync.SendOnlineScore(c.ended, c.statistics);
        EXPECT_TRUE(std::ifstream(saved).good()) << "the scores are kept on the device first";
        EXPECT_EQ(sync.GetOnlineScoreMatchEnded(), c.ended);
        EXPECT_EQ(sync.GetOnlineScoreWithStatistics(), c.statistics);
        ASSERT_FALSE(upload.calls.empty());
        EXPECT_EQ(upload.calls.back().matchEnded, c.ended);
        EXPECT_EQ(upload.calls.back().withStatistics, c.statistics);
        EXPECT_EQ(upload.calls.back().onlineLink, c.onlineLink);
    }
    EXPECT_EQ(upload.calls.size(), 3u);
}
