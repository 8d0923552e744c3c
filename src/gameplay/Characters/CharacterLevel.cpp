// The character's answers to the level services: how long it has lain dead, and the weapons,
// rounds, grenades and reserves a checkpoint saves of the player and gives back.
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"

#include <algorithm>

namespace {

// The checkpoint names grenade kinds 0 and 1: the first two stocks.
constexpr int kCheckPointGrenadeKinds = 2;

} // namespace

int Character::GetCorpseOrder() const
{
    if (!IsDead() || m_deathStamp < 0 || IsUnspawned())
        return -1;
    return std::max(0, WorldTimeNow() - m_deathStamp);
}

namespace {

CharacterWeaponInfo* WeaponInfo(std::vector<GameObject*> const& weapons, int weapon)
{
    if (weapon < 0 || weapon >= static_cast<int>(weapons.size()))
        return nullptr;
    return dynamic_cast<CharacterWeaponInfo*>(weapons[static_cast<std::size_t>(weapon)]);
}

} // namespace

int Character::GetLoadedRoundsAt(int weapon) const
{
    CharacterWeaponInfo const* info = WeaponInfo(m_weapons, weapon);
    return info ? info->MagazineAmmo() : 0;
}

void Character::SetLoadedRoundsAt(int weapon, int rounds)
{
    // Negative rounds mean an empty magazine slot, kept as the weapon had it.
    if (CharacterWeaponInfo* info = WeaponInfo(m_weapons, weapon))
        info->SetMagazineAmmo(std::max(-1, rounds));
}

bool Character::IsLauncherAt(int weapon) const
{
    CharacterWeaponInfo const* info = WeaponInfo(m_weapons, weapon);
    return info && info->IsLauncher();
}

int Character::GetAmmoTypeAt(int weapon) const
{
    CharacterWeaponInfo const* info = WeaponInfo(m_weapons, weapon);
    return info ? info->AmmoType() : -1;
}

int Character::GetWeaponUnlockedAt(int weapon) const
{
    if (weapon < 0 || weapon >= static_cast<int>(m_unlockedWeapons.size()))
        return 0;
    return m_unlockedWeapons[static_cast<std::size_t>(weapon)] ? 1 : 0;
}

void Character::SetWeaponUnlockedAt(int weapon, int value)
{
    if (weapon >= 0 && weapon < static_cast<int>(m_unlockedWeapons.size()))
        m_unlockedWeapons[static_cast<std::size_t>(weapon)] = value != 0;
}

void Character::SetCurrentWeaponIndex(int weapon)
{
    // An index outside the carried weapons means none.
    m_currentWeapon = weapon >= 0 && weapon < static_cast<int>(m_weapons.size()) ? weapon : -1;
    m_switchToWeapon = -1;
}

int Character::GetGrenadeCount(int kind) const
{
    return kind >= 0 && kind < kCheckPointGrenadeKinds ? m_grenades[kind] : 0;
}

void Character::SetGrenadeCount(int count, int kind)
{
    if (kind >= 0 && kind < kCheckPointGrenadeKinds)
        m_grenades[kind] = std::max(0, count);
}

int Character::GetReserveAmmo(int type) const
{
    return type >= 0 && type < kAmmoTypes ? m_ammo[type] : 0;
}

void Character::SetReserveAmmo(int type, int count)
{
    if (type >= 0 && type < kAmmoTypes)
        m_ammo[type] = std::max(0, count);
}
