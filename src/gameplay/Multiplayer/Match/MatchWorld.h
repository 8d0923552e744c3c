#pragma once
// What the match synchronizer needs of the level it replicates: the player characters by slot,
// the network objects, the spawn points and the damage rules. The gameplay state hands the
// synchronizer one of these over its world; tests hand it a scripted one.
#include <vnf/base/ByteWriter.h>

#include <cmath>
#include <cstdint>
#include <vector>

class GameObject;

struct MatchPosition {
    float x = 0, y = 0, z = 0;
};

// A peer may send any bits: positions with a NaN or an infinity are refused.
inline bool Finite(MatchPosition const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline void WritePosition(vnf::ByteWriter& w, MatchPosition const& p)
{
    w.f32(p.x).f32(p.y).f32(p.z);
}

// A flag's (or the pickable bomb's) whereabouts as the host's match state carries them.
struct MatchFlagRecord {
    enum Kind : std::uint8_t { CARRIED = 0, AT_BASE = 1, PLANTED = 2, FREE = 3, NONE = 4 };
    std::uint8_t kind = NONE;
    std::uint8_t carrier = 255;   // CARRIED: the carrier's player id
    std::uint8_t plantZone = 255; // PLANTED: the plant zone's index
    MatchPosition at;             // FREE: where it lies
};

// One of the HUD's objective bars as the bomb records carry it.
struct MatchProgressRecord {
    bool running = false;
    std::int32_t value = 0;
    std::int32_t total = 0;
    bool started = false;
    bool visible = false;
};

struct MatchPickableBomb {
    std::uint8_t ownerZone = 255; // the plant zone the bomb belongs to, 255 none
    MatchFlagRecord state;
    MatchProgressRecord bar; // PLANTED: the HUD's first objective bar
};

// The level objects of the game modes, found by metatype in the object list's order.
enum class MatchObjectKind { Bomb, ConquestZone, KothZone, SabotageDevice, PlantZone, SensorZone, Perk };

class MatchWorld {
public:
    virtual ~MatchWorld() = default;

    // Player slots 0 to 11.
    virtual bool HasCharacter(int slot) const = 0;
    // The slot's character is in play: spawned, and not waiting for his first spawn.
    virtual bool IsCharacterInPlay(int) const { return false; }
    // The slot whose character the object is; -1 for any other object.
    virtual int PlayerSlotOf(GameObject const*) const { return -1; }
    // Gives the slot a character of the team; false when the level has no room for it.
    virtual bool SpawnCharacter(int slot, int team) = 0;
    virtual void RemoveCharacter(int slot) = 0;
    // The host moved the slot's player to another team (-1 none).
    virtual void SetCharacterTeam(int, int) {}
    // The slot's character goes by the player's name (his tag and the kill messages show it).
    virtual void SetCharacterName(int, char const*) {}
    // The voices this device's player hears are those of his team (-1 none).
    virtual void LoadTeamVoices(int) {}
    // Hits land on players (by slot) and on the network objects (by network id).
    virtual float Health(int id) const = 0;
    virtual void ApplyDamage(int victim, int attacker, float damage, int kind) = 0;
    virtual void PlaceCharacter(int slot, MatchPosition const& at, float yaw) = 0;

    // Spawn points of multiplayer characters; the host alone picks among them.
    virtual int SpawnPointCount() const = 0;
    virtual MatchPosition SpawnPoint(int index) const = 0;
    // The heading (radians about y) a player spawned there faces.
    virtual float SpawnPointYaw(int index) const
    {
        (void)index;
        return 0.0f;
    }
    // The host's choice of spawn point for the slot's player; -1 leaves it to the synchronizer.
    virtual int ChooseSpawnPoint(int) { return -1; }
    // A free start point of the slot's player's team for his first spawn of a team match, taken
    // (false: none; the spawn choice places him). All are free again from ResetStartPoints on.
    virtual bool TakeStartPoint(int slot, MatchPosition& at, float& yaw)
    {
        (void)slot;
        (void)at;
        (void)yaw;
        return false;
    }
    virtual void ResetStartPoints() {}
    virtual MatchPosition CharacterPosition(int slot) const = 0;

    // This device's player's weapon slots and the tuning of the slot's weapon (its id as a byte,
    // then its block), appended to out; false for a slot without a weapon.
    virtual int WeaponSlotCount() const { return 0; }
    virtual bool EncodeWeaponSettings(int, std::vector<std::uint8_t>&) const { return false; }
    // A received tuning (weapon id, then the block) given to this device's player's weapon of that
    // id: 1 applied, 0 none of his weapons has the id, -1 refused (cut short or values the weapon
    // cannot use), MatchError::WEAPON_SETTINGS_MISMATCH applied but made for other animations.
    virtual int DecodeWeaponSettings(std::uint8_t const*, unsigned) { return 0; }

    // Network objects 0 to count - 1 (network ids 12 and up).
    virtual int NetworkObjectCount() const = 0;

    // Sync states: a fixed size per network id, the same on every device.
    virtual int SyncStateSize(int networkId) const = 0;
    virtual void WriteSyncState(int networkId, std::uint8_t* out) = 0;
    // False when the state is refused (it is then not applied).
    virtual bool ReadSyncState(int networkId, std::uint8_t const* in) = 0;
    // A client: the host's record of this device's own player (the host decides his health).
    virtual void ReadHostStateOfOwnPlayer(int, std::uint8_t const*) {}

    // A grenade of the metatype thrown by the object with the network id, from the position with
    // the velocity and fuse (-1 the grenade's own); replica: another device threw it, this one
    // only shows it. False when the world has no free grenade of that kind or no such thrower.
    virtual bool ThrowGrenade(int, int, MatchPosition const&, MatchPosition const&, int, bool) { return false; }
    // A rocket fired by the object with the network id; always a replica here (the shooter's
    // device fired its own).
    virtual bool FireRocket(int, int, MatchPosition const&, MatchPosition const&) { return false; }
    // Another device's sticky grenade of the owner (-1 unknown) stuck to the target (network id,
    // -1 the level) at the position.
    virtual bool AttachStickyGrenade(int, int, MatchPosition const&, bool) { return false; }

    // A player's deployed network object (network id) placed at the position and spawned with
    // the player (network id) as its owner. False when there is no such object or it is in use.
    virtual bool SpawnNetworkObject(int, int, MatchPosition const&) { return false; }
    // A client's own player asked the host to deploy the object (network ids): the host's world
    // state names no owner, so the copy that appears here takes the player as its owner.
    virtual void ExpectDeployed(int, int) {}

    // Network objects the host's world state lists (spawned ones); a client unspawns the
    // others.
    virtual bool IsNetworkObjectSynced(int) const { return true; }
    virtual void UnspawnNetworkObject(int) {}

    // A flag, bomb, zone or kill-streak event of the character with the network id (arg -1 when
    // the event has none). On the host a client's event is only passed on when the world's
    // rules take it (true); on a client it is the host's decision.
    virtual bool GameplayEvent(int messageId, int networkId, int arg) = 0;

    // The game modes' objects. A level without them answers none.
    virtual int ModeObjectCount(MatchObjectKind) const { return 0; }
    // Flags of team 0 and 1, and the neutral flag as team -1.
    virtual MatchFlagRecord FlagState(int) const { return {}; }
    virtual void ApplyFlagState(int, MatchFlagRecord const&) {}
    virtual MatchPickableBomb PickableBombState() const { return {}; }
    virtual void ApplyPickableBombState(MatchPickableBomb const&) {}
    // The host's world decided the zone changed owner.
    virtual void CaptureZone(int, int) {}
    // A sabotage device spawned with its health (and maximum health).
    virtual void SpawnSabotageDevice(int, float) {}
    virtual bool IsSabotageDeviceSpawned(int) const { return false; }
    // What is left of a spawned device's health; 0 for a device not standing.
    virtual float SabotageDeviceHealth(int) const { return 0.0f; }
    // The health a device's share is reckoned against (a client's copy keeps its own figure).
    virtual float SabotageDeviceMaxHealth(int) const { return 0.0f; }
    virtual void UnspawnSabotageDevices() {}
    // The bomb mode's objects at a match's start: in play (the bomb back at its home, free and
    // shown) only for a bomb match with players to play it, else out of play.
    virtual void ShowBombObjects(bool) {}
    // The conquest zones at a match's start: in play in a conquest match only.
    virtual void ShowConquestZones(bool) {}
    // The device the attackers are on: the first standing with health left (a destroyed one
    // stays where it fell); -1 when none is.
    int CurrentSabotageDevice() const
    {
        for (int i = 0; i < ModeObjectCount(MatchObjectKind::SabotageDevice); ++i)
            if (IsSabotageDeviceSpawned(i) && SabotageDeviceHealth(i) > 0.0f)
                return i;
        return -1;
    }
};
