#pragma once
// A host with its own player 0 and two clients (devices 0 and 1, players 1 and 2) on a
// recording transport, and the message helpers the match tests share.
#include "../CommsTestSupport.h"
#include "MatchTestSupport.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <vnf/base/ByteWriter.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace matchtest {

using commstest::RecordingComms;
using WS = WorldSynchronizer;

inline std::array<int, 7> const kMapIds = {4372, 4388, 4408, 4428, 4449, 4467, 4486};

inline WS::PlayerInfo Info(char const* name, int rank)
{
    WS::PlayerInfo info;
    std::strncpy(info.name, name, 15);
    info.bits = std::uint32_t(rank) << 21;
    return info;
}

inline std::vector<std::uint8_t> PlayerInfoMessage(int id, char const* name)
{
    std::vector<std::uint8_t> m;
    WS::PlayerInfo const info = Info(name, 5);
    vnf::ByteWriter(m).u8(WS::MSG_SYNC_PLAYER_INFO).u8(std::uint8_t(id)).bytes(info.name, 16).u32(info.bits);
    return m;
}

// The last custom message the transport was asked to send, without its transport header.
inline std::vector<std::uint8_t> LastPayload(RecordingComms& c)
{
    if (c.sent.empty())
        return {};
    auto const& b = c.sent.back().bytes;
    return b.size() > Comms::kHeaderSize + 3 ? std::vector<std::uint8_t>(b.begin() + Comms::kHeaderSize + 3, b.end())
                                              : std::vector<std::uint8_t>{};
}

// A host with its own player 0 and two clients (devices 0 and 1, players 1 and 2), all spawned
// and confirmed in a running match (without a time limit unless given). In team modes players 0
// and 2 are on team 0, player 1 on team 1.
struct HostFixture {
    commstest::FakeClock clock;
    RecordingComms comms;
    FakeMatchWorld world;
    MultiplayerMatchSettings settings;
    std::unique_ptr<WS> sync;

    explicit HostFixture(int mode = MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH, int scoreLimit = 0, int timeLimit = 0,
                         int sabotageDevices = 0)
    {
        MultiplayerMatchSettings::SetMapWorldIds(kMapIds);
        comms.m_host = true;
        comms.Join(0);
        comms.Join(1);
        settings.SetTimeLimit(timeLimit);
        world.SetModeObjects(MatchObjectKind::SabotageDevice, sabotageDevices);
        settings.SetGameMode(mode);
        settings.SetScoreLimit(scoreLimit);
        settings.SetMaxPlayers(12);
        sync = std::make_unique<WS>(world, &comms, settings);
        sync->Init(Info("host", 3));
        Feed(PlayerInfoMessage(1, "alice"), 0);
        Feed(PlayerInfoMessage(2, "bob"), 1);
        sync->StartMatchFromLobby();
        Feed({WS::MSG_CONFIRM_RESPAWN, 1}, 0);
        Feed({WS::MSG_CONFIRM_RESPAWN, 2}, 1);
    }
    void Feed(std::vector<std::uint8_t> const& m, unsigned char sender) { sync->Dispatch(m.data(), unsigned(m.size()), sender); }
};

// A client (player 1) that is handed the host's match states directly.
struct ClientFixture {
    commstest::FakeClock clock;
    RecordingComms comms;
    FakeMatchWorld world;
    MultiplayerMatchSettings settings;
    std::unique_ptr<WS> sync;

    ClientFixture()
    {
        comms.Join(0);
        comms.m_connectionId = 1;
        sync = std::make_unique<WS>(world, &comms, settings);
        sync->Init(Info("alice", 2));
    }
    // Match state of match 0 with the given revision and player records (id, name).
    static std::vector<std::uint8_t> State(int revision, std::vector<std::pair<int, char const*>> const& players, int kills0 = 0)
    {
        WS::MatchStateBlock b;
        b.Reset();
        b.phase = WS::PHASE_RUNNING;
        b.players[0].SetKills(kills0);
        std::uint8_t bytes[WS::kStateBlockSize];
        WS::EncodeBlock(b, bytes);
        std::vector<std::uint8_t> m;
        vnf::ByteWriter w(m);
        w.u8(WS::MSG_SYNC_MATCH_STATE).i32(0).i32(revision).bytes(bytes, sizeof bytes).u8(0).u8(WS::MSG_SYNC_PLAYER_INFO);
        for (auto const& [id, name] : players) {
            WS::PlayerInfo const info = Info(name, 4);
            w.u8(std::uint8_t(id)).bytes(info.name, 16).u32(info.bits);
        }
        return m;
    }
    void Feed(std::vector<std::uint8_t> const& m) { sync->Dispatch(m.data(), unsigned(m.size()), 0); }
};

// Frames of 100 ms of the host and the rules, until done or the limit; the time it took.
template <class Rules, class Done>
int RunFrames(HostFixture& f, Rules& rules, int limitMs, Done const& done)
{
    int t = 0;
    while (t < limitMs && !done()) {
        f.sync->Update(100);
        rules.Update(100);
        t += 100;
    }
    return t;
}

} // namespace matchtest
