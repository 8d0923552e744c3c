#pragma once
// The saved game ("SaveGame.bin") as the game reads it, written field by field and independent
// of the game's own saver: int32 little-endian, bools one byte, texts a 16-bit length and the
// bytes. Version 68 has every field; version 66 lacks the gyroscope speed, the store seeds and
// the camera recentring. A version-68 file may end with every trophy's unlocked flag (a count,
// then one bit a trophy), which keeps trophies 32 and above; older readers stop before it. The
// versions and the counts of the fixed arrays are the game's (Data/SavedGame.h).
#include "Data/SavedGame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vntools::gamedata {

struct SaveGameValues {
    std::int32_t language = 10;
    bool dismemberment = true;
    bool radar = true;
    bool autoAim = true;
    bool autoAimGrenade = true;
    bool leftHanded = false;
    bool objectiveArrow = true;
    bool hitMark = true;
    bool invertedYAxis = false;
    std::int32_t sfxVolume = 100;
    std::int32_t musicVolume = 80;
    std::int32_t cameraSpeed = 50;
    std::int32_t gyroCameraSpeed = 50;
    bool hints = true;
    bool gyroAiming = false;
    bool askForReview = true;
    std::int32_t controlScheme = 1;
    std::int32_t stealthMeleeKills = 0;
    bool hardUnlocked = false;
    std::int32_t progress[SavedGame::kDifficulties] = {};
    std::vector<std::int32_t> bestTimes = std::vector<std::int32_t>(SavedGame::kBestTimes, 0);
    std::int32_t lastNotifiedVersion = 0;
    std::uint32_t storeSeedA = 0;
    std::uint32_t storeSeedB = 0;
    std::int32_t preferredGameMode = -1;
    std::string multiplayerName;
    std::int32_t matchGameMode = 0;
    std::int32_t matchScoreLimit = 10;
    std::int32_t matchTimeLimit = 5;
    bool matchAutoLock = false;
    bool matchPrivateHost = false;
    bool matchAutoBalance = false;
    bool matchMilitarySupport = true;
    std::int32_t matchMaxPlayers = 12;
    // The local profile's bytes (without their count); the count written is their length.
    std::string profile;
    bool camRecenter = true;
    std::uint32_t trophyBits = 0;
    std::string deviceText;
    // Every trophy's flag after the last field; empty writes none.
    std::vector<bool> allTrophies;
};

std::string SaveGameFile(SaveGameValues const& values, std::int32_t version = SavedGame::kVersion);

} // namespace vntools::gamedata

namespace vntools::gamedata {

// The trophy resource: a count, then four int32 a trophy (an unused value, the two values the
// HUD shows, the unlocked flag).
struct TrophyRecord {
    std::int32_t values[4] = {};
};
std::string TrophyResource(std::vector<TrophyRecord> const& trophies);

} // namespace vntools::gamedata
