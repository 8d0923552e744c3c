#include "Hud/Aim/HudAutoAim.h"

#include "Hud/Aim/HudShotResolver.h"

#include <climits>

bool HudAutoAim::AddScreenTarget(HudLockTarget const& target)
{
    if (static_cast<int>(m_screenTargets.size()) >= kMaxScreenTargets)
        return false;
    m_screenTargets.push_back(target);
    return true;
}

bool HudAutoAim::PointQualifies(int j, int seen, bool human, bool flickUp, bool flickDown)
{
    // Of a human seen by one point only (the head over cover), only the head may be aimed at.
    if (!(j == 3 || seen != 1 || !human))
        return false;
    if (j == 1 || j == 2)
        return flickDown;
    if (j == 3)
        return flickUp || seen == 1;
    return true;
}

bool HudAutoAim::Replaces(Candidate const& best, Candidate const& next, bool nextInAutoLockRange, HudBox const& nextChest)
{
    // Out of its auto-lock range a target is not locked for being nearest the reticle, even
    // when it is the only one.
    if (!best.target || next.screenDistance < best.screenDistance)
        if (nextInAutoLockRange)
            return true;
    if (!best.target)
        return false;
    // A nearer body covering the aimed point wins.
    if (next.worldDistance < best.worldDistance && best.point >= 0 && best.point < HudLockTarget::kMaxPoints)
        return HudShotResolver::Contains(nextChest, best.target->points[best.point]);
    return false;
}

void HudAutoAim::SetLockedOn(GameObject* target, bool ironSightWithLockOnWeapon)
{
    if (ironSightWithLockOnWeapon) {
        if (target != m_lockedOn) {
            m_lockedOn = target;
            m_lockDuration = 0;
        }
    } else if (m_lockDuration < kLockOnTime) {
        m_lockedOn = nullptr;
        m_lockDuration = 0;
    }
}

void HudAutoAim::AdvanceLock(int ms)
{
    // Saturates: a lock held for a very long time must not wrap to a young one.
    if (ms > 0)
        m_lockDuration = ms > INT_MAX - m_lockDuration ? INT_MAX : m_lockDuration + ms;
}
