/*
 * Builds a type 11 object record for a weapon from a name, class and id, filling the other fields
 * it sets with fixed sample values that callers can override afterwards.
 */
#include "vntools/WeaponRecordFile.h"

#include "World/LevelData/RecordFields.h"

namespace vntools::gamedata {

ObjectRecord WeaponRecord(std::string const& name, std::int32_t weaponClass, std::int32_t weaponId)
{
    ObjectRecord r;
    r.head.type = 11;
    r.head.name = name;
    r.seed = 0;
    // Stored in stance order 0, 2, 1, 3: each table's entries say which stance it is.
    int const stored[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        std::vector<std::int32_t> table;
        // Each value encodes its stance and position: the table at i = 1 belongs to stance 2 and
        // holds 300 to 308.
        for (int e = 0; e < 9; ++e)
            table.push_back(100 * (stored[i] + 1) + e);
        // Relies on the four cone table fields having consecutive indices, starting at
        // coneTableCrouchHip.
        r.intArrays[WeaponField::coneTableCrouchHip + i] = table;
    }
    r.intArrays[WeaponField::moveAccuracyPercent] = {150, 120, 80};
    r.fixedArrays[WeaponField::hitZoneDamageScale] = {2.0, 1.0, 0.5};
    r.ints[WeaponField::ammoType] = 1;
    r.ints[WeaponField::pellets] = 1;
    r.ints[WeaponField::magazineSize] = 30;
    r.ints[WeaponField::traceCycle] = 1;
    r.ints[WeaponField::moveAnimVariant] = 0; // not a last-stand weapon
    r.ints[WeaponField::thirdWeapon] = 0;
    r.ints[WeaponField::alwaysIronSight] = 0; // used from the hip too
    r.ints[WeaponField::weaponClass] = weaponClass;
    r.ints[WeaponField::weaponId] = weaponId;
    r.strings[WeaponField::attachTargetName] = "";
    r.strings[WeaponField::name] = name;
    return r;
}

} // namespace vntools::gamedata
