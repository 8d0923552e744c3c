#pragma once
// What a character needs of a grenade it holds, throws or launches: the grenade object implements
// this beside its game object, so the character's throw can be solved and started without
// knowing the grenade class.
#include <lumora/core/vector3d.h>

class GameObject;

class CharacterGrenadeInfo {
public:
    virtual ~CharacterGrenadeInfo() = default;
    // Starts the flight; a fuse of 0 or less keeps the grenade's own.
    virtual void Throw(GameObject* thrower, lumora::core::vector3df const& velocity, int fuseMs) = 0;
    // Units per second squared, negative is down.
    virtual float GetGravity() const = 0;
    // The record's fuse (negative: it explodes on landing), this throw's, and the time counted.
    virtual int GetDefaultExplodeTime() const = 0;
    virtual int GetExplodeTime() const = 0;
    virtual int GetExplodeTimer() const = 0;
    // The player's grenade in hand is drawn with his first-person view.
    virtual void SetFirstPerson(bool on) = 0;
    // Taken into a hand: it stops flying (the hand carries it) until it is thrown.
    virtual void Hold() = 0;
};
