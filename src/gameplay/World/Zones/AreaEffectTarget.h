#pragma once
// What explosions, flashes and stuns need of the characters they reach; the character class
// implements it. Damage reports whether it killed.
#include "lumora/core/vector3d.h"

class GameObject;

class AreaEffectTarget {
public:
    virtual ~AreaEffectTarget() = default;
    virtual int GetHealth() const = 0;
    virtual bool DamageFromArea(GameObject* source, int damage, int damageType) = 0;
    // The whole of what health is left, as one bullet's damage (a script's kill).
    virtual int DamageAllHealth(GameObject* source)
    {
        return DamageFromArea(source, GetHealth(), 0) ? 1 : 0;
    }
    virtual lumora::core::vector3df GetHeadPosition() const = 0;
    virtual void StunFromArea(GameObject* source, int ms) = 0;
    virtual void FlashFromArea(GameObject* source, int ms, bool facing) = 0;
    // What is left of a flash (ms); a kill of a flashed victim counts apart.
    virtual int GetFlashTime() const { return 0; }
};
