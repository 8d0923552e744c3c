#pragma once
// What explosions, flashes and stuns need of the characters they reach; the character class
// implements it. Damage reports whether it killed.
#include "lumora/core/vector3d.h"

class GameObject;

class AreaEffectTarget {
public:
    virtual ~AreaEffectTarget() = default;
    virtual int GetHealth() const = 0;
    virtual bool DamageHealth(GameObject* source, int damage, int damageType) = 0;
    virtual lumora::core::vector3df GetHeadPosition() const = 0;
    virtual void Stun(GameObject* source, int ms) = 0;
    virtual void Flash(GameObject* source, int ms, bool facing) = 0;
};
