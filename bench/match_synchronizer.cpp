// The host's match synchronizer in a twelve-player team match: each frame it takes the world
// state of its eleven clients and sends its own at the replication's rate. Goal: the host's
// frame under 5% of a 60 Hz frame (counter FrameShare). Reported: the bytes per second the
// host sends each client (counter BytesPerClientPerSecond), transport headers included.
#include "Multiplayer/Net/Comms.h"
#include "Multiplayer/Net/DeviceDetails.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <vnf/base/ByteWriter.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kPlayers = 12;
constexpr int kClients = kPlayers - 1;
constexpr int kFrameMs = 16;

class CountingComms : public Comms {
public:
    bool SendData(unsigned char*, unsigned len, unsigned char, bool) override
    {
        bytes += len;
        return true;
    }
    std::uint64_t bytes = 0;
};

// Twelve characters that move a little every frame, and a few network objects.
class BenchWorld : public MatchWorld {
public:
    MatchPosition position[kPlayers];
    bool present[kPlayers] = {};

    bool HasCharacter(int slot) const override { return present[slot]; }
    bool SpawnCharacter(int slot, int) override { return present[slot] = true; }
    void RemoveCharacter(int slot) override { present[slot] = false; }
    float Health(int) const override { return 100.0f; }
    void ApplyDamage(int, int, float, int) override {}
    void PlaceCharacter(int slot, MatchPosition const& at, float) override { position[slot] = at; }
    int SpawnPointCount() const override { return 4; }
    MatchPosition SpawnPoint(int index) const override { return {float(index) * 100.0f, 0.0f, 0.0f}; }
    MatchPosition CharacterPosition(int slot) const override { return position[slot]; }
    int NetworkObjectCount() const override { return 4; }
    // A character's state as the game sends it, an object's compact one.
    int SyncStateSize(int id) const override { return id < kPlayers ? 10 : 6; }
    void WriteSyncState(int id, std::uint8_t* out) override
    {
        std::memset(out, 0, std::size_t(SyncStateSize(id)));
        if (id < kPlayers) {
            std::memcpy(out, &position[id].x, 4);
            std::memcpy(out + 4, &position[id].z, 4);
        }
    }
    bool ReadSyncState(int id, std::uint8_t const* in) override
    {
        if (id < kPlayers) {
            std::memcpy(&position[id].x, in, 4);
            std::memcpy(&position[id].z, in + 4, 4);
        }
        return true;
    }
    bool GameplayEvent(int, int, int) override { return true; }
};

struct Match {
    CountingComms comms;
    BenchWorld world;
    MultiplayerMatchSettings settings;
    std::unique_ptr<WorldSynchronizer> sync;
    std::vector<std::vector<std::uint8_t>> clientStates;

    Match()
    {
        comms.m_host = true;
        comms.m_connected = true;
        for (int d = 0; d < kClients; ++d) {
            comms.AddDevice(new DeviceDetails, d, false, false);
            comms.m_connectedSlot[d] = 1;
            ++comms.m_connectedCount;
        }
        settings.SetGameMode(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH);
        settings.SetTimeLimit(10);
        settings.SetMaxPlayers(kPlayers);
        sync = std::make_unique<WorldSynchronizer>(world, &comms, settings);
        sync->Init(WorldSynchronizer::PlayerInfo{});
        for (int p = 1; p < kPlayers; ++p) {
            std::vector<std::uint8_t> info;
            char name[16] = "player";
            vnf::ByteWriter(info).u8(WorldSynchronizer::MSG_SYNC_PLAYER_INFO).u8(std::uint8_t(p)).bytes(name, 16).u32(1u << 21);
            sync->Dispatch(info.data(), unsigned(info.size()), static_cast<unsigned char>(p - 1));
        }
        sync->StartMatchFromLobby();
        for (int p = 1; p < kPlayers; ++p) {
            std::uint8_t const confirm[2] = {WorldSynchronizer::MSG_CONFIRM_RESPAWN, std::uint8_t(p)};
            sync->Dispatch(confirm, 2, static_cast<unsigned char>(p - 1));
            std::vector<std::uint8_t> state;
            vnf::ByteWriter(state).u8(WorldSynchronizer::MSG_SYNC_WORLD_STATE).i32(sync->GetMatchId()).u8(std::uint8_t(p));
            state.resize(state.size() + 10, 0);
            clientStates.push_back(std::move(state));
        }
    }

    // One 60 Hz frame of the host: what its clients sent, its update and its world state.
    void Frame(int frame)
    {
        for (int p = 1; p < kPlayers; ++p) {
            auto& state = clientStates[std::size_t(p - 1)];
            float const x = float(frame % 1000) + float(p);
            std::memcpy(state.data() + 6, &x, sizeof x);
            sync->Dispatch(state.data(), unsigned(state.size()), static_cast<unsigned char>(p - 1));
        }
        world.position[0].x = float(frame % 500);
        sync->Update(kFrameMs);
        sync->SendWorldState(kFrameMs);
    }
};

void HostFrame(benchmark::State& state)
{
    Match match;
    int frame = 0;
    for (auto _ : state)
        match.Frame(frame++);
    state.SetItemsProcessed(state.iterations());
    // The share of a 60 Hz frame: seconds per frame times 60.
    state.counters["FrameShare"] =
        benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(HostFrame);

void BytesPerClient(benchmark::State& state)
{
    Match match;
    int frame = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        std::uint64_t const before = match.comms.bytes;
        // One second of play.
        for (int i = 0; i < 60; ++i)
            match.Frame(frame++);
        bytes += match.comms.bytes - before;
    }
    state.counters["BytesPerClientPerSecond"] = double(bytes) / double(state.iterations()) / kClients;
}
BENCHMARK(BytesPerClient);

} // namespace

BENCHMARK_MAIN();
