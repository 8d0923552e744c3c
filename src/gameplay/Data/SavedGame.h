#pragma once
// The saved game's fields as they lie in "SaveGame.bin", read and written as a whole so that
// a damaged file changes nothing: the settings take a record only once it has read completely.
// Written at version 68; read at 68 and 66 (66 lacks the gyroscope speed, the store seeds and
// the camera recentring). After the last field a version-68 file carries every trophy's
// unlocked flag (a count and one bit a trophy), since the fixed field holds trophies 0 to 31
// only; a file without it reads as before.
#include <cstdint>
#include <string>
#include <vector>

struct SavedGame {
    static constexpr std::int32_t kVersion = 68;
    static constexpr std::int32_t kOldVersion = 66;
    static constexpr int kBestTimes = 128;
    static constexpr int kDifficulties = 4;
    // Far above any real save: a larger file is not one of ours.
    static constexpr std::int64_t kMaxFileSize = 1 << 20;
    static constexpr int kMaxTrophies = 4096;

    enum class Result { Read, Foreign, Damaged };

    // The file's bytes into the record; why says what was wrong when it is not read.
    static Result Read(std::string const& bytes, SavedGame& out, std::string& why);
    // The file's bytes at kVersion.
    std::string Write() const;

    std::int32_t version = kVersion;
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
    std::int32_t gyroCameraSpeed = 50;  // not in version 66
    bool hints = true;
    bool gyroAiming = false;
    bool askForReview = true;
    std::int32_t controlScheme = 1;
    std::int32_t stealthMeleeKills = 0;
    bool hardUnlocked = false;
    std::int32_t progress[kDifficulties] = {};
    std::int32_t bestTimes[kBestTimes] = {};
    std::int32_t lastNotifiedVersion = 0;
    std::uint32_t storeSeedA = 0;  // not in version 66
    std::uint32_t storeSeedB = 0;  // not in version 66
    std::int32_t preferredGameMode = -1;
    std::string multiplayerName;
    std::int32_t matchGameMode = 0;
    std::int32_t matchScoreLimit = 10;
    std::int32_t matchTimeLimit = 5;
    bool matchAutoLock = false;
    bool matchRegeneration = true;
    bool matchPrivateHost = false;
    bool matchAutoBalance = false;
    bool matchMilitarySupport = true;
    std::int32_t matchMaxPlayers = 12;
    // The local profile's own bytes; their count precedes them in the file.
    std::string profile;
    bool camRecenter = true;  // not in version 66
    std::uint32_t trophyBits = 0;
    std::string deviceText;
    // Every trophy's flag when the file carries them (empty otherwise).
    std::vector<bool> allTrophies;
};
