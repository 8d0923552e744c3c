#include "vntools/WeaponRecordFile.h"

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
        for (int e = 0; e < 9; ++e)
            table.push_back(100 * (stored[i] + 1) + e);
        r.intArrays[52 + i] = table;
    }
    r.intArrays[8] = {150, 120, 80};
    r.fixedArrays[34] = {2.0, 1.0, 0.5};
    r.ints[14] = 1;     // ammunition type
    r.ints[60] = 1;     // pellets
    r.ints[61] = 30;    // magazine
    r.ints[84] = 1;     // trace cycle
    r.ints[48] = 0;     // not a last-stand weapon
    r.ints[49] = 0;     // not a third weapon
    r.ints[42] = 0;     // used from the hip too, not only through a scope
    r.ints[86] = weaponClass;
    r.ints[87] = weaponId;
    r.strings[17] = "";
    r.strings[88] = name;
    return r;
}

} // namespace vntools::gamedata
