#pragma once
// One character's perception: which enemies are near enough to matter (24 active slots), which
// of them it sees and through how many body points, where they were last seen, and when each may
// be looked at again. The last line-of-sight results of a slot are kept and reused while neither
// side has moved noticeably. Records are owned by the AwarenessManager; characters answer through
// AwarenessCharacter.
#include "Scene/Rooms/PhysicalMap.h"

#include "lumora/core/vector3d.h"

class AwarenessInfo;
class GameObject;
class SpawnGroup;
class World;

// What awareness needs of characters; the character class implements it.
class AwarenessCharacter {
public:
    // Awareness levels: nothing near, an enemy within suspicion range, within alert range, and
    // an enemy seen (the group fights).
    enum AwarenessLevel : int { UNAWARE = 0, SUSPICIOUS = 1, ALERTED = 2, ENGAGED = 3 };

    virtual ~AwarenessCharacter() = default;
    virtual int GetHealth() const = 0;
    virtual int GetAwarenessLevel() const = 0;
    virtual void SetAwarenessLevel(int level) = 0;
    // ms until the next full awareness update.
    virtual int GetAwarenessTimer() const = 0;
    virtual void SetAwarenessTimer(int ms) = 0;
    virtual AwarenessInfo* GetAwarenessRecord() const = 0;
    virtual void SetAwarenessRecord(AwarenessInfo* record) = 0;
    virtual bool IsEnemyWith(GameObject const* other) const = 0;
    // Its detection value is positive (or it may be detected by the player only, and asker is).
    virtual bool IsDetectableBy(GameObject const* asker) const = 0;
    // Radians; a negative distance means no limit.
    virtual float GetVisibilityAngle() const = 0;
    virtual float GetVisibilityDistSQ() const = 0;
    virtual lumora::core::vector3df GetHeadPosition() const = 0;
    virtual lumora::core::vector3df GetBellyPosition() const = 0;
    virtual bool IsCrouched() const = 0;
    virtual float GetSpeedFactor() const = 0;
    virtual GameObject* GetSightedTarget() const = 0;
    virtual void SetSightedTarget(GameObject* target) = 0;
    // The enemy it was sent after (by the spawn point that spawned it): always looked for,
    // wherever it stands.
    virtual GameObject* GetAssignedEnemy() const = 0;
    virtual void SetAssignedEnemy(GameObject* enemy) = 0;
    // The shoot target it lost from sight; also always looked for.
    virtual GameObject* GetLastShootTarget() const = 0;
    virtual void SetLastShootTarget(GameObject* enemy) = 0;
    virtual void ClearShootTarget() = 0;
    // The enemy level logic singled out for it.
    virtual GameObject* GetAttackFocus() const = 0;
    virtual void ClearAttackFocus() = 0;
    virtual bool IsRunning() const = 0;
    virtual bool HasCamouflage(bool always) const = 0;
    // What made a noise; each kind carries its own share of the hearing range.
    enum NoiseKind : int { kNoiseShot = 0, kNoiseFootsteps = 1, kNoiseQuiet = 2, kNoiseExplosion = 3 };
    virtual void AddDetectedSound(lumora::core::vector3df const& pos, float distSq, int kind) = 0;
    // Lines of sight from `from` along the offsets (tested in order) at target: the number of
    // points exposed (count less the index of the first clear one, 0 when none). Each result
    // keeps what blocked its line, for a cheap re-test next time.
    virtual int TestLineOfSight(GameObject* target, lumora::core::vector3df const* offsets, int count,
                                lumora::core::vector3df const& from, PhysicalMap::CollisionResult* results) = 0;
    // An enemy was just recorded as visible: a reaction is rolled afresh.
    virtual void OnEnemySeen() {}
    // Dead allies: noticed only in motion mode 3, once.
    virtual int GetMotionMode() const { return 0; }
    virtual bool HasNoticedDeadAlly() const { return false; }
    virtual void SetNoticedDeadAlly() {}
    // A voice line of the player's side has announced it.
    virtual bool IsSpotted() const { return false; }
    virtual void SetSpotted() {}
    virtual bool HoldsRocketLauncher() const { return false; }
    virtual bool HasNeedsTwoPointsFlag() const = 0;
    virtual float GetCloseShootDistance() const = 0;
    virtual SpawnGroup* GetSpawnGroup() const = 0;
    virtual void ClearAttackers() = 0;
    // Chooses the enemy within melee reach (none when none qualifies).
    virtual GameObject* CheckMelee(bool inFront, bool behind) = 0;
    // Pinned reactions: whether it may react now, the reaction it has, its chances (percent) and
    // grenades, and the reaction it is given (rush at, or throw a grenade at, the pinned one).
    virtual bool IsInBlockingState() const = 0;
    virtual GameObject* GetReactionTarget() const = 0;
    virtual bool CanStartAssault() const = 0;
    virtual int GetRushChance() const = 0;
    virtual int GetGrenadeChance() const = 0;
    virtual int GetNumGrenades() const = 0;
    virtual void SetReaction(GameObject* pinned, bool rush, bool grenade) = 0;
};

// The object as an aware character, null for other objects (and for null).
AwarenessCharacter* Aware(GameObject* o);
AwarenessCharacter const* Aware(GameObject const* o);

class AwarenessInfo {
public:
    static constexpr int kSlots = 24;
    static constexpr float kRange = 20000.0f;
    static constexpr float kRangeSQ = 4e8f;
    static constexpr int kPlayerTimer = 100;
    static constexpr int kOtherTimer = 500;

    using CollisionResult = PhysicalMap::CollisionResult;

    explicit AwarenessInfo(World* world) : m_world(world) { ResetAll(); }

    GameObject* GetOwner() const { return m_owner; }
    void SetOwner(GameObject* owner) { m_owner = owner; }

    bool IsInActives(GameObject const* c) const { return Slot(c) >= 0; }
    bool IsInVisibles(GameObject const* c) const;
    int GetNumVisiblePoints(GameObject const* c) const;
    bool WasVisible(GameObject const* c) const;
    lumora::core::vector3df GetLastVisiblePos(GameObject const* c) const;
    CollisionResult GetLasCollisionResult(GameObject const* c, int which) const;
    GameObject* GetClosestVisibleEnemy(float maxDist, bool anyTeam) const;
    GameObject* GetRandomVisibleEnemy(float maxDist) const;
    int GetVisibleCount() const { return m_visibleCount; }
    int GetActiveCount() const;
    GameObject* GetActive(int slot) const { return m_actives[slot]; }
    int GetFarthestActive() const { return m_farthest; }
    bool HasCloseShootEnemy() const { return m_closeShootEnemy; }

    void AddVisibleCharacter(int slot, int points);
    // The player's side calls out an enemy seen for the first time (single player): the voice
    // line says where it is from the player, or that it carries a rocket launcher.
    void AnnounceSpotted(GameObject& enemy);
    static constexpr int kSpottedRocket = 6713;
    static constexpr int kSpottedFront = 6581;
    static constexpr int kSpottedLeft = 6603;
    static constexpr int kSpottedRight = 6614;
    static constexpr int kSpottedElsewhere = 6548;
    void AddVisibleCharacter(GameObject* c, int points);
    void RemoveVisibleCharacter(int slot, bool forget);
    void RemoveVisibleCharacter(GameObject* c, bool forget);
    void AddActiveEnemy(GameObject* c, float distSQ);
    // The squared distance of the nearest active enemy (above kRangeSQ when none).
    float CheckEnemiesInRange();
    void CheckFarthestActive();
    void CheckForCloseShootEnemy();
    void TestForDetectedCharacters();
    void TestCharacterVisiblePoints(int slot, bool removeIfHidden);
    void UpdateVisibles();
    void ResetUpdateTimer(int slot);
    void ResetUpdateTimer(GameObject* c);
    void UpdateTimers(int dt);
    void ResetAll();

private:
    int Slot(GameObject const* c) const;
    bool IsPlayerOwner() const;
    bool IsPlayer(GameObject const* c) const;
    AwarenessCharacter* Owner() const;
    bool InFrontWithinSight(GameObject const& enemy) const;
    // A human enemy with a record that already holds the owner looks back once it is seen.
    void SeenBack(GameObject& enemy);

    World* m_world;
    GameObject* m_owner = nullptr;
    GameObject* m_actives[kSlots] = {};
    int m_visiblePoints[kSlots] = {};
    CollisionResult m_results[kSlots][2];
    int m_timers[kSlots] = {};
    lumora::core::vector3df m_ownerAtTest[kSlots];
    lumora::core::vector3df m_lastVisible[kSlots];
    bool m_wasVisible[kSlots] = {};
    bool m_enemyCrouched[kSlots] = {};
    bool m_ownerCrouched[kSlots] = {};
    int m_visibleCount = 0;
    int m_farthest = -1;
    float m_farthestDistSQ = 0.0f;
    bool m_closeShootEnemy = false;
};
