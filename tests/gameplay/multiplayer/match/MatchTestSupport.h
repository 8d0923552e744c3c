/*
 * Lets a test drive match code against plain arrays and vectors, and separately swaps the
 * process-wide map table for the length of a scope. A test sets the public fields, the code under
 * test calls the MatchWorld overrides, and the test then reads back the state and the logs those
 * calls left. Players and network objects share one id space: ids below 12 index the character
 * arrays, and ids from 12 on index the object arrays after subtracting 12. Refusals are scripted
 * through fields such as freeProjectiles, decide and objectInUse.
 */
#pragma once
// A scripted level for the match synchronizer: characters with health and positions, a few
// spawn points and network objects, and a record of everything the synchronizer made it do.
#include "Data/MultiplayerMatchSettings.h"
#include "Multiplayer/Match/MatchWorld.h"

#include <array>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace matchtest {

// The seven maps' world ids for a test; the table is the process's, so it is put back.
class MapTable {
public:
    explicit MapTable(std::array<int, MultiplayerMatchSettings::kMapCount> const& ids)
    {
        // The old ids must be read out before SetMapWorldIds overwrites them, or the destructor
        // would put the test's own ids back.
        for (int i = 0; i < MultiplayerMatchSettings::kMapCount; ++i)
            m_old[std::size_t(i)] = MultiplayerMatchSettings::MapIndexToWorldId(i);
        MultiplayerMatchSettings::SetMapWorldIds(ids);
    }
    ~MapTable() { MultiplayerMatchSettings::SetMapWorldIds(m_old); }

private:
    std::array<int, MultiplayerMatchSettings::kMapCount> m_old{};
};

struct DamageDone {
    int victim, attacker;
    float damage;
    int kind;
};

class FakeMatchWorld : public MatchWorld {
public:
    // Three floats, x, y and z, as WriteSyncState copies them; an object's 4 bytes are its two
    // 16-bit values.
    static constexpr int kPlayerStateSize = 12;
    static constexpr int kObjectStateSize = 4;

    bool present[12] = {};
    int team[12] = {};
    float health[12] = {};
    MatchPosition position[12];
    std::vector<MatchPosition> spawnPoints{{10, 0, 10}, {-20, 0, 5}, {0, 2, -30}};
    // objectState and objectInUse hold two entries each, so ids 12 and 13 are the only ones with
    // storage; a larger count needs larger arrays.
    int objects = 2;
    std::int16_t objectState[2][2] = {};
    std::vector<DamageDone> damage;
    int refusedStates = 0;
    int spawns = 0;
    struct Event {
        int message, id, arg;
    };
    std::vector<Event> events;
    // Runs inside each event, as the game's own handling would.
    std::function<void(Event const&)> onEvent;

    bool HasCharacter(int slot) const override { return present[slot]; }
    // The objects the test dresses as players' characters, by slot.
    std::map<GameObject const*, int> characters;
    // An object the test did not register in characters gives -1, which is no slot.
    int PlayerSlotOf(GameObject const* object) const override
    {
        auto const it = characters.find(object);
        return it == characters.end() ? -1 : it->second;
    }
    // Succeeds even for a slot already present, refilling its health and counting another spawn.
    // The position is left as it was.
    bool SpawnCharacter(int slot, int t) override
    {
        present[slot] = true;
        team[slot] = t;
        ++spawns;
        health[slot] = 100;
        return true;
    }
    void RemoveCharacter(int slot) override { present[slot] = false; }
    // An absent character reads 0 whatever its array entry still holds, since RemoveCharacter
    // clears only the presence flag.
    float Health(int slot) const override { return present[slot] ? health[slot] : 0; }
    void ApplyDamage(int victim, int attacker, float d, int kind) override
    {
        damage.push_back({victim, attacker, d, kind});
        // Not clamped at zero: three hits of 45 on 100 health leave -35, so a dead character is
        // one at or below 0.
        health[victim] -= d;
    }
    // Placing also restores full health, but neither marks the slot present nor counts as a spawn.
    void PlaceCharacter(int slot, MatchPosition const& at, float) override
    {
        position[slot] = at;
        health[slot] = 100;
    }
    int SpawnPointCount() const override { return int(spawnPoints.size()); }
    MatchPosition SpawnPoint(int index) const override { return spawnPoints[std::size_t(index)]; }
    MatchPosition CharacterPosition(int slot) const override { return position[slot]; }
    // Each team's start points, handed out in turn until ResetStartPoints (none by default).
    std::vector<MatchPosition> startPoints[2];
    int startTaken[2] = {};
    int startResets = 0;
    // Points are handed out by the slot's team, not by the slot. With two points for team 0, its
    // first two calls get entries 0 and 1 and the third returns false, leaving the position and
    // yaw untouched, until ResetStartPoints.
    bool TakeStartPoint(int slot, MatchPosition& at, float& yaw) override
    {
        int const t = team[slot];
        if (t < 0 || t > 1 || startTaken[t] >= int(startPoints[t].size()))
            return false;
        at = startPoints[t][std::size_t(startTaken[t]++)];
        yaw = 0.0f;
        return true;
    }
    void ResetStartPoints() override
    {
        startTaken[0] = startTaken[1] = 0;
        ++startResets;
    }
    int NetworkObjectCount() const override { return objects; }
    int SyncStateSize(int id) const override { return id < 12 ? kPlayerStateSize : kObjectStateSize; }
    void WriteSyncState(int id, std::uint8_t* out) override
    {
        if (id < 12) {
            float const v[3] = {position[id].x, position[id].y, position[id].z};
            std::memcpy(out, v, sizeof v);
        } else {
            std::memcpy(out, objectState[id - 12], 4);
        }
    }
    // Decides the event as the world's rules would (null: taken).
    std::function<bool(Event const&)> decide;
    bool GameplayEvent(int message, int id, int arg) override
    {
        // A refused event leaves no trace: it is not logged and onEvent does not run.
        if (decide && !decide({message, id, arg}))
            return false;
        // Logged before the handler runs, so onEvent already finds the event in the list.
        events.push_back({message, id, arg});
        if (onEvent)
            onEvent(events.back());
        return true;
    }
    // The game modes' objects.
    int modeObjects[7] = {};
    std::vector<float> sabotageHealth; // 0: not spawned
    std::vector<float> sabotageMaxHealth;
    std::vector<bool> sabotageFallen;  // spawned at no health, as a destroyed device stays
    MatchFlagRecord flags[3];          // neutral flag, team 0, team 1
    MatchPickableBomb pickable;
    struct Capture {
        int team, zone;
    };
    std::vector<Capture> captures;

    // Call this before any device method: it sizes the three device vectors, and their at() throws
    // for an index outside them. Calling it again for devices wipes their health, maximum and
    // fallen marks.
    void SetModeObjects(MatchObjectKind kind, int count)
    {
        modeObjects[int(kind)] = count;
        if (kind == MatchObjectKind::SabotageDevice)
        {
            sabotageHealth.assign(std::size_t(count), 0.0f);
            sabotageMaxHealth.assign(std::size_t(count), 0.0f);
            sabotageFallen.assign(std::size_t(count), false);
        }
    }
    int ModeObjectCount(MatchObjectKind kind) const override { return modeObjects[int(kind)]; }
    // Team -1 is the neutral flag, so the index is shifted by one: -1, 0 and 1 read entries 0, 1
    // and 2.
    MatchFlagRecord FlagState(int t) const override { return flags[t + 1]; }
    void ApplyFlagState(int t, MatchFlagRecord const& f) override { flags[t + 1] = f; }
    MatchPickableBomb PickableBombState() const override { return pickable; }
    void ApplyPickableBombState(MatchPickableBomb const& b) override { pickable = b; }
    void CaptureZone(int t, int zone) override { captures.push_back({t, zone}); }
    void SpawnSabotageDevice(int index, float h) override
    {
        sabotageHealth.at(std::size_t(index)) = h;
        sabotageMaxHealth.at(std::size_t(index)) = h;
    }
    // Health alone cannot tell a destroyed device from one never spawned, as both read 0. The
    // fallen mark, which a test sets itself, keeps the destroyed one counted as spawned.
    bool IsSabotageDeviceSpawned(int index) const override
    {
        return sabotageHealth.at(std::size_t(index)) > 0 || sabotageFallen.at(std::size_t(index));
    }
    float SabotageDeviceHealth(int index) const override { return sabotageHealth.at(std::size_t(index)); }
    float SabotageDeviceMaxHealth(int index) const override { return sabotageMaxHealth.at(std::size_t(index)); }
    // Keeps the number of devices and their maximum health; only current health and the fallen
    // marks are cleared.
    void UnspawnSabotageDevices() override
    {
        sabotageHealth.assign(sabotageHealth.size(), 0.0f);
        sabotageFallen.assign(sabotageFallen.size(), false);
    }

    // Grenades and rockets the synchronizer threw or fired here.
    struct Throw {
        // Shared by grenades and rockets. For a rocket, velocity holds the direction passed to
        // FireRocket and fuse is -1.
        int metatype, thrower;
        MatchPosition at, velocity;
        int fuse;
        bool replica, rocket;
    };
    std::vector<Throw> throws;
    // When false, grenades, sticky grenades and rockets are all refused and nothing is logged, as
    // if no projectile were left to use.
    bool freeProjectiles = true;
    bool ThrowGrenade(int metatype, int thrower, MatchPosition const& at, MatchPosition const& v, int fuse, bool replica) override
    {
        if (freeProjectiles)
            throws.push_back({metatype, thrower, at, v, fuse, replica, false});
        return freeProjectiles;
    }
    struct Stick {
        int owner, target;
        MatchPosition at;
        bool replica;
    };
    std::vector<Stick> sticks;
    bool AttachStickyGrenade(int owner, int target, MatchPosition const& at, bool replica) override
    {
        if (freeProjectiles)
            sticks.push_back({owner, target, at, replica});
        return freeProjectiles;
    }
    // Network objects deployed here; an object in use is refused.
    struct Deploy {
        int object, owner;
        MatchPosition at;
    };
    std::vector<Deploy> deploys;
    bool objectInUse[2] = {};
    bool SpawnNetworkObject(int object, int owner, MatchPosition const& at) override
    {
        // An object stays in use after its first deployment until the test clears the entry, so a
        // second request for id 12 returns false and adds no record.
        if (objectInUse[object - 12])
            return false;
        objectInUse[object - 12] = true;
        deploys.push_back({object, owner, at});
        return true;
    }
    bool FireRocket(int metatype, int shooter, MatchPosition const& at, MatchPosition const& direction) override
    {
        if (freeProjectiles)
            throws.push_back({metatype, shooter, at, direction, -1, true, true});
        return freeProjectiles;
    }

    bool ReadSyncState(int id, std::uint8_t const* in) override
    {
        if (id >= 12) {
            // Object states are taken as they come; only player positions are checked.
            std::memcpy(objectState[id - 12], in, 4);
            return true;
        }
        // Read into a local first, so a position with even one NaN or infinite coordinate is
        // counted and refused while the slot keeps its last good position.
        float v[3];
        std::memcpy(v, in, sizeof v);
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            ++refusedStates;
            return false;
        }
        position[id] = {v[0], v[1], v[2]};
        return true;
    }
};

} // namespace matchtest
