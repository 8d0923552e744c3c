#pragma once
// What the level script asks of a character it names (its target, or the player): obstruction,
// the character flag word, turrets, sprinting, weapons and the blood of a melee victim. The
// character class answers; any other object is not one.
#include <cstdint>

class GameObject;

class ScriptedCharacter {
public:
    virtual ~ScriptedCharacter() = default;

    // The object is avoided by the character's path-finding (or no longer).
    virtual bool AddLocalObstructor(GameObject* object) = 0;
    virtual void RemoveLocalObstructor(GameObject* object) = 0;
    // Bits of the character flag word set (on) or cleared.
    virtual void ChangeCharacterFlags(std::uint32_t bits, bool on) = 0;
    // The enemy the character is striking in melee bleeds: from the head (on) or the torso.
    virtual void StartMeleeVictimBlood(bool head) = 0;
    // The reach of the character's attacks (its weapon's, or unarmed).
    virtual int GetScriptAttackRange() const = 0;
    // The damage of the weapon in hand; 0 without one.
    virtual int GetHeldWeaponDamage() const = 0;

    // ---- the player ----
    virtual bool StartAction_GrabTurret(GameObject* turret) = 0;
    virtual bool StartAction_ReleaseTurret(GameObject* turret, bool snapBack, bool keepUser) = 0;
    virtual void ReturnTurret() = 0;
    // Sprinting stops; with the iron-sight toggle on the sights come back up.
    virtual void StopSprintFromScript() = 0;
    // The manual sprint ends and the sprint mode is on.
    virtual void SprintModeFromScript() = 0;
    virtual void ReceiveWeaponFromScript(int weaponId, bool announced) = 0;
    virtual void LockThirdWeaponFromScript() = 0;
    // Weapon slot index unlocked and taken in hand, or locked.
    virtual void UnlockAndSwitchWeapon(int index) = 0;
    virtual void LockWeapon(int index) = 0;
    virtual void UnlockAllWeapons(bool on) = 0;
    // Cartridges of the held weapon's ammunition added to the reserve.
    virtual void AddAmmoForCurrentWeapon(int count) = 0;

    // The held weapon's record ints that scripts read (index 0: the first, 1: the second), -1
    // without a weapon; rounds in its magazine, 0 without one.
    virtual int GetHeldWeaponField(int index) const
    {
        (void)index;
        return -1;
    }
    virtual int GetHeldWeaponAmmo() const { return 0; }

    // ---- the player's first-person arms (nothing without them) ----
    // Kill cameras may start again.
    virtual void AllowArmsKillCam() {}
    // The view's turn is counted afresh from now (on), or no longer.
    virtual void ArmsRotationCheck(bool on) { (void)on; }
    // The view's turn about x (or y) since counting started, in whole degrees.
    virtual int GetArmsTotalRotation(bool aboutX) const
    {
        (void)aboutX;
        return 0;
    }
};
