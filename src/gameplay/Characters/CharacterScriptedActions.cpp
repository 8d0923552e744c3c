// The character's answers to the level script's instructions that name it.
#include "Characters/Character.h"

#include "Characters/CharacterArms.h"
#include "Characters/CharacterContext.h"
#include "Characters/CharacterWeaponInfo.h"
#include "Weapons/CharacterInventory.h"
#include "Weapons/Weapon.h"

#include <algorithm>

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

int Character::GetHeldWeaponField(int index) const
{
    CharacterWeaponInfo const* weapon = CurrentWeaponInfo();
    return weapon ? weapon->RecordField(index) : -1;
}

int Character::GetHeldWeaponAmmo() const
{
    CharacterWeaponInfo const* weapon = CurrentWeaponInfo();
    return weapon ? std::max(0, weapon->MagazineAmmo()) : 0;
}

void Character::AllowArmsKillCam()
{
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->AllowKillCam();
}

void Character::ArmsRotationCheck(bool on)
{
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->RotationCheck(on);
}

int Character::GetArmsTotalRotation(bool aboutX) const
{
    CharacterArms const* arms = CharacterArms::Of(m_fpArms);
    if (!arms)
        return 0;
    return aboutX ? arms->GetTotalXRotation() : arms->GetTotalYRotation();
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
