#pragma once
// The match skills (perks) the character's own code acts on, by the numbers the loadouts and
// the skill table use. Numbers missing here only change values the profiles read.

namespace SkillId {
enum : int {
    // Gadgets: the skill starts its throw.
    CLAYMORE = 0,
    EXPLOSIVE = 1,
    SENSOR = 2,
    JAMMER = 3,
    CAMOUFLAGE = 4,
    // More health; at an upgraded level a head hit loses the weapon's head multiplier.
    HEALTH = 5,
    MORE_AMMO = 6,
    SPRINT = 8,
    QUICK_REGENERATION = 9,
    GRENADE_AT_DEATH = 11,
    MORE_GRENADES = 12,
    SPAWN_PROTECTION = 14,
    IRON_SIGHT_SPEED = 15,
};
} // namespace SkillId
