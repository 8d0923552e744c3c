#pragma once
// What the world's objects ask of a running match: this device's part in it, its mode and its
// statistics. The gameplay state gives the world one while a match runs; without one the world
// plays a single-player level.
class Character;
class GameObject;

class WorldMatchRole {
public:
    virtual ~WorldMatchRole() = default;
    // This device hosts the match.
    virtual bool IsMatchHost() const = 0;
    // Other devices are linked to this one (a lone host or a match without a link has none).
    virtual bool HasPeers() const = 0;
    // The match settings' game mode.
    virtual int GetGameMode() const = 0;
    // A hit counted by the match statistics (nothing when the match keeps none).
    virtual void IncHit(GameObject* attacker, GameObject* victim, float amount) = 0;
    // A kill between players counted by the match statistics: a headshot, a melee kill, and the
    // damage type that killed.
    virtual void IncKill(GameObject* killer, GameObject* victim, bool headshot, bool melee, int damageType)
    {
        (void)killer, (void)victim, (void)headshot, (void)melee, (void)damageType;
    }
    // A kill between players counted in the match's scores (kills, deaths, team scores).
    virtual void CountKill(GameObject* killer, GameObject* victim, bool headshot)
    {
        (void)killer, (void)victim, (void)headshot;
    }
    // An area effect's kills count as one change of the match's scores.
    virtual void BeginBatchKills() {}
    virtual void EndBatchKills() {}

    // The match's rule events (of a character, or of a level script without one): true when
    // the event took effect on this device.
    virtual bool GameplayEventMP(Character*, int, GameObject*) { return false; }
    virtual bool GameplayEventMP(int, GameObject*) { return false; }
    // A level script's match event raised by the object (a zone for whoever triggered it, a
    // device for its last attacker).
    virtual bool ScriptGameplayEventMP(GameObject&, int) { return false; }
    // A match starts (or starts again) on this level: the match's own side begins anew.
    virtual void StartMP() {}

    // ---- what the level's conditions and instructions ask of the match ----
    // The match runs over the online service.
    virtual bool IsOnlineMatch() const { return false; }
    // The local player may spawn: no lobby shown, and no first spawn waiting or its wait over.
    virtual bool PlayerMaySpawn() const { return true; }
    // The team owning a conquest zone; -1 for none, and for an object that is no conquest zone.
    virtual int ConquestZoneTeam(GameObject const*) const { return -1; }
    // The flag of team 0 or 1 (the hill's for -1) and the pickable bomb; none when the level
    // has none.
    virtual GameObject* GetFlag(int) const { return nullptr; }
    virtual GameObject* GetPickableBomb() const { return nullptr; }
    // The character of a player slot (0 to kPlayerSlots - 1); none for an empty slot.
    static constexpr int kPlayerSlots = 12;
    virtual GameObject* GetSlotCharacter(int) const { return nullptr; }
    // The match's sensor zones by index (0 to kMaxSensorZones - 1); none past the last.
    static constexpr int kMaxSensorZones = 12;
    virtual GameObject* GetSensorZone(int) const { return nullptr; }
    // A pooled network object put in play for its owner where it stands, on every device (the
    // host puts it in play and its world state tells the others).
    virtual void SpawnNetworkObject(GameObject&, GameObject*) {}
};
