#pragma once
// The counters of the level being played: what the mission statistics screen shows and what the
// checkpoint carries into a restart or the next section. One per world, reset with it.
#include <cstdint>

struct LevelStats {
    // The weapon id a magazine kill streak does not count for (the knife).
    static constexpr int kNoMagazineWeapon = 22;
    static constexpr int kKillCamTrophy = 11;
    static constexpr int kKillCamsForTrophy = 9;

    std::int32_t kills = 0;
    std::int32_t flashKills = 0;
    std::int32_t headShots = 0;
    float playTime = 0.0f; // seconds
    std::int32_t killCams = 0;
    // Rocket and grenade launchers excluded.
    std::int32_t shotsFired = 0;
    std::int32_t shotsHit = 0;
    std::int32_t meleeKills = 0;
    std::int32_t rocketShots = 0;
    // Bit per weapon id below 32.
    std::uint32_t weaponsUsed = 0;
    std::int32_t magazineWeaponId = -1;
    std::int32_t killsWithOneMagazine = 0;
    std::int32_t tankKillsWithAirStrike = 0;
    // The first is cleared by a checkpoint restart; the checkpoint carries all four.
    bool flags[4] = {true, true, true, true};
    bool turretOverheated = false;
    std::int32_t unused[4] = {-1, -1, -1, -1};
    // Cleared on the low-health level when the player gets hurt badly or dies.
    bool unhurt = true;
    std::int32_t countedScriptKills = 0;

    void IncKills();
    void IncFlashKills() { ++flashKills; }
    void IncHeadShots() { ++headShots; }
    void IncMeleeKills() { ++meleeKills; }
    // Outside a match, the tenth kill cam unlocks its trophy.
    void IncKillCams(bool inMatch);
    void IncKillsWithOneMagazine() { ++killsWithOneMagazine; }
    void ClearKillsWithOneMagazine();
    void IncTankKillsWithAirStrike() { ++tankKillsWithAirStrike; }
    void UseWeapon(int weaponId);
};
