#pragma once
// The match synchronizer's view of a loaded level: player slots are the world's characters (the
// local slot the world's player, the others the pooled multiplayer models), the spawn points
// and network objects are the level's, and the game modes' objects are found by metatype in the
// object list's order. Every device builds the same lists from the same level, so indices on
// the wire name the same objects everywhere.
#include "Multiplayer/Match/MatchWorld.h"
#include "Multiplayer/Match/SpawnPointChooserMP.h"

#include <functional>
#include <random>
#include <utility>
#include <vector>

class Character;
class GameObject;
class World;

class WorldMatchWorld : public MatchWorld {
public:
    // localSlot: the slot the world's player takes (-1 for a host without a player).
    WorldMatchWorld(World& world, int localSlot);

    void SetLocalSlot(int slot) { m_localSlot = slot; }
    // This device decides the match (its players' health travels from here).
    void SetServer(bool server) { m_server = server; }
    // The match's game mode: spawn points serve some modes only.
    // Also shows the flags of its mode and hides the others.
    void SetGameMode(int mode);
    SpawnPointChooserMP& GetSpawnChooser() { return m_spawnChooser; }
    // Finds spawn points, network objects and the modes' objects; call once the level's objects
    // are loaded and again after they are made anew.
    void CacheObjects();

    Character* GetCharacter(int slot) const;
    // The character a hit on the network id lands on: a player's, or a replicated object's.
    Character* HitCharacter(int id) const;
    // The slot of a character, -1 for none.
    int SlotOf(GameObject const* object) const;
    // The object's name on the wire: its slot, 12 + its index among the network objects, or -1.
    int NetworkIdOf(GameObject const* object) const;
    GameObject* GetModeObject(MatchObjectKind kind, int index) const;
    // Flags: team 0, 1 or -1 for the hill's; bases of team 0 and 1.
    GameObject* GetFlag(int team) const;
    GameObject* GetFlagBase(int team) const;
    // A flag shown as its whereabouts say: on another carrier's back at his "flag_hold" node, at
    // three quarters of its size; hidden from its own carrier; upright and whole otherwise.
    void UpdateFlag(int team);
    GameObject* GetPickableBomb() const { return m_pickableBomb; }
    GameObject* GetNetworkObject(int index) const;
    // Spawn point index as the synchronizer numbers them; null off the list.
    GameObject* GetSpawnPointObject(int index) const
    {
        return index >= 0 && index < SpawnPointCount() ? m_spawnPoints[std::size_t(index)] : nullptr;
    }
    // What is left of a sabotage device's health: a device that is a character (as the levels'
    // are) has its own, which its attackers lower; any other keeps the health it was spawned
    // with. 0 for a device not standing.
    float GetSabotageDeviceHealth(int index) const;

    // An airstrike plane called by the caller: over the waypoint nearest to one of the caller's
    // enemies standing in a lit room (any waypoint when none is), or at the given waypoint. A
    // plane without waypoints, or a waypoint off its list, is not placed.
    void SpawnAirstrikeMP(GameObject& plane, GameObject* caller);
    void SpawnAirstrikeMPOnWP(GameObject& plane, int waypoint, GameObject* caller);
    // The waypoint of the last airstrike: the plane's state carries it in place of x.
    int GetAirstrikeWaypoint() const { return m_airstrikeWaypoint; }
    // How far in front of its waypoint a plane starts.
    static constexpr float kAirstrikeDistance = 16000.0f;

    // Objective events the host decided reach the world's rules through this.
    std::function<bool(int message, int networkId, int arg)> onGameplayEvent;
    // A team took a conquest zone (the host's decision, on every device).
    std::function<void(int team, int zone)> onZoneCaptured;
    // A player's character took a slot of the match (joined) or left it.
    std::function<void(Character& character, bool joined)> onPlayerSlot;

    // MatchWorld
    bool HasCharacter(int slot) const override;
    bool IsCharacterInPlay(int slot) const override;
    int PlayerSlotOf(GameObject const* object) const override { return SlotOf(object); }
    bool SpawnCharacter(int slot, int team) override;
    void RemoveCharacter(int slot) override;
    void SetCharacterTeam(int slot, int team) override;
    void SetCharacterName(int slot, char const* name) override;
    // The level's voice set of team 1, or of team 0 for any other team.
    void LoadTeamVoices(int team) override;
    // A player's (by slot) or a network object's (by id) health.
    float Health(int id) const override;
    void ApplyDamage(int victim, int attacker, float damage, int kind) override;
    void PlaceCharacter(int slot, MatchPosition const& at, float yaw) override;
    int SpawnPointCount() const override { return static_cast<int>(m_spawnPoints.size()); }
    MatchPosition SpawnPoint(int index) const override;
    float SpawnPointYaw(int index) const override;
    int ChooseSpawnPoint(int slot) override;
    bool TakeStartPoint(int slot, MatchPosition& at, float& yaw) override;
    // A free start point of the team, taken (the model slot's own once none is free); null when
    // the team has none.
    GameObject* TakeStartPointObject(int modelSlot, int team);
    void ResetStartPoints() override { m_spawnChooser.ResetStartPoints(); }
    MatchPosition CharacterPosition(int slot) const override;
    int NetworkObjectCount() const override { return static_cast<int>(m_networkObjects.size()); }
    int SyncStateSize(int networkId) const override;
    void WriteSyncState(int networkId, std::uint8_t* out) override;
    bool ReadSyncState(int networkId, std::uint8_t const* in) override;
    void ReadHostStateOfOwnPlayer(int slot, std::uint8_t const* in) override;
    bool GameplayEvent(int messageId, int networkId, int arg) override;
    int WeaponSlotCount() const override;
    bool EncodeWeaponSettings(int index, std::vector<std::uint8_t>& out) const override;
    int DecodeWeaponSettings(std::uint8_t const* data, unsigned len) override;
    bool ThrowGrenade(int metatype, int thrower, MatchPosition const& at, MatchPosition const& velocity, int fuseMs,
                      bool replica) override;
    bool FireRocket(int metatype, int shooter, MatchPosition const& at, MatchPosition const& direction) override;
    bool AttachStickyGrenade(int owner, int target, MatchPosition const& at, bool replica) override;
    bool SpawnNetworkObject(int object, int owner, MatchPosition const& at) override;
    void ExpectDeployed(int object, int owner) override;
    int ModeObjectCount(MatchObjectKind kind) const override;
    MatchFlagRecord FlagState(int team) const override;
    void ApplyFlagState(int team, MatchFlagRecord const& record) override;
    MatchPickableBomb PickableBombState() const override;
    void ApplyPickableBombState(MatchPickableBomb const& bomb) override;
    bool IsNetworkObjectSynced(int networkId) const override;
    void UnspawnNetworkObject(int networkId) override;
    void CaptureZone(int team, int zone) override
    {
        if (onZoneCaptured)
            onZoneCaptured(team, zone);
    }
    void SpawnSabotageDevice(int index, float health) override;
    bool IsSabotageDeviceSpawned(int index) const override;
    float SabotageDeviceHealth(int index) const override { return GetSabotageDeviceHealth(index); }
    float SabotageDeviceMaxHealth(int index) const override;
    void UnspawnSabotageDevices() override;
    void ShowBombObjects(bool shown) override;
    void ShowConquestZones(bool shown) override;

private:
    static constexpr int kSlots = 12;
    // Network id to object: players 0 to 11, then the network objects.
    GameObject* ObjectOfId(int networkId) const;
    // The heights a plain object's state codes: the level's global box (its rooms), or
    // -1000 to 1000 before a level's scene is there.
    void HeightRange(float& minY, float& maxY) const;
    // The characters' context speaks for the device: a process may hold two devices (tests), so
    // each sync-state call first says whose it is.
    void ClaimCharacterContext(Character& c) const;
    // A free grenade or rocket respawned where it leaves from (replica: another device's).
    static void PlaceProjectile(GameObject& projectile, MatchPosition const& at, bool replica);
    // Hits of kind 2 and 6 (a grenade or rocket): a free one of the attacker, thrown or fired in
    // no direction where he stands; null for other kinds or when none is free.
    static constexpr int kAirstrikeMetatype = 12;
    static constexpr int kGrenadeHit = 2;
    static constexpr int kRocketHit = 6;
    static constexpr int kHitRocketMetatype = 1545;
    GameObject* HitProjectile(int kind, GameObject& attacker);

    World& m_world;
    int m_localSlot;
    Character* m_slots[kSlots] = {};
    std::vector<GameObject*> m_spawnPoints;
    std::vector<GameObject*> m_startPoints[2];
    std::vector<GameObject*> m_networkObjects;
    std::vector<std::pair<int, int>> m_expectedDeploys;  // object, owner (network ids)
    std::vector<GameObject*> m_modeObjects[7];
    GameObject* m_flags[3] = {}; // hill's, team 0, team 1
    GameObject* m_flagBases[2] = {};
    GameObject* m_pickableBomb = nullptr;
    GameObject* m_bombHome = nullptr;
    GameObject* m_nuke = nullptr;
    std::vector<float> m_deviceHealth;
    SpawnPointChooserMP m_spawnChooser;
    int m_lastSpawnPoint[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_gameMode = 0;
    int m_airstrikeWaypoint = 0;
    std::minstd_rand m_random{20261215};
    bool m_server = true;
};
