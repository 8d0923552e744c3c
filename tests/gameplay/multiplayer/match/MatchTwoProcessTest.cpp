// Two processes of this test program on 127.0.0.1, a host and a client, each its own game
// joined by the game's own match link (found by its discovery request, connected by its
// handshake, each process on its own monotonic clock as no engine device runs): the gameplay
// state loads the same generated match level, the client takes the level and the rules
// from the host's settings while it loads, the synchronizer is made with the level, and scripted
// players shoot each other and ask to respawn until the team deathmatch reaches its score
// limit. Each process prints what it saw at the end; the test compares both. Every wait is
// bounded, and both processes are stopped by the test.
#include "Characters/Character.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "gameplay/world/LevelFolder.h"
#include "support/GameplayStateHost.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace gd = vntools::gamedata;
using WS = WorldSynchronizer;
using MMS = MultiplayerMatchSettings;

namespace {

constexpr char kRoleVariable[] = "VN_MATCH_PEER";
constexpr char kPortVariable[] = "VN_MATCH_PORT";
constexpr int kScoreLimit = 3;
constexpr int kTimeLimit = 10;
constexpr int kFrameMs = 50;
constexpr float kShotDamage = 45.0f;
constexpr auto kPeerLimit = std::chrono::seconds(100);
// A peer's frames run as fast as the machine lets them, so its clock outruns real time: a host
// that spins while a starved client's messages come late would play the match out of time
// before its score limit. While the match runs the clock goes at most this many times real
// time, which keeps the time limit beyond the peer's own bound.
constexpr int kClockRatio = 5;
static_assert(std::chrono::seconds(std::chrono::minutes(kTimeLimit)) / kClockRatio > kPeerLimit, "the time limit is within reach");

gd::LevelOptions MatchLevel()
{
    gd::LevelOptions o;
    o.multiplayer = true;
    o.objectsPerFile = 22; // every object type: characters and a spawn point of each team
    o.pooledSlotModels = 2;
    return o;
}

bool Expired(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() > deadline;
}

// The generated level's records make characters nothing can hurt; match players can be hurt.
void PrepareMatchCharacters(World& world)
{
    GameObjectManager& objects = *world.GetGameObjectManager();
    for (GameObject* o = objects.Head(); o; o = o->m_next) {
        if (Character* c = Character::Cast(o)) {
            c->SetInitialCharacterFlags(c->GetInitialCharacterFlags() | Character::CF_VULNERABLE);
            c->SetCharacterFlag(Character::CF_VULNERABLE, true);
        }
    }
}

// One device of the match: its link, its game state, its scripted player.
class Peer {
public:
    explicit Peer(bool host) : m_host(host) {}

    int Run(std::uint16_t port)
    {
        auto const deadline = std::chrono::steady_clock::now() + kPeerLimit;
        Character::RegisterObjectMaker();
        gametest::LevelFolder folder(MatchLevel());
        if (!folder.Written())
            return Fail("level not written");
        MMS::SetMapWorldIds({folder.DescriptorId(), -1, -1, -1, -1, -1, -1});
        // The host listens on 127.0.0.1 only, on a port the system gives; the client sends its
        // discovery request straight to it.
        CWlanIPhone::s_bindAddress = "127.0.0.1";
        CWlanIPhone::s_discoveryAddress = "127.0.0.1";
        if (m_host) {
            m_link.m_port = 0;
            if (!m_link.Start(true, nullptr, 0, false))
                return Fail("no socket");
            std::printf("PEER listening %u\n", unsigned(m_link.m_port));
            std::fflush(stdout);
        } else {
            if (!m_link.Start(false, "127.0.0.1", port, true))
                return Fail("no socket");
            // Discovery, the connection and then the id the host gives (asked once, resent
            // until acknowledged).
            while (m_link.GetConnectionId() < 1) {
                if (Expired(deadline))
                    return Fail("never connected");
                Pump();
            }
            std::printf("PEER connected as %d\n", m_link.m_connectionId);
            std::fflush(stdout);
        }

        Gameplay gameplay(gametest::Machine(), gametest::Record());
        gameplay.SetMatchLink(&m_link);
        std::snprintf(gameplay.m_localPlayerInfo.name, sizeof gameplay.m_localPlayerInfo.name, "%s", m_host ? "host" : "client");
        MMS& settings = gameplay.GetMatchSettings().Settings();
        if (m_host) {
            settings.SetWorldId(folder.DescriptorId());
            settings.SetGameMode(MMS::GAME_MODE_TEAM_DEATHMATCH);
            settings.SetScoreLimit(kScoreLimit);
            settings.SetTimeLimit(kTimeLimit);
            settings.SetMaxPlayers(2);
        } else {
            // The client learns the level and the rules from the host.
            settings.SetWorldId(-1);
        }
        while (!gameplay.UpdateMultiplayerMatchSettings()) {
            if (Expired(deadline))
                return Fail("no settings from the host");
            Pump();
        }
        gameplay.SetWorldToLoad(-1, false);
        gameplay.StartLoadWorld();
        for (int call = 0; !gameplay.LoadWorld(); ++call) {
            if (call > 400 || Expired(deadline))
                return Fail("level load did not end");
            Pump();
            gameplay.UpdateMultiplayerMatchSettings();
        }
        if (gameplay.LoadFailed() || !gameplay.GetWorldSynchronizer())
            return Fail(("level not loaded: " + gameplay.LoadError()).c_str());
        World& world = *gameplay.GetWorld();
        PrepareMatchCharacters(world);
        gameplay.FocusGain();
        WS& sync = *gameplay.GetWorldSynchronizer();
        std::printf("PEER loaded world %d as player %d\n", gameplay.WorldToLoad(), sync.GetLocalPlayerId());
        std::fflush(stdout);

        // Play: frames of 50 ms of game time, as fast as the machine goes until the match runs.
        bool statsShown = false;
        int runningMs = 0;
        std::chrono::steady_clock::time_point runningStart;
        while (!statsShown) {
            if (Expired(deadline)) {
                std::printf("PEER players %d phase %d refused %u malformed %u\n", sync.GetPlayerCount(),
                            int(sync.GetMatchStateBlock().phase), sync.GetRefusedCount(), sync.GetMalformedCount());
                return Fail("the match did not end");
            }
            Pump();
            if (sync.GetMatchStateBlock().phase == WS::PHASE_RUNNING) {
                if (runningMs == 0)
                    runningStart = std::chrono::steady_clock::now();
                std::this_thread::sleep_until(runningStart + std::chrono::milliseconds(runningMs / kClockRatio));
                runningMs += kFrameMs;
            }
            gameplay.Update(kFrameMs);
            ScriptPlayer(gameplay);
            GameplayHud* hud = gameplay.GetHud();
            statsShown = hud && hud->CurrentMatchScreen() == GameplayHud::MatchScreen::Stats;
            if (hud && hud->CurrentMatchScreen() == GameplayHud::MatchScreen::ErrorBox)
                return Fail("the error box came up");
        }
        Report(sync);
        // The other device may still wait for our last messages. The host's are resent until
        // the client has them, however late a busy machine runs it; the bound keeps a broken run
        // finite.
        auto const linger = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        auto const bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Expired(linger) || (m_host && Unacknowledged() > 0 && !Expired(bound)))
            Pump();
        gameplay.QuitToMenu();
        gameplay.FocusLost();
        return 0;
    }

private:
    int Fail(char const* why)
    {
        std::printf("PEER failed: %s\n", why);
        std::fflush(stdout);
        return 1;
    }

    // Reliable messages sent and not yet acknowledged.
    std::size_t Unacknowledged() const
    {
        std::size_t n = 0;
        for (unsigned slot = 0; slot < Comms::kMaxDevices; ++slot)
            n += m_link.ResendCount(slot);
        return n;
    }

    void Pump()
    {
        m_link.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The player fires at the other side's player every few frames while both live and play
    // runs, and asks to come back when dead.
    void ScriptPlayer(Gameplay& gameplay)
    {
        WS& sync = *gameplay.GetWorldSynchronizer();
        WorldMatchWorld& world = *gameplay.GetMatchWorld();
        int const me = sync.GetLocalPlayerId();
        int const other = me == 0 ? 1 : 0;
        if (sync.GetMatchStateBlock().phase != WS::PHASE_RUNNING || !sync.IsStateReceived(me))
            return;
        if (world.Health(me) <= 0) {
            // The host comes back at once, and a hit already on its way may kill it again
            // before its next look: only a client's request, answered later, is waited for.
            if (!m_respawnAsked)
                m_respawnAsked = sync.RequestRespawn(me) == 0;
            return;
        }
        m_respawnAsked = false;
        if (++m_frames % 4 != 0 || !sync.IsStateReceived(other) || world.Health(other) <= 0)
            return;
        // The host decides: its own shots land at once, a client's go to the host.
        if (sync.RequestHit(other, me, kShotDamage, 0) == 1) {
            world.ApplyDamage(other, me, kShotDamage, 0);
            if (world.Health(other) <= 0)
                sync.CountKill(me, other, false);
        }
    }

    void Report(WS& sync)
    {
        WS::MatchStateBlock const& b = sync.GetMatchStateBlock();
        std::printf("PEER result phase=%d team0=%d team1=%d", int(b.phase), int(b.teamScore[0]), int(b.teamScore[1]));
        for (int id = 0; id < 2; ++id)
            std::printf(" kills%d=%d deaths%d=%d side%d=%d", id, b.players[id].GetKills(), id, b.players[id].GetDeaths(), id,
                        b.players[id].GetTeamSigned());
        std::printf(" winner0=%d winner1=%d\n", int(sync.IsWinner(0)), int(sync.IsWinner(1)));
        std::fflush(stdout);
    }

    bool m_host;
    CWlanIPhone m_link{false};
    bool m_respawnAsked = false;
    int m_frames = 0;
};

} // namespace

// The peer itself: run only by the test below, in a process of its own.
TEST(MatchTwoProcessPeer, Run)
{
    char const* role = std::getenv(kRoleVariable);
    char const* port = std::getenv(kPortVariable);
    if (!role || !port)
        GTEST_SKIP() << "a peer of MatchTwoProcess, started by it";
    Peer peer(std::strcmp(role, "host") == 0);
    EXPECT_EQ(peer.Run(static_cast<std::uint16_t>(std::atoi(port))), 0);
}

TEST(MatchTwoProcess, AHostAndAClientPlayATeamMatchToItsEndAndAgreeOnTheScores)
{
    vntest::PeerMatch match;
    ASSERT_NO_FATAL_FAILURE(vntest::PlayPeerMatch(
        [](char const* role, std::string const& port) {
            vntest::ProcessOptions options;
            options.set[kRoleVariable] = role;
            options.set[kPortVariable] = port;
            return vntest::StartPeer("MatchTwoProcessPeer.Run", options);
        },
        std::chrono::seconds(180), match));
    auto const& host = match.host;
    auto const& client = match.client;

    std::map<std::string, int> const h = vntest::PeerResult(host->Output());
    std::map<std::string, int> const c = vntest::PeerResult(client->Output());
    ASSERT_FALSE(h.empty()) << host->Output();
    ASSERT_FALSE(c.empty()) << client->Output();
    // The match was completed at the score limit, and both devices saw the same end.
    EXPECT_EQ(h.at("phase"), WS::PHASE_COMPLETED);
    EXPECT_EQ(std::max(h.at("team0"), h.at("team1")), kScoreLimit);
    EXPECT_EQ(h, c);
    // One side won: the winner's team reached the limit, and both agree who.
    EXPECT_NE(h.at("winner0"), h.at("winner1"));
    EXPECT_NE(h.at("team0"), h.at("team1"));
    EXPECT_EQ(h.at("kills0") + h.at("kills1"), h.at("deaths0") + h.at("deaths1"));
    ASSERT_NE(h.at("side0"), h.at("side1"));
    int const winner = h.at("winner0") ? 0 : 1;
    EXPECT_EQ(h.at(h.at("side" + std::to_string(winner)) == 0 ? "team0" : "team1"), kScoreLimit);
    EXPECT_EQ(h.at("kills" + std::to_string(winner)), kScoreLimit);
}
