/*
 * Chooses a state's animations according to the class of weapon held. ResolveAnims must run first:
 * it collects the character's weapons, matches the state's animation names against each weapon's
 * class name and files the matches by class. The getters then look up a class number, giving -1
 * for a class out of range. In the main and secondary tables a plain animation sits at its class
 * number and a grip one kClasses places further on.
 */
#include "World/States/CharacterWeaponState.h"

#include "Data/FileManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObject.h"

#include <cstring>

namespace {

bool ValidClass(int weaponClass)
{
    return weaponClass >= 0 && weaponClass < CharacterWeaponState::kClasses;
}

} // namespace

// Gives -1 for a null weapon, for a record that is not a Structs::Weapon and for a class out of
// range, so callers need to test only for a negative result.
int CharacterWeaponState::ClassOf(GameObject const* weapon)
{
    auto const* record = weapon ? dynamic_cast<Structs::Weapon const*>(weapon->Record()) : nullptr;
    int const c = record ? record->WeaponClass() : -1;
    return ValidClass(c) ? c : -1;
}

void CharacterWeaponState::ResolveAnims(GameObject& object)
{
    // First-person arms carry no weapon list of their own here; the owner's weapons are used,
    // while the names are still resolved against the arms object.
    GameObject const* character =
        object.IsCharacter() ? &object : object.m_type == GameObject::kTypeFPArms ? object.GetOwner() : nullptr;
    std::vector<GameObject*> weapons;
    if (character)
        character->GetStateWeapons(weapons);
    std::vector<WeaponKey> keys;
    for (GameObject const* weapon : weapons)
        if (int const c = ClassOf(weapon); c >= 0)
            keys.push_back({c, weapon->GetWeaponClassName()});
    // Entries stay at their classes' places, found or not.
    auto resolve = [&](GameObjectStateAnimId& table, std::string const& name) {
        GameObjectStateAnimId::AnimNames names, sorted;
        // When the names cannot be resolved the table is left as it was.
        if (!table.ResolveAnimNames(name.c_str(), object, names, true))
            return;
        SortByWeaponIds(keys, names, sorted);
        table.ResolveAnimIds(object, sorted, true);
    };
    resolve(m_main, Data().anim);
    resolve(m_secondary, Data().secondaryAnim);
    if (!HasWeaponAnim())
        return;
    // These animations belong to the weapon's own model, so they are resolved against the weapon
    // and not the character.
    for (GameObject* weapon : weapons)
        if (int const c = ClassOf(weapon); c >= 0)
            m_weaponAnims[c].ResolveAnims(Data().extraAnims[0].c_str(), *weapon);
}

int CharacterWeaponState::GetAnimIdFromWeapon(int weaponClass, bool grip) const
{
    if (!ValidClass(weaponClass))
        return -1;
    // A class without a grip animation falls back to its plain one.
    if (grip) {
        int const id = m_main.GetAnimId(weaponClass + kClasses);
        if (id >= 0)
            return id;
    }
    return m_main.GetAnimId(weaponClass);
}

int CharacterWeaponState::GetSecAnimIdFromWeapon(int weaponClass) const
{
    return ValidClass(weaponClass) ? m_secondary.GetAnimId(weaponClass) : -1;
}

int CharacterWeaponState::GetWeaponAnimIdFromWeapon(int weaponClass) const
{
    return ValidClass(weaponClass) ? m_weaponAnims[weaponClass].GetAnimId(false, false, false, -1) : -1;
}

void CharacterWeaponState::SortByWeaponIds(std::vector<WeaponKey> const& weapons,
                                           GameObjectStateAnimId::AnimNames const& names,
                                           GameObjectStateAnimId::AnimNames& sorted)
{
    // Each slot starts at -1, so a class with no matching name keeps its place and later classes
    // do not shift.
    sorted.count = kEntries;
    for (int i = 0; i < kEntries; ++i)
        sorted.ids[i] = -1;
    for (WeaponKey const& weapon : weapons)
        AddSortedWeapon(weapon, names, sorted);
}

// Picks the shortest name containing the weapon's pattern, separately for plain and grip names.
// For the pattern rifle, run_rifle beats run_rifle_fast, while run_rifle_grip competes only for
// the grip slot. On equal lengths the earlier name stays.
void CharacterWeaponState::AddSortedWeapon(WeaponKey const& weapon, GameObjectStateAnimId::AnimNames const& names,
                                           GameObjectStateAnimId::AnimNames& sorted)
{
    FileManager const* files = FileManager::s_mgr;
    if (!files || !ValidClass(weapon.weaponClass) || weapon.pattern.empty())
        return;
    std::size_t best[2] = {0, 0};
    int found[2] = {-1, -1};
    for (int i = 0; i < names.count; ++i) {
        int const id = names.ids[i];
        // Ids outside the file table are passed over before their name is asked for.
        if (id < 0 || id >= files->_GetNumMappings())
            continue;
        char const* name = files->_GetName(id);
        if (!std::strstr(name, weapon.pattern.c_str()))
            continue;
        int const slot = std::strstr(name, "grip") ? 1 : 0;
        std::size_t const length = std::strlen(name);
        if (found[slot] < 0 || length < best[slot]) {
            found[slot] = id;
            best[slot] = length;
        }
    }
    // Written only on a match, so a second weapon of the same class that matches nothing leaves
    // the first one's result in place.
    if (found[0] >= 0)
        sorted.ids[weapon.weaponClass] = found[0];
    if (found[1] >= 0)
        sorted.ids[weapon.weaponClass + kClasses] = found[1];
}
