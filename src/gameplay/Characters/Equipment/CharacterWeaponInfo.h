#pragma once
// What a character needs to know of a weapon it carries: a weapon object implements this beside
// its game object so the character's rules (trigger, last stand, speeds) can ask it without
// knowing the weapon class.
class CharacterWeaponInfo {
public:
    virtual ~CharacterWeaponInfo() = default;
    // Rounds in the magazine; negative means none.
    virtual int MagazineAmmo() const = 0;
    // The ammunition type 0..7 its reserve is counted in.
    virtual int AmmoType() const = 0;
    // The weapon may be the one drawn in a weapon last stand.
    virtual bool AllowsLastStand() const = 0;
    // Scales the chance that a bullet kill cuts limbs.
    virtual float DismembermentFactor() const { return 1.0f; }
    // A silenced shot reveals nothing to a dead victim nor to listeners.
    virtual bool HasSilencer() const { return false; }
    // Time a soldier needs to aim it before it counts as aimed (ms).
    virtual int AimTimeMs() const { return 0; }
    // The first (index 0) or second (1) int of its record, as read; level scripts compare them.
    virtual int RecordField(int index) const
    {
        (void)index;
        return 0;
    }
    // ---- checkpoint: the loaded rounds written back, launchers told apart ----
    virtual void SetMagazineAmmo(int rounds) { (void)rounds; }
    // The weapon's class (1 pistol, 2 assault rifle, 4 submachine gun ...; 0 none).
    static constexpr int kClassAssault = 2;
    static constexpr int kClassSubMachine = 4;
    virtual int GetWeaponClass() const { return 0; }
    // A rocket or grenade launcher.
    virtual bool IsLauncher() const { return false; }
    // The shoot animation played by a shot's animation event (a weapon without one has none).
    virtual bool IsInShootAnim() const { return false; }
    virtual void SwitchToShootAnim() {}
    virtual void SwitchToDefaultAnim() {}
    // The shoot animation has played to its last frame.
    virtual bool IsShootAnimOver() const { return false; }
    // Milliseconds of its shoot animation (at least 1).
    virtual int GetShootAnimLength() const { return 1; }
    // ---- what the state machines ask of it ----
    // Its id in the weapon table (-1: none).
    virtual int GetWeaponId() const { return -1; }
    // 0, 1 or 2, as its record gives them.
    virtual int FireMode() const { return 0; }
    virtual int ReloadKind() const { return 0; }
    virtual bool IsReloadComplete() const { return false; }
    // The timed reload (reload kind 2): its timer starts when it does not run already, and
    // counts down each frame the carrier updates, loading the magazine at its end.
    virtual void StartReloadTimer() {}
    virtual void UpdateReloadTimer(int ms) { (void)ms; }
    // It uses the second set of movement animations.
    virtual bool HasMoveAnimVariant() const { return false; }
    // Its record lets a machine wait for the trigger to be let go between shots.
    virtual bool WaitsForTriggerRelease() const { return false; }
    virtual bool IsInIronSightTransition() const { return false; }
    // ---- iron sight ----
    // A scoped weapon is only ever used through its sight.
    virtual bool RequiresIronSight() const { return false; }
    // Aiming through its sight blurs the first-person overlay (where the device allows it).
    virtual bool HasIronSightDOF() const { return false; }
    // The view moves into (enter) or out of the weapon's sight camera over ms (negative: the
    // weapon's own time; 0 or 1 at once). False, changing nothing, when the first-person view is
    // not shown or the weapon has no sight camera (entering) or does not hold the view (leaving).
    virtual bool SwitchIronSightCamera(bool enter, int ms)
    {
        (void)enter, (void)ms;
        return false;
    }
};
