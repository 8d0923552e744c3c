/*
 * Counts kills, kill cams and used weapons; a kill joins the magazine streak only while a magazine
 * weapon is set.
 */
#include "Level/LevelStats.h"

#include "Data/GameSettings.h"

void LevelStats::IncKills()
{
    ++kills;
    if (magazineWeaponId != -1 && magazineWeaponId != kNoMagazineWeapon)
        ++killsWithOneMagazine;
}

void LevelStats::IncKillCams(bool inMatch)
{
    ++killCams;
    if (!inMatch && killCams > kKillCamsForTrophy)
        if (GameSettings* settings = GameSettings::GetInstance())
            settings->UnlockTrophy(kKillCamTrophy);
}

void LevelStats::ClearKillsWithOneMagazine()
{
    magazineWeaponId = -1;
    killsWithOneMagazine = 0;
}

void LevelStats::UseWeapon(int weaponId)
{
    // Shifting a 32-bit value by 32 or more is undefined, hence the range check.
    if (weaponId >= 0 && weaponId < 32)
        weaponsUsed |= std::uint32_t{1} << weaponId;
}
