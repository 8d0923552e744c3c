#pragma once
// A host and a client synchronizer, each with its own transport on a UDP socket on 127.0.0.1,
// over worlds of the test's kind. One thread drives both sides; loops end on progress or a
// generous wall-clock limit.
#include "../UdpLoopback.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

namespace matchtest {

using commstest::FakeClock;
using commstest::OpenLoopbackSocket;
using commstest::UdpComms;
using WS = WorldSynchronizer;

template <class WorldT>
struct Side {
    UdpComms comms;
    WorldT world;
    std::unique_ptr<WS> sync;
};

template <class WorldT>
class MatchLoopbackBase : public ::testing::Test {
protected:
    FakeClock clock;
    Side<WorldT> host, client;
    MultiplayerMatchSettings settings;

    void SetUp() override
    {
        vnf::net::Address hostAddr, clientAddr;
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
        vnf::net::Close(host.comms.fd);
        vnf::net::Close(client.comms.fd);
    }

    // Runs at the start of every frame (worlds whose clocks move with the frames).
    std::function<void()> onFrame;

    // One frame of both devices: transport, synchronizer, world state, datagrams.
    void Frame()
    {
        clock.Advance(16);
        if (onFrame)
            onFrame();
        for (Side<WorldT>* s : {&host, &client}) {
            if (s->sync) {
                s->sync->Update(16);
                s->sync->SendWorldState(16);
            }
            s->comms.update();
        }
        vnf::net::PollEntry fds[2] = {{host.comms.fd, vnf::net::kReadable, 0}, {client.comms.fd, vnf::net::kReadable, 0}};
        vnf::net::PollAll(fds, 2, 2);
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

} // namespace matchtest
