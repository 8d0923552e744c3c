#pragma once
// What the match synchronizer needs of the level it replicates: the player characters by slot,
// the network objects, the spawn points and the damage rules. The gameplay state hands the
// synchronizer one of these over its world; tests hand it a scripted one.
#include <cstdint>

struct MatchPosition {
    float x = 0, y = 0, z = 0;
};

class MatchWorld {
public:
    virtual ~MatchWorld() = default;

    // Player slots 0 to 11.
    virtual bool HasCharacter(int slot) const = 0;
    // Gives the slot a character of the team; false when the level has no room for it.
    virtual bool SpawnCharacter(int slot, int team) = 0;
    virtual void RemoveCharacter(int slot) = 0;
    virtual float Health(int slot) const = 0;
    virtual void ApplyDamage(int victim, int attacker, float damage, int kind) = 0;
    virtual void PlaceCharacter(int slot, MatchPosition const& at, float yaw) = 0;

    // Spawn points of multiplayer characters; the host alone picks among them.
    virtual int SpawnPointCount() const = 0;
    virtual MatchPosition SpawnPoint(int index) const = 0;
    virtual MatchPosition CharacterPosition(int slot) const = 0;

    // Network objects 0 to count - 1 (network ids 12 and up).
    virtual int NetworkObjectCount() const = 0;

    // Sync states: a fixed size per network id, the same on every device.
    virtual int SyncStateSize(int networkId) const = 0;
    virtual void WriteSyncState(int networkId, std::uint8_t* out) = 0;
    // False when the state is refused (it is then not applied).
    virtual bool ReadSyncState(int networkId, std::uint8_t const* in) = 0;

    // A flag, bomb, zone or kill-streak event of the character with the network id, decided
    // by the host (arg -1 when the event has none).
    virtual void GameplayEvent(int messageId, int networkId, int arg) = 0;
};
