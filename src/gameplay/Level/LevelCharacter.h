#pragma once
// The least the level services ask of a character (a level object of type 8 or 9): its health,
// when it died and its place among the corpses, and its awareness state. The character class
// implements it beside GameObject; AsLevelCharacter finds it on an object.
#include <cstdint>

class GameObject;

class LevelCharacter {
public:
    virtual float GetCurrentHealth() const = 0;
    virtual float GetFullHealth() const = 0;
    virtual void SetCurrentHealth(float health) = 0;
    // World time of death, -1 while alive.
    virtual int GetDeathTime() const { return -1; }
    // -1 while alive or spawned, 0 or more for a dead body (higher: older).
    virtual int GetCorpseOrder() const { return -1; }
    // 3: fighting.
    virtual int GetAwarenessState() const { return 0; }
    // How long the character has been sprinting (ms), 0 when not.
    virtual int GetSprintTime() const { return 0; }
    // Script requests: show or hide the left-hand and right-hand knives; shake the first-person
    // view of a character with arms.
    virtual void ShowKnife(bool) {}
    virtual void ShowKnifeR(bool) {}
    virtual void ShakeArms(int, float) {}
    virtual void SetMovementType(int) {}
    virtual void Crouch(bool) {}
    // 0 forbids, 2 toggles, anything else allows.
    virtual void SetCanChangeStance(int) {}
    virtual void EnterAntiJumpZone(bool) {}
    virtual void ExitAntiJumpZone(bool) {}
    virtual void ResetAntiJumpZone(bool) {}
    virtual void ResetTurret() {}
    virtual void SetCharacterFlag(std::uint32_t, bool) {}
    // An enemy's jammer reaches the character (its radar jammed) or no longer.
    virtual void EnterJammerZone() {}
    virtual void ExitJammerZone() {}
    // A match's sensor zone marks the character as sensed (or clears the mark).
    virtual void SetSensed(bool) {}
    // What other objects' conditions read of a character.
    virtual bool IsCrouched() const { return false; }
    virtual bool IsWalking() const { return false; }
    virtual bool IsRunning() const { return false; }
    virtual bool IsInIronSight() const { return false; }
    virtual bool IsPerformingAction_Shoot() const { return false; }
    virtual bool IsPerformingAction_Reload() const { return false; }
    virtual bool IsPerformingAction_SwitchWeapon() const { return false; }
    virtual int GetNumGrenades(int) const { return 0; }
    virtual int GetCurrentGrenadeId() const { return 0; }
    virtual GameObject* GetCurrentWeapon() const { return nullptr; }

protected:
    ~LevelCharacter() = default;
};

// The character side of an object of type 8 or 9, or null.
LevelCharacter* AsLevelCharacter(GameObject* object);
LevelCharacter const* AsLevelCharacter(GameObject const* object);
