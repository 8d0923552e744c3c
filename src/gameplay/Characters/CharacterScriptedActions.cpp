// The character's answers to the level script's instructions that name it.
#include "Characters/Character.h"

#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponRack.h"

#include <algorithm>

// Applies small changes to a character and answers small queries about its weapon and arms. Weapon
// changes mostly go through a short-lived CharacterInventory built around the character, so
// nothing may be kept in that wrapper between calls. Calls for the first-person arms pass through
// CharacterArms::Of and do nothing, or answer 0, when it gives none. The two swap methods first
// turn a rack into a plain weapon or grenade type, remember the rack in m_triggerer, and only then
// start the action.
void Character::ChangeCharacterFlags(std::uint32_t bits, bool on)
{
    if (on)
        m_characterFlags |= bits;
    else
        m_characterFlags &= ~bits;
}

// The cast gives null both for no melee target and for a target that is not a character, so
// neither bleeds.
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

// Answers -1 without a current weapon, unlike damage and ammo, which answer 0.
int Character::GetHeldWeaponField(int index) const
{
    CharacterWeaponInfo const* weapon = CurrentWeaponInfo();
    return weapon ? weapon->RecordField(index) : -1;
}

int Character::GetHeldWeaponAmmo() const
{
    CharacterWeaponInfo const* weapon = CurrentWeaponInfo();
    // A negative magazine count reads as 0 here, so -1 gives 0 and 12 gives 12.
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
    // Set after the reset, so sprint mode is on whatever the reset did to it.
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
    // Unlocking comes first, so the slot is already open when the switch runs.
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
    // The ammo type is looked up by slot, and m_currentWeapon can be -1, as Unspawn leaves it.
    if (GetCurrentWeapon())
        CharacterInventory(*this).AddAmmo(GetAmmoTypeAt(m_currentWeapon), count);
}

void Character::SwapWeaponFromScript(GameObject* source, int arg)
{
    bool const fromRack = source && (source->m_type == kTypeWeaponRack || source->m_type == kTypeDroppedWeapon);
    auto* rack = fromRack ? dynamic_cast<WeaponRack*>(source) : nullptr;
    int weaponId = arg;
    if (rack) {
        m_triggerer = rack;
        // With a rack, arg is the button pressed; without one it is the weapon id itself.
        weaponId = rack->GetWeaponIdFromButton(arg);
    }
    CharacterInventory inventory(*this);
    // A weapon already owned only takes the rack's cartridges for it.
    int cartridges = 0;
    int const index = inventory.GetWeaponIndex(weaponId);
    // The weapon in hand counts as owned even if its slot is locked; another slot must be
    // unlocked. During an action no cartridges are taken.
    if (rack && !IsPerformingAction() && index >= 0 && (index == m_currentWeapon || inventory.IsIdWeaponUnlocked(index))) {
        Weapon const* owned = inventory.WeaponAt(index);
        cartridges = rack->SwitchButtonFromWeapons(owned, owned, 0, false);
    }
    inventory.StartAction_SwapWeapon(weaponId, cartridges);
}

void Character::SwapGrenadeFromScript(GameObject* source, int arg)
{
    int type = arg;
    // The whole && test is the condition of the ?:, so a null source is never read and arg stays
    // the grenade type.
    if (auto* rack = source && source->m_type == kTypeGrenadeRack ? dynamic_cast<GrenadeRack*>(source) : nullptr) {
        m_triggerer = rack;
        type = rack->m_grenadeType;
    }
    StartAction_SwapGrenade(type);
}

void Character::RemoveWeapons()
{
    CharacterInventory(*this).RemoveWeapons();
}
