#pragma once
// The least the level services ask of a character (a level object of type 8 or 9): its health,
// when it died and its place among the corpses, and its awareness state. The character class
// implements it beside GameObject; AsLevelCharacter finds it on an object.
#include "lumora/core/vector3d.h"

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
    virtual void Stand() {}
    // 0 forbids, 2 toggles, anything else allows.
    virtual void SetCanChangeStance(int) {}
    virtual void EnterAntiJumpZone(bool) {}
    virtual void ExitAntiJumpZone(bool) {}
    virtual void ResetAntiJumpZone(bool) {}
    virtual void ResetTurret() {}
    virtual void SetCharacterFlag(std::uint32_t, bool) {}
    // Health comes back by itself in single player while on.
    virtual void SetHealthRegenSwitch(bool) {}
    // Limbs cut from the body (mask of limbs, chance in percent, away from direction).
    virtual bool IsDismembermentActive() const { return false; }
    virtual int ExecuteDismemberment(int, int, lumora::core::vector3df const&) { return 0; }
    // A weapon or grenade swap asked by a script object: a rack (weapon rack or dropped weapon,
    // grenade rack) names what it offers by button and becomes the character's triggerer; any
    // other object names the weapon id or grenade type by arg.
    virtual void SwapWeaponFromScript(GameObject*, int) {}
    virtual void SwapGrenadeFromScript(GameObject*, int) {}
    virtual void RemoveWeapons() {}
    virtual void EndAction() {}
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
    // In iron sight with a current weapon whose sight blurs the first-person overlay.
    virtual bool IsAimingWithOverlayDOF() const { return false; }
    virtual bool IsPerformingAction_Shoot() const { return false; }
    virtual bool IsPerformingAction_Reload() const { return false; }
    virtual bool IsPerformingAction_SwitchWeapon() const { return false; }
    virtual bool IsPerformingAction_PickWeapon(int) const { return false; }
    // Any of the generic actions, or the one numbered.
    virtual bool IsPerformingAction_Generic() const { return false; }
    virtual bool IsPerformingAction_Generic(int) const { return false; }
    virtual int GetSkillUpgradeLevel(int) const { return 0; }
    // The object carrying the character through a rail sequence while its rail flag is on.
    virtual GameObject* GetRailObject() const { return nullptr; }
    virtual int GetNumGrenades(int) const { return 0; }
    virtual int GetCurrentGrenadeId() const { return 0; }
    virtual GameObject* GetCurrentWeapon() const { return nullptr; }
    // Whom a freshly spawned character attacks when nobody is named: its closest enemy, else the
    // player when it is an enemy soldier.
    virtual GameObject* GetClosestEnemy(bool) const { return nullptr; }
    virtual bool IsEnemy() const { return false; }

protected:
    ~LevelCharacter() = default;
};

// The character side of an object of type 8 or 9, or null.
LevelCharacter* AsLevelCharacter(GameObject* object);
LevelCharacter const* AsLevelCharacter(GameObject const* object);
