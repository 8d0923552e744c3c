#pragma once
// What a checkpoint saves of the player's character and gives back: weapons in the player's
// order with their loaded rounds and unlocked values, the reserve per ammunition type, grenades
// and the melee switch. The character class implements it; the checkpoint finds it on the
// world's player.
class CheckPointPlayer {
public:
    static constexpr int kAmmoTypes = 8;

    virtual int GetCarriedWeaponCount() const = 0;
    virtual int GetLoadedRoundsAt(int weapon) const = 0;
    virtual void SetLoadedRoundsAt(int weapon, int ammo) = 0;
    // A rocket or grenade launcher: its loaded round is kept in the reserve.
    virtual bool IsLauncherAt(int weapon) const = 0;
    virtual int GetAmmoTypeAt(int weapon) const = 0;
    virtual int GetWeaponUnlockedAt(int weapon) const = 0;
    virtual void SetWeaponUnlockedAt(int weapon, int value) = 0;
    virtual int GetUnlockedWeaponTotal() const = 0;
    virtual void SetUnlockedWeaponTotal(int count) = 0;
    virtual int GetCurrentWeaponIndex() const = 0;
    virtual void SetCurrentWeaponIndex(int weapon) = 0;
    virtual void RespawnCurrentWeapon() {}
    virtual int GetGrenadeCount(int kind) const = 0;
    virtual void SetGrenadeCount(int count, int kind) = 0;
    // The reserve of an ammunition type 0 to 7.
    virtual int GetReserveAmmo(int type) const = 0;
    virtual void SetReserveAmmo(int type, int count) = 0;
    virtual bool CanUseMelee() const = 0;
    virtual void SetCanUseMelee(bool on) = 0;

protected:
    ~CheckPointPlayer() = default;
};

// What a checkpoint saves of the HUD: the checkpoint hint, the view's look limits (radians) with
// their recentring, the element states and the objective display.
class CheckPointHud {
public:
    static constexpr int kElements = 13;

    virtual void ShowCheckPtHint() {}
    // A restart in place: the touch screen, events, damage display and action buttons reset.
    virtual void OnRestart() {}
    virtual int GetHudElementState(int element) const = 0;
    virtual void SetHudElementState(int element, int state) = 0;
    // Limit 0 is A, 1 is B.
    virtual float GetLookLimitRange(int limit) const = 0;
    virtual float GetLookLimitCentre(int limit) const = 0;
    virtual void SetLookLimitRange(int limit, float halfRange) = 0;
    virtual void SetLookLimitCentre(int limit, float centre) = 0;
    virtual void ClearLookLimitRecentre(int limit, int blendMs) = 0;
    virtual void InitMissionObjectiveDisplay(int objective) = 0;

protected:
    ~CheckPointHud() = default;
};
