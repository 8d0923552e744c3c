#pragma once
// A weapon's level record (object type 11) with values a weapon can use: four cone tables of
// nine entries, three movement accuracies, one pellet and an ammunition type of 0..7. Tests and
// seeds change single fields through the record's maps (field numbers 1-88).
#include "vntools/LevelFile.h"

namespace vntools::gamedata {

ObjectRecord WeaponRecord(std::string const& name, std::int32_t weaponClass, std::int32_t weaponId);

} // namespace vntools::gamedata
