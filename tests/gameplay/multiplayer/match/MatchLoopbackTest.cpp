// A host and a client synchronizer, each with its own transport on a UDP socket on 127.0.0.1,
// play the start of a match: the client joins, both agree on players, teams and positions, the
// client's fair hit counts on the host and its forged one does not. One thread drives both
// sides; loops end on progress or a generous wall-clock limit.
#include "../UdpLoopback.h"
#include "MatchTestSupport.h"
#include "Multiplayer/WorldSynchronizer.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <functional>

using commstest::FakeClock;
using commstest::OpenLoopbackSocket;
using commstest::UdpComms;
using matchtest::FakeMatchWorld;
using WS = WorldSynchronizer;

namespace {

struct Side {
    UdpComms comms;
    FakeMatchWorld world;
    std::unique_ptr<WS> sync;
};

class MatchLoopback : public ::testing::Test {
protected:
    FakeClock clock;
    Side host, client;
    MultiplayerMatchSettings settings;

    void SetUp() override
    {
        sockaddr_in hostAddr{}, clientAddr{};
        host.comms.fd = OpenLoopbackSocket(hostAddr);
        client.comms.fd = OpenLoopbackSocket(clientAddr);
        ASSERT_GE(host.comms.fd, 0);
        ASSERT_GE(client.comms.fd, 0);
        host.comms.peer = clientAddr;
        client.comms.peer = hostAddr;
        host.comms.m_host = true;
        host.comms.Join();
        client.comms.Join();
        settings.SetTimeLimit(0);
        settings.SetGameMode(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH);
        ASSERT_TRUE(RunUntil([&] { return client.comms.GetConnectionId() == 1; }));
    }
    void TearDown() override
    {
        close(host.comms.fd);
        close(client.comms.fd);
    }

    // One frame of both devices: transport, synchronizer, world state, datagrams.
    void Frame()
    {
        clock.Advance(16);
        for (Side* s : {&host, &client}) {
            if (s->sync) {
                s->sync->Update(16);
                s->sync->SendWorldState(16);
            }
            s->comms.update();
        }
        pollfd fds[2] = {{host.comms.fd, POLLIN, 0}, {client.comms.fd, POLLIN, 0}};
        poll(fds, 2, 2);
        host.comms.Poll();
        client.comms.Poll();
    }
    bool RunUntil(std::function<bool()> const& done)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Frame();
        }
        return true;
    }
    void StartMatch()
    {
        WS::PlayerInfo hostInfo, clientInfo;
        std::strcpy(hostInfo.name, "host");
        std::strcpy(clientInfo.name, "alice");
        host.sync = std::make_unique<WS>(host.world, &host.comms, settings);
        host.sync->Init(hostInfo);
        client.sync = std::make_unique<WS>(client.world, &client.comms, settings);
        client.sync->Init(clientInfo);
        ASSERT_TRUE(RunUntil([&] { return client.sync->IsSlotOccupied(0) && host.sync->IsSlotOccupied(1); }));
        host.sync->StartMatchFromLobby();
        ASSERT_TRUE(RunUntil([&] {
            return client.sync->GetMatchId() == host.sync->GetMatchId() && host.sync->IsStateReceived(1) &&
                   client.sync->GetMatchStateBlock().phase == WS::PHASE_RUNNING;
        }));
    }
};

TEST_F(MatchLoopback, BothSidesAgreeOnPlayersTeamsAndPositions)
{
    StartMatch();
    EXPECT_EQ(client.sync->GetLocalPlayerId(), 1);
    EXPECT_STREQ(client.sync->GetPlayerInfo(0)->name, "host");
    EXPECT_STREQ(host.sync->GetPlayerInfo(1)->name, "alice");
    EXPECT_EQ(client.sync->GetJoinedState(), 3);
    for (int id : {0, 1})
        EXPECT_EQ(client.sync->GetMatchStateBlock().players[id].GetTeamSigned(), host.sync->GetMatchStateBlock().players[id].GetTeamSigned());
    EXPECT_NE(host.sync->GetMatchStateBlock().players[0].GetTeamSigned(), host.sync->GetMatchStateBlock().players[1].GetTeamSigned());
    // The client was placed where the host put it, on one of the host's spawn points.
    EXPECT_EQ(client.world.position[1].x, host.world.position[1].x);
    EXPECT_EQ(client.world.position[1].z, host.world.position[1].z);

    // Each side moves its own player; the other side follows through the world state.
    host.world.position[0] = {3.5f, 1.f, -7.25f};
    client.world.position[1] = {-12.f, 0.f, 44.f};
    ASSERT_TRUE(RunUntil([&] {
        return client.world.position[0].z == -7.25f && host.world.position[1].z == 44.f;
    }));
    EXPECT_EQ(client.world.position[0].x, 3.5f);
    EXPECT_EQ(host.world.position[1].x, -12.f);
}

TEST_F(MatchLoopback, TheHostCountsAFairHitAndRefusesAForgedOne)
{
    StartMatch();
    // A hit in the host's own player's name, made up by the client.
    EXPECT_EQ(client.sync->RequestHit(1, 0, 50.f, 0), 0);
    // A fair one: the client's player hits the host's.
    EXPECT_EQ(client.sync->RequestHit(0, 1, 25.f, 1), 0);
    EXPECT_TRUE(client.world.damage.empty()); // a client never applies its own hits
    ASSERT_TRUE(RunUntil([&] { return !host.world.damage.empty() && host.sync->GetRefusedCount() > 0; }));
    ASSERT_EQ(host.world.damage.size(), 1u);
    EXPECT_EQ(host.world.damage[0].victim, 0);
    EXPECT_EQ(host.world.damage[0].attacker, 1);
    EXPECT_NEAR(host.world.damage[0].damage, 25.f, 1e-4);
    EXPECT_EQ(host.world.damage[0].kind, 1);
    EXPECT_EQ(host.sync->GetRefusedCount(), 1u);
}

TEST_F(MatchLoopback, AClientStopRequestEndsTheMatchOnBothSides)
{
    StartMatch();
    client.sync->RequestStopMatch();
    ASSERT_TRUE(RunUntil([&] { return client.sync->GetMatchStateBlock().phase == WS::PHASE_STOPPED; }));
    EXPECT_EQ(host.sync->GetMatchStateBlock().phase, WS::PHASE_STOPPED);
    EXPECT_TRUE(client.sync->IsMatchFinished());
}

} // namespace
