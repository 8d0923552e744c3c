// Match messages from anyone: the first byte picks host or client (bit 0), the sending device
// (bits 1-2) and the game mode (bits 3-6, modulo the nine modes); then little-endian u16 lengths, each followed by one message for the
// synchronizer of a running match with three players. Nothing may be read outside a message,
// and no id, count or position may reach the world unchecked.
#include "Multiplayer/Net/Comms.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Drives a match synchronizer with a stub world and a transport that reports success and discards
// what is sent. The first input byte sets role, sender and mode, a host is taken through player
// setup to a started match, and the remaining messages are then dispatched in order. Dispatching
// calls back into the world, whose checks on slots, ids and numbers abort on a bad value. The
// world also remembers which slots are present and their health, so the effect of one message
// carries over to the next.
class SilentComms : public Comms {
public:
    bool SendData(unsigned char*, unsigned, unsigned char, bool) override { return true; }
};

// A level that traps every call made with an id or value the synchronizer should have refused.
class StrictWorld : public MatchWorld {
public:
    // Twelve character slots, all absent at first. Spawning and removing are what change presence,
    // and damage or placement for an absent slot aborts.
    bool present[12] = {};
    float health[12] = {};
    static void Check(bool ok)
    {
        if (!ok)
            std::abort();
    }
    // The comma operator runs the check before the array is indexed, so a bad slot aborts here
    // instead of reading outside the array.
    bool HasCharacter(int slot) const override { return Check(slot >= 0 && slot < 12), present[slot]; }
    bool SpawnCharacter(int slot, int team) override
    {
        // Team -1 is accepted beside 0 and 1, whereas capturing a zone demands a real team, 0 or
        // 1.
        Check(slot >= 0 && slot < 12 && team >= -1 && team <= 1);
        present[slot] = true;
        health[slot] = 100;
        return true;
    }
    void RemoveCharacter(int slot) override
    {
        Check(slot >= 0 && slot < 12);
        present[slot] = false;
    }
    float Health(int slot) const override { return Check(slot >= 0 && slot < 12), health[slot]; }
    void ApplyDamage(int victim, int attacker, float damage, int kind) override
    {
        // Ids 0 to 11 are characters and 12 and 13 are the two network objects. The victim must be
        // a present character, but the attacker may be either kind, hence the limit of 14.
        Check(victim >= 0 && victim < 12 && present[victim] && attacker >= 0 && attacker < 14);
        Check(std::isfinite(damage) && damage >= 0 && kind >= 0 && kind <= 15);
        // Health is not clamped and the slot stays present at or below zero; only spawning or
        // placing sets it back to 100.
        health[victim] -= damage;
    }
    void PlaceCharacter(int slot, MatchPosition const& at, float yaw) override
    {
        Check(slot >= 0 && slot < 12 && present[slot]);
        Check(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && std::isfinite(yaw));
        health[slot] = 100;
    }
    int SpawnPointCount() const override { return 2; }
    MatchPosition SpawnPoint(int index) const override { return Check(index >= 0 && index < 2), MatchPosition{float(index), 0, 0}; }
    MatchPosition CharacterPosition(int) const override { return {}; }
    int NetworkObjectCount() const override { return 2; }
    // Twelve bytes of state for a character and four for a network object. WriteSyncState clears
    // exactly this many, so the caller's buffer must hold the size reported here.
    int SyncStateSize(int id) const override { return Check(id >= 0 && id < 14), id < 12 ? 12 : 4; }
    void WriteSyncState(int id, std::uint8_t* out) override { std::memset(out, 0, std::size_t(SyncStateSize(id))); }
    bool ReadSyncState(int id, std::uint8_t const*) override { return Check(id >= 0 && id < 14), true; }
    bool GameplayEvent(int message, int id, int) override { return Check(message >= 14 && message <= 48 && id >= 0 && id < 14), true; }
    // Three objects of each kind but perks matches the limit of 3 on zone and sabotage device
    // indexes below.
    int ModeObjectCount(MatchObjectKind kind) const override { return kind == MatchObjectKind::Perk ? 0 : 3; }
    static void CheckFlag(MatchFlagRecord const& f)
    {
        // The carrier is only checked when the flag is carried, since in other states it need not
        // name a slot.
        Check(f.kind <= MatchFlagRecord::NONE && (f.kind != MatchFlagRecord::CARRIED || f.carrier < 12));
        Check(std::isfinite(f.at.x) && std::isfinite(f.at.y) && std::isfinite(f.at.z));
    }
    void ApplyFlagState(int team, MatchFlagRecord const& f) override
    {
        Check(team >= -1 && team <= 1);
        CheckFlag(f);
    }
    void ApplyPickableBombState(MatchPickableBomb const& b) override { CheckFlag(b.state); }
    void CaptureZone(int team, int zone) override { Check(team >= 0 && team <= 1 && zone >= 0 && zone < 3); }
    void SpawnSabotageDevice(int index, float health) override { Check(index >= 0 && index < 3 && std::isfinite(health)); }
    bool IsSabotageDeviceSpawned(int index) const override { return Check(index >= 0 && index < 3), false; }
    bool ThrowGrenade(int metatype, int thrower, MatchPosition const& at, MatchPosition const& v, int fuse, bool) override
    {
        Check(metatype > 0 && thrower >= 0 && thrower < 14 && fuse >= -1 && fuse <= 60000);
        Check(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && std::isfinite(v.x) && std::isfinite(v.y) &&
              std::isfinite(v.z));
        return true;
    }
    bool AttachStickyGrenade(int owner, int target, MatchPosition const& at, bool) override
    {
        // Here -1 is allowed for both owner and target, unlike the thrower or shooter of the other
        // weapons.
        Check(owner >= -1 && owner < 14 && target >= -1 && target < 14);
        Check(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        return true;
    }
    bool FireRocket(int metatype, int shooter, MatchPosition const& at, MatchPosition const& d) override
    {
        Check(metatype > 0 && shooter >= 0 && shooter < 14);
        Check(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && std::isfinite(d.x) && std::isfinite(d.y) &&
              std::isfinite(d.z));
        return true;
    }
    bool SpawnNetworkObject(int object, int owner, MatchPosition const& at) override
    {
        // Only the two network object ids may be spawned, and the owner must be a character slot.
        Check(object >= 12 && object < 14 && owner >= 0 && owner < 12);
        Check(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        return true;
    }
    bool IsNetworkObjectSynced(int id) const override { return Check(id >= 12 && id < 14), true; }
    void UnspawnNetworkObject(int id) override { Check(id >= 12 && id < 14); }
    void SetCharacterTeam(int slot, int team) override { Check(slot >= 0 && slot < 12 && team >= -1 && team <= 1); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 16384)
        return 0;
    static bool const once = [] {
        MultiplayerMatchSettings::SetMapWorldIds({4372, 4388, 4408, 4428, 4449, 4467, 4486});
        return true;
    }();
    (void)once;
    bool const host = data[0] & 1;
    // Two bits give senders 0 to 3 while only slots 0 to 2 are added, so 3 tests a sender with no
    // device.
    auto const sender = static_cast<unsigned char>(data[0] >> 1 & 3);
    SilentComms comms;
    for (unsigned slot = 0; slot < 3; ++slot) {
        comms.AddDevice(new DeviceDetails, int(slot), false, false);
        comms.m_connectedSlot[slot] = 1;
    }
    comms.m_host = host;
    comms.m_connected = true;
    if (!host)
        comms.m_connectionId = 1;
    StrictWorld world;
    MultiplayerMatchSettings settings;
    settings.SetTimeLimit(0);
    // Four bits give 0 to 15, folded onto nine modes: a first byte of 0x7F gives 15, which becomes
    // mode 6.
    settings.SetGameMode((data[0] >> 3 & 0xF) % 9);
    settings.SetMaxPlayers(12);
    WorldSynchronizer sync(world, &comms, settings);
    sync.Init(WorldSynchronizer::PlayerInfo{});
    if (host) {
        // A host needs its players before the match starts, so devices 0 and 1 each send an info
        // message, differing in the second byte and otherwise zero.
        std::uint8_t info[22] = {WorldSynchronizer::MSG_SYNC_PLAYER_INFO, 1};
        sync.Dispatch(info, sizeof info, 0);
        info[1] = 2;
        sync.Dispatch(info, sizeof info, 1);
        sync.StartMatchFromLobby();
    }
    size_t pos = 1;
    for (int n = 0; n < 64 && pos + 2 <= size; ++n) {
        size_t const len = data[pos] | size_t(data[pos + 1]) << 8;
        pos += 2;
        // A length beyond the input is cut to what is left, so a claimed 500 with 3 bytes
        // remaining dispatches 3. A length of zero still dispatches an empty message.
        size_t const take = len < size - pos ? len : size - pos;
        sync.Dispatch(data + pos, unsigned(take), sender);
        pos += take;
    }
    // Runs the sending and update paths once on whatever state the messages left behind.
    sync.SendWorldState(50);
    sync.Update(16);
    return 0;
}
