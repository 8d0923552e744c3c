#pragma once
// What a character needs of the turret weapon it mounts: a turret implements this beside its
// weapon so grabbing and releasing can cool it, straighten it and turn it round without knowing
// the turret class.
class CharacterTurretWeapon {
public:
    virtual ~CharacterTurretWeapon() = default;
    // Heat 0..1 (a cold turret is 0).
    virtual void SetHeat(float heat) = 0;
    virtual float GetHeat() const = 0;
    // Heating while firing, else cooling, over ms.
    virtual void UpdateHeat(int ms) = 0;
    // Pitch, yaw and roll of the gun back to straight ahead.
    virtual void ResetTurretRotation() = 0;
    // A half turn of the gun, smoothed over the next frames.
    virtual void Return() = 0;
    // How far (radians) the gun turns either side of its base.
    virtual float GetMaxTotalSideRotation() const = 0;
};
