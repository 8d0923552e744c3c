// The character's answers to the level script's instructions that name it.
#include "Characters/Character.h"

#include "Characters/CharacterContext.h"
#include "Weapons/CharacterInventory.h"
#include "Weapons/Weapon.h"

void Character::ChangeCharacterFlags(std::uint32_t bits, bool on)
{
    if (on)
        m_characterFlags |= bits;
    else
        m_characterFlags &= ~bits;
}

void Character::StartMeleeVictimBlood(bool head)
{
    if (auto* victim = dynamic_cast<Character*>(m_meleeTarget))
        victim->StartBlood(head);
}

int Character::GetHeldWeaponDamage() const
{
    auto const* weapon = dynamic_cast<Weapon const*>(GetCurrentWeapon());
    return weapon ? weapon->GetDamage() : 0;
}

void Character::StopSprintFromScript()
{
    ResetSprintManual(true);
    if (m_context->ironSightToggle)
        EnterIronSight(-1);
}

void Character::SprintModeFromScript()
{
    ResetSprintManual(false);
    m_sprintMode = true;
}

void Character::ReceiveWeaponFromScript(int weaponId, bool announced)
{
    CharacterInventory(*this).StartAction_ReceiveWeapon(weaponId, announced);
}

void Character::LockThirdWeaponFromScript()
{
    CharacterInventory(*this).LockThirdWeapon();
}

void Character::UnlockAndSwitchWeapon(int index)
{
    CharacterInventory inventory(*this);
    inventory.SetUnlockedWeapons(index, true);
    inventory.PerformAction_SwitchWeapon(index);
}

void Character::LockWeapon(int index)
{
    CharacterInventory(*this).SetUnlockedWeapons(index, false);
}

void Character::UnlockAllWeapons(bool on)
{
    CharacterInventory(*this).SetUnlockedAllWeapons(on);
}

void Character::AddAmmoForCurrentWeapon(int count)
{
    if (GetCurrentWeapon())
        CharacterInventory(*this).AddAmmo(GetAmmoTypeAt(m_currentWeapon), count);
}
