#pragma once
// The choices of assisted aiming that do not depend on how targets are found: the table of
// targets on the screen (26 at most), which aim points of a target may be chosen (the torso
// and knees only when more than the head is seen, knees on a downward flick, the head on an
// upward flick or when it is all that is seen), the best aim point near the reticle, and the
// lock of lock-on weapons, which holds a target once it has been kept for 1.5 s.
#include "Hud/Aim/HudLockTarget.h"

#include <vector>

class HudAutoAim {
public:
    using Vec = HUDControl::Vec;
    static constexpr int kMaxScreenTargets = 26;
    static constexpr int kLockOnTime = 1500;

    // The screen-target table.
    bool AddScreenTarget(HudLockTarget const& target);
    void ClearScreenTargets() { m_screenTargets.clear(); }
    std::vector<HudLockTarget> const& GetScreenTargets() const { return m_screenTargets; }

    // Whether aim point j of a target may be chosen; seen = the target's body points the player
    // sees.
    static bool PointQualifies(int j, int seen, bool human, bool flickUp, bool flickDown);

    // A candidate aim point near the reticle.
    struct Candidate {
        HudLockTarget const* target = nullptr;
        int point = -1;
        float screenDistance = 0.0f;
        float worldDistance = 0.0f;
    };
    // Whether `next` replaces `best`: the first, or the nearer to the reticle on the screen,
    // when in auto-lock range; else the nearer in the world whose chest box covers the best's
    // aim point.
    static bool Replaces(Candidate const& best, Candidate const& next, bool nextInAutoLockRange,
                         HudBox const& nextChest);

    // Lock-on weapons: in iron sight a new target starts a lock; out of it a lock younger than
    // 1.5 s is dropped.
    void SetLockedOn(GameObject* target, bool ironSightWithLockOnWeapon);
    void AdvanceLock(int ms);
    // The locked-on target once it has been held longer than 1.5 s.
    GameObject* GetLockedOnTarget() const { return m_lockDuration > kLockOnTime ? m_lockedOn : nullptr; }
    void ResetLockDuration() { m_lockDuration = 0; }
    // The target being locked, however long it has been held.
    GameObject* GetLockingTarget() const { return m_lockedOn; }
    void ClearLock()
    {
        m_lockedOn = nullptr;
        m_lockDuration = 0;
    }

private:
    std::vector<HudLockTarget> m_screenTargets;
    GameObject* m_lockedOn = nullptr;
    int m_lockDuration = 0;
};
