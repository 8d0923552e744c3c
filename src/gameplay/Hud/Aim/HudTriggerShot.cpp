#include "Hud/Aim/HudTriggerShot.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Weapons/Weapon.h"

#include <algorithm>

bool HudTriggerShot::Update(int ms, Character& player, CharacterShot::Roll const& roll, CharacterShot::Result* fired)
{
    m_cooldown = std::max(0, m_cooldown - std::max(0, ms));
    // The shot's action ends with the shot, but what the player sees of it lasts its animation:
    // the hit mark goes once that has run.
    if (m_markShown && m_cooldown <= 0) {
        m_markShown = false;
        player.Context().HideHitMark();
    }
    if (!player.IsPressingTrigger() || m_cooldown > 0 || player.IsDead())
        return false;
    auto* weapon = dynamic_cast<Weapon*>(player.GetCurrentWeapon());
    if (!weapon || weapon->GetAmmo() <= 0 || !player.StartAction_Shoot())
        return false;
    bool loop = false;
    int const sound = weapon->GetFireSound(&loop);
    CharacterShot::Result const result = CharacterShot(player).PerformAction_Shoot(roll, sound, loop);
    player.EndAction_Shoot();
    // At least one frame between shots, whatever the record says.
    m_cooldown = std::max(1, weapon->GetShootAnimLength());
    m_markShown = true;
    if (fired)
        *fired = result;
    return result.fired;
}
