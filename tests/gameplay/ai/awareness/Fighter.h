/*
 * Answers the awareness code's questions from plain public fields and writes the answers it gives
 * back into the same fields, so a test can set up a situation, run the awareness step and read the
 * outcome directly. Two kinds of call are logged instead of stored as state: sounds and melee
 * checks are appended to lists in the order they arrive. The line-of-sight test is the one query
 * that goes to the world, casting real rays. The object pointers held here are borrowed, and
 * nothing in the class frees them.
 */
#pragma once
// A character as awareness sees it: a side, health, an awareness level and timer, and a head and
// belly above its feet. Shared by the awareness tests and benchmark.
#include "AI/AwarenessInfo.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"

#include <utility>
#include <vector>

namespace awarenesstest {

class Fighter : public GameObject, public AwarenessCharacter {
public:
    // The world must not be null, since its previous time is read here.
    Fighter(World* world, GameObject::vec3 position, int side) : GameObject(kTypeCharacter, nullptr, world), m_side(side)
    {
        m_position = position;
        m_flags |= FLASHABLE;
        m_lastUpdateTime = world->GetPreviousTime();
    }
    int GetHealth() const override { return health; }
    int GetAwarenessLevel() const override { return level; }
    void SetAwarenessLevel(int l) override { level = l; }
    int GetAwarenessTimer() const override { return timer; }
    void SetAwarenessTimer(int ms) override { timer = ms; }
    AwarenessInfo* GetAwarenessRecord() const override { return record; }
    void SetAwarenessRecord(AwarenessInfo* r) override { record = r; }
    // Sides are compared for equality only, so any two different numbers are enemies. The cast
    // gives null for a null pointer or an object that is no Fighter, and both count as not
    // hostile, as does the fighter itself.
    bool IsEnemyWith(GameObject const* other) const override
    {
        auto const* f = dynamic_cast<Fighter const*>(other);
        return f != nullptr && f->m_side != m_side;
    }
    bool IsDetectableBy(GameObject const*) const override { return detectable; }
    float GetVisibilityAngle() const override { return angle; }
    float GetVisibilityDistSQ() const override { return -1.0f; }
    // Head and belly are fixed heights along y, whatever the facing: with the feet at y = 20 the
    // head is at 190 and the belly at 120.
    GameObject::vec3 GetHeadPosition() const override { return m_position + GameObject::vec3(0, 170, 0); }
    GameObject::vec3 GetBellyPosition() const override { return m_position + GameObject::vec3(0, 100, 0); }
    bool IsCrouched() const override { return false; }
    float GetSpeedFactor() const override { return 1.0f; }
    GameObject* GetSightedTarget() const override { return sighted; }
    void SetSightedTarget(GameObject* t) override { sighted = t; }
    GameObject* GetAssignedEnemy() const override { return assigned; }
    void SetAssignedEnemy(GameObject* e) override { assigned = e; }
    GameObject* GetLastShootTarget() const override { return lastShootTarget; }
    void SetLastShootTarget(GameObject* e) override { lastShootTarget = e; }
    GameObject* GetShootingTarget() const override { return shootTarget; }
    // Leaves lastShootTarget alone, so the two can differ afterwards.
    void ClearShootTarget() override { shootTarget = nullptr; }
    GameObject* GetAttackFocus() const override { return focus; }
    void ClearAttackFocus() override { focus = nullptr; }
    bool IsRunning() const override { return running; }
    bool HasCamouflage(bool) const override { return camouflage; }
    // Only the level's walls block a fighter's sight.
    int TestLineOfSight(GameObject*, GameObject::vec3 const* offsets, int count, GameObject::vec3 const& from,
                        PhysicalMap::CollisionResult* results) override
    {
        for (int j = 0; j < count; ++j) {
            results[j] = m_world->CollideRay(this, from, offsets[j], nullptr, nullptr, true);
            // Written as a negation so that a NaN distance also ends the loop.
            if (!(results[j].m_distance > 0.0f)) {
                // The rays not cast take the result of the one that stopped the loop, so no entry
                // is left unset.
                for (int k = j + 1; k < count; ++k)
                    results[k] = results[j];
                return count - j;
            }
        }
        return 0;
    }
    void AddDetectedSound(GameObject::vec3 const& pos, float distSq, int kind) override
    {
        heard.push_back({pos, distSq, kind});
    }
    int GetMotionMode() const override { return motionMode; }
    bool HasNoticedDeadAlly() const override { return noticedDeadAlly; }
    void SetNoticedDeadAlly() override { noticedDeadAlly = true; }
    bool IsSpotted() const override { return spotted; }
    // Like SetNoticedDeadAlly, this only ever turns the flag on; a test that needs it off again
    // writes the field itself.
    void SetSpotted() override { spotted = true; }
    bool HoldsRocketLauncher() const override { return rocket; }
    bool HasNeedsTwoPointsFlag() const override { return false; }
    float GetCloseShootDistance() const override { return 500.0f; }
    SpawnGroup* GetSpawnGroup() const override { return group; }
    void ClearAttackers() override {}
    // Always reports nobody, so what a test can examine is which directions were asked about and
    // in what order.
    GameObject* CheckMelee(bool inFront, bool behind) override
    {
        meleeChecks.push_back({inFront, behind});
        return nullptr;
    }
    bool IsInBlockingState() const override { return blocking; }
    GameObject* GetReactionTarget() const override { return reactionTarget; }
    bool CanStartAssault() const override { return true; }
    int GetRushChance() const override { return rushChance; }
    int GetGrenadeChance() const override { return grenadeChance; }
    int GetNumGrenades() const override { return grenades; }
    // Replaces all three values together, so a null target with two false flags wipes an earlier
    // reaction.
    void SetReaction(GameObject* pinned, bool r, bool g) override
    {
        reactionTarget = pinned;
        rushing = r;
        throwing = g;
    }

    int m_side;
    // Each melee check asked: in front, behind.
    std::vector<std::pair<bool, bool>> meleeChecks;
    int health = 100;
    int level = 0;
    int timer = 0;
    AwarenessInfo* record = nullptr;
    bool detectable = true;
    GameObject* sighted = nullptr;
    GameObject* assigned = nullptr;
    GameObject* lastShootTarget = nullptr;
    GameObject* shootTarget = nullptr;
    GameObject* focus = nullptr;
    bool running = false;
    // In radians: 3.2 is just over pi, so even a direction straight behind falls inside the half
    // angle.
    float angle = 3.2f;  // half the cone: all round unless a test narrows it
    bool camouflage = false;
    struct Sound {
        GameObject::vec3 pos;
        float distSq;
        int kind;
    };
    std::vector<Sound> heard;
    SpawnGroup* group = nullptr;
    bool blocking = false;
    GameObject* reactionTarget = nullptr;
    int rushChance = 0;
    int grenadeChance = 0;
    int grenades = 0;
    bool rushing = false;
    bool throwing = false;
    int motionMode = 0;
    bool noticedDeadAlly = false;
    bool spotted = false;
    bool rocket = false;
};

} // namespace awarenesstest
