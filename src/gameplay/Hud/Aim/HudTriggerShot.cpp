#include "Hud/Aim/HudTriggerShot.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Weapons/Weapon.h"

#include <algorithm>

bool HudTriggerShot::Update(int ms, Character& player, CharacterShot::Roll const& roll, CharacterShot::Result* fired)
{
    m_cooldown = std::max(0, m_cooldown - std::max(0, ms));
    // Something else (a death, a cut-scene) may have ended the action already.
    if (m_shooting && !player.IsPerformingAction_Shoot())
        m_shooting = false;
    if (m_shooting && player.IsDead()) {
        player.EndAction_Shoot();
        m_shooting = false;
    }
    // What the player sees of a shot lasts its animation: the hit mark goes once that has run.
    if (m_markShown && m_cooldown <= 0) {
        m_markShown = false;
        player.Context().HideHitMark();
    }
    if (m_cooldown > 0)
        return false;
    if (m_shooting) {
        // The shot has run: its action ends, and a trigger still held starts the next below.
        player.EndAction_Shoot();
        m_shooting = false;
    }
    if (!player.IsPressingTrigger() || player.IsDead())
        return false;
    auto* weapon = dynamic_cast<Weapon*>(player.GetCurrentWeapon());
    if (!weapon || weapon->GetAmmo() <= 0 || !player.StartAction_Shoot())
        return false;
    m_shooting = true;
    bool loop = false;
    int const sound = weapon->GetFireSound(&loop);
    CharacterShot::Result const result = CharacterShot(player).PerformAction_Shoot(roll, sound, loop);
    // At least one frame between shots, whatever the record says.
    m_cooldown = std::max(1, weapon->GetShootAnimLength());
    m_markShown = true;
    if (fired)
        *fired = result;
    return result.fired;
}
