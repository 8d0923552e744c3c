/*
 * Serialises a checkpoint through LevelWriter, where the order of the calls is the format. Only
 * the weapon list carries a count; the other arrays go out bare.
 */
#include "vntools/CheckPointFile.h"

#include "vntools/LevelFile.h"

#include <bit>

namespace vntools::gamedata {

std::string CheckPointFile(CheckPointValues const& v)
{
    LevelWriter w;
    w.Int(v.version).Int(v.chapter).Int(v.section).Int(v.difficulty).Int(v.matchCredits).Int(v.checkPointIndex);
    w.Int(v.unlockedWeaponCount).Int(v.currentWeapon).Int(v.grenades[0]).Int(v.grenades[1]);
    w.Int(static_cast<std::int32_t>(v.weapons.size()));
    for (auto const& [ammo, unlocked] : v.weapons)
        w.Int(ammo).Int(unlocked);
    for (std::int32_t r : v.reserveAmmo)
        w.Int(r);
    w.Bool(v.meleeAllowed);
    for (std::int32_t s : v.stats)
        w.Int(s);
    // The bits go out unchanged, with no conversion to fixed point.
    w.Int(std::bit_cast<std::int32_t>(v.playTime));
    for (bool f : v.statFlags)
        w.Bool(f);
    w.Int(v.musicId).Int(v.musicState);
    // Index -1 gives the short form, which ends before the position and everything after it.
    if (v.checkPointIndex == -1)
        return w.Data();
    for (std::int32_t p : v.position)
        w.Int(p);
    for (std::int32_t r : v.rotation)
        w.Int(r);
    for (std::int32_t l : v.lookLimits)
        w.Int(l);
    w.Int(v.objectiveId).Int(v.allyHP).Int(v.allyMaxHP);
    for (std::int32_t h : v.hudElementStates)
        w.Int(h);
    return w.Data();
}

} // namespace vntools::gamedata
