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

    // The match's rule events (of a character, or of a level script without one): true when
    // the event took effect on this device.
    virtual bool GameplayEventMP(Character*, int, GameObject*) { return false; }
    virtual bool GameplayEventMP(int, GameObject*) { return false; }
    // A level script's match event raised by the object (a zone for whoever triggered it, a
    // device for its last attacker).
    virtual bool ScriptGameplayEventMP(GameObject&, int) { return false; }
    // A match starts (or starts again) on this level: the match's own side begins anew.
    virtual void StartMP() {}
};
