// Lock-on weapons: their targets (characters flagged for it) carry the name tags' lock-on
// markers; in iron sight the lock target of auto-aim is locked, and once held for 1.5 s the
// "weapon_lock_on" marker follows it with its distance. Other weapons never lock those targets.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/HUDEngine.h"
#include "Weapons/Weapon.h"

#include <cstdio>

int Hud::LockOnCount() const
{
    auto const* weapon = m_character ? dynamic_cast<Weapon const*>(m_character->GetCurrentWeapon()) : nullptr;
    return weapon ? weapon->GetLockOnCount() : 0;
}

bool Hud::IsLockOnTarget(GameObject const* target)
{
    auto const* c = dynamic_cast<Character const*>(target);
    return c && c->IsCharacter() && c->HasFlag(kLockOnTargetFlag);
}

bool Hud::CanLockTarget(GameObject* target)
{
    if (!HasLockOnWeapon())
        return !IsLockOnTarget(target);
    if (!IsLockOnTarget(target))
        return false;
    // A live lock holds: no other target is offered meanwhile.
    if (Character const* held = Character::Cast(m_autoAim.GetLockingTarget()); held && !held->IsDead() && held->GetHealthPoints() > 0)
        return false;
    SetLockOnTag(target);
    return true;
}

void Hud::RenderLockOnMarker()
{
    HUDControl* marker = m_engine ? m_engine->FindControlByName("weapon_lock_on") : nullptr;
    if (!marker)
        return;
    if (!HasLockOnWeapon()) {
        if (marker->IsActive()) {
            marker->DeActivate();
            marker->SetVisible(false);
        }
        return;
    }
    if (!marker->IsActive()) {
        marker->SetVisible(true);
        marker->Activate();
    }
    auto* clickable = dynamic_cast<ClickableObject*>(marker);
    GameObject* target = GetLockedOnTarget();
    Vec screen;
    if (target && GetTargetView().ScreenPoint(target->GetPosition(), screen)) {
        // Viewport pixels to HUD units.
        if (clickable)
            clickable->SetPosToTarget({screen.X * m_displayScaledFactorX, screen.Y * m_displayScaledFactorY});
        marker->SetVisible(true);
        marker->SetAnim(1, 0);
        int const metres = m_character ? static_cast<int>((target->GetPosition() - m_character->GetPosition()).getLength() / 100.0f) : 0;
        char distance[32];
        std::snprintf(distance, sizeof distance, "%d m", metres);
        if (auto* swf = dynamic_cast<HUDControlSWF*>(marker); swf && swf->GetClip())
            swf->GetClip()->Invoke("setDistance", distance);
    } else {
        marker->ResetRelativePosition();
        if (clickable)
            clickable->SetPosToTarget(marker->GetRelativePosition());
        if (m_character && m_character->IsInIronSight()) {
            marker->SetVisible(false);
        } else {
            marker->SetVisible(true);
            marker->SetAnim(0, 0);
        }
    }
    marker->UpdateSelf(m_frameTime);
}
