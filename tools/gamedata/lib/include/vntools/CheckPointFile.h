#pragma once
// "CheckPoint.bin" as the game reads it, written independently of the game's own saver: a
// five-int header (version 15, chapter, section, difficulty, match credits), the checkpoint
// index, the player's weapons and ammunition, the level statistics, the music and, unless the
// index is -1 (a level-start record), the place, view, objective, ally and HUD states. Ints are
// 32-bit little-endian, bools one byte, the play time an IEEE single.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vntools::gamedata {

struct CheckPointValues {
    std::int32_t version = 15;
    std::int32_t chapter = 0, section = 0, difficulty = 1, matchCredits = 0;
    std::int32_t checkPointIndex = -1;
    std::int32_t unlockedWeaponCount = 0, currentWeapon = -1;
    std::int32_t grenades[2] = {};
    // Loaded rounds and unlocked value, one pair a weapon.
    std::vector<std::pair<std::int32_t, std::int32_t>> weapons;
    std::int32_t reserveAmmo[8] = {};
    bool meleeAllowed = true;
    std::int32_t stats[10] = {};
    float playTime = 0.0f;
    bool statFlags[5] = {true, true, true, true, false};
    std::int32_t musicId = -1, musicState = -1;
    std::int32_t position[3] = {}, rotation[3] = {}, lookLimits[4] = {};
    std::int32_t objectiveId = 0, allyHP = 0, allyMaxHP = 0;
    std::int32_t hudElementStates[13] = {};
};

std::string CheckPointFile(CheckPointValues const& v);

} // namespace vntools::gamedata
