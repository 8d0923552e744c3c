/*
 * Gives awareness code a character whose answers a test controls completely. Much of the interface
 * reads or writes public fields, so a test can set up a situation, let the awareness code run and
 * look at what it left behind. The rest returns constants that keep stance, speed and sight out of
 * the picture. Two fighters are enemies when their sides differ.
 */
#pragma once
// A character as awareness sees it: a side, health, an awareness level and timer, and a head and
// belly above its feet. Shared by the awareness tests and benchmark.
#include "World/Zones/AwarenessInfo.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"

namespace awarenesstest {

class Fighter : public GameObject, public AwarenessCharacter {
public:
    Fighter(World* world, GameObject::vec3 position, int side) : GameObject(kTypeCharacter, nullptr, world), m_side(side)
    {
        m_position = position;
        m_flags |= FLASHABLE;
        // The world is read here, so it must not be null; starting from its previous time gives
        // the fighter a last update that matches the world's clock.
        m_lastUpdateTime = world->m_previousTime;
    }
    int GetHealth() const override { return health; }
    int GetAwarenessLevel() const override { return level; }
    void SetAwarenessLevel(int l) override { level = l; }
    int GetAwarenessTimer() const override { return timer; }
    void SetAwarenessTimer(int ms) override { timer = ms; }
    AwarenessInfo* GetAwarenessRecord() const override { return record; }
    void SetAwarenessRecord(AwarenessInfo* r) override { record = r; }
    bool IsEnemyWith(GameObject const* other) const override
    {
        // The cast gives null for a null pointer and for objects that are not fighters, so neither
        // counts as an enemy.
        auto const* f = dynamic_cast<Fighter const*>(other);
        return f != nullptr && f->m_side != m_side;
    }
    bool IsDetectableBy(GameObject const*) const override { return detectable; }
    float GetVisibilityAngle() const override { return 3.2f; }
    float GetVisibilityDistSQ() const override { return -1.0f; }
    // Head and belly are fixed offsets above the feet, 170 and 100; they hold throughout because
    // the fighter never reports itself crouched.
    GameObject::vec3 GetHeadPosition() const override { return m_position + GameObject::vec3(0, 170, 0); }
    GameObject::vec3 GetBellyPosition() const override { return m_position + GameObject::vec3(0, 100, 0); }
    bool IsCrouched() const override { return false; }
    float GetSpeedFactor() const override { return 1.0f; }
    GameObject* GetSightedTarget() const override { return sighted; }
    void SetSightedTarget(GameObject* t) override { sighted = t; }
    bool HasNeedsTwoPointsFlag() const override { return false; }
    float GetCloseShootDistance() const override { return 500.0f; }
    SpawnGroup* GetSpawnGroup() const override { return group; }
    void ClearAttackers() override {}
    bool IsInBlockingState() const override { return blocking; }
    GameObject* GetReactionTarget() const override { return reactionTarget; }
    bool CanStartAssault() const override { return true; }
    int GetRushChance() const override { return rushChance; }
    int GetGrenadeChance() const override { return grenadeChance; }
    int GetNumGrenades() const override { return grenades; }
    // The decision is only stored, and a later call replaces it whole. The target is also what
    // GetReactionTarget answers from then on, while the two flags are there for the test to read.
    void SetReaction(GameObject* pinned, bool r, bool g) override
    {
        reactionTarget = pinned;
        rushing = r;
        throwing = g;
    }

    int m_side;
    int health = 100;
    int level = 0;
    int timer = 0;
    // A plain pointer that the fighter hands back but never frees.
    AwarenessInfo* record = nullptr;
    bool detectable = true;
    GameObject* sighted = nullptr;
    SpawnGroup* group = nullptr;
    bool blocking = false;
    GameObject* reactionTarget = nullptr;
    // Both chances and the grenade count start at 0, so a test that wants a rush or a throw has to
    // raise them first.
    int rushChance = 0;
    int grenadeChance = 0;
    int grenades = 0;
    bool rushing = false;
    bool throwing = false;
};

} // namespace awarenesstest
