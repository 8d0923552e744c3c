#pragma once
// The aiming reticle: it shows the attached weapon's accuracy cone as its frame and gives the
// rectangle targeting and shots use.
#include "Hud/Input/Thumbstick.h"

// What the reticle needs of a weapon: the radius of its accuracy cone in screen pixels.
class ReticleWeapon {
public:
    virtual ~ReticleWeapon() = default;
    virtual int GetConeRadius() const = 0;
};

class ReticleTargetter : public Thumbstick {
public:
    using Thumbstick::Thumbstick;
    void LoadTypeFields(Structs::HUDControlTypeFields const& fields) override;
    void AttachWeapon(ReticleWeapon* weapon) { m_weapon = weapon; }
    ReticleWeapon* GetWeapon() const { return m_weapon; }
    void UpdateSelf(int ms) override;
    // left, top, right, bottom; all -1 without a weapon.
    HudBox GetReticleTargetterRect() const;
    // The reticle's looks; a higher one wins over a lower one asked for in the same frame.
    enum Look : int {
        kLookIdle = 0,
        kLookOutOfRange = 1,
        kLookLocking = 2,
        kLookLocked = 3,
        kLookAllies = 4,
        kLookAC130_20mm = 5,
        kLookAC130_40mm = 6,
        kLookAC130_105mm = 7,
    };
    void SetAnim(int id, int param) override;

private:
    float m_stored = 0.0f;
    ReticleWeapon* m_weapon = nullptr;
};
