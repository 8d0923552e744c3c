#pragma once
// Another device in the match, in the test's own process: its link to the host on 127.0.0.1,
// driven by the test's waits.
#include "gameplay/sample/SampleGame.h"

#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "vnf/base/ByteWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sampletest {

// A second device on 127.0.0.1: finds the host, connects and sends its player's info; each wait
// updates its link with every frame of the game and is bounded in time.
class SecondDevice {
public:
    explicit SecondDevice(SampleGame& game) : mGame(game)
    {
        CWlanIPhone::s_discoveryAddress = "127.0.0.1";
        mLink = std::make_unique<CWlanIPhone>(false);
        if (CWlanIPhone const* host = mGame.GetComms())
            mLink->m_port = host->m_port;
    }
    ~SecondDevice()
    {
        mLink.reset();
        CWlanIPhone::s_discoveryAddress = mOldDiscovery;
    }

    bool Pump(std::function<bool()> const& done)
    {
        auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            Update();
            for (SecondDevice* other : mOthers)
                other->Update();
            mGame.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // One frame of the game, the links updated before it.
    void Frame()
    {
        Pump([n = 0]() mutable { return n++ > 0; });
    }

    // Another device whose link this one's waits update too.
    void PumpAlso(SecondDevice& other) { mOthers.push_back(&other); }

    // Joins as "second" (his info's bits: rank, veteran level and kill signature); succeeds once
    // the host counts `players` players.
    testing::AssertionResult Join(WorldSynchronizer& sync, std::uint32_t infoBits = 0, int players = 2)
    {
        if (!mGame.GetComms())
            return testing::AssertionFailure() << "the host has no link";
        if (!mLink->StartClient() || !mLink->DiscoverServers())
            return testing::AssertionFailure() << "the second link did not start";
        if (!Pump([&] { return mLink->GetDevicesNo() > 0; }))
            return testing::AssertionFailure() << "the host was not found";
        if (!mLink->Connect(0) || !Pump([&] { return mLink->m_connectionId != -1; }))
            return testing::AssertionFailure() << "no connection";
        std::vector<std::uint8_t> joined;
        char name[16] = "second";
        vnf::ByteWriter(joined).u8(WorldSynchronizer::MSG_SYNC_PLAYER_INFO).u8(static_cast<std::uint8_t>(mLink->m_connectionId))
            .bytes(name, 16).u32(infoBits);
        if (!mLink->PutCustomMessageInQueue(joined.data(), static_cast<unsigned>(joined.size()), 0, true))
            return testing::AssertionFailure() << "the player's info was not sent";
        if (!Pump([&] { return sync.GetPlayerCount() == players; }))
            return testing::AssertionFailure() << "player " << players << " did not come in";
        return testing::AssertionSuccess();
    }

    // His player's spawn asked of the host.
    bool RequestRespawn()
    {
        return Send({WorldSynchronizer::MSG_REQUEST_RESPAWN, static_cast<std::uint8_t>(mLink->m_connectionId)});
    }

    // A game message to the host.
    bool Send(std::vector<std::uint8_t> const& message)
    {
        return mLink->PutCustomMessageInQueue(message.data(), static_cast<unsigned>(message.size()), 0, true);
    }

    // The game messages that came in since the last call.
    std::vector<std::vector<std::uint8_t>> Drain()
    {
        std::vector<std::vector<std::uint8_t>> out;
        while (mLink->QueueReadIndex() != mLink->QueueWriteIndex()) {
            unsigned len = 0;
            unsigned char slot = 0;
            if (unsigned char const* m = mLink->GetCustomMessageInQueue(len, slot))
                out.emplace_back(m, m + len);
        }
        return out;
    }

private:
    void Update()
    {
        mLink->update();
        if (mLink->m_connected)
            mLink->GetConnectionId();
    }

    SampleGame& mGame;
    std::string mOldDiscovery = CWlanIPhone::s_discoveryAddress;
    std::unique_ptr<CWlanIPhone> mLink;
    std::vector<SecondDevice*> mOthers;
};

} // namespace sampletest
