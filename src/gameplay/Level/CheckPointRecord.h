#pragma once
// "CheckPoint.bin", version 15: what a campaign level restarts from. A five-int header (version,
// saved chapter, saved section, difficulty, match credits), the checkpoint index (-1 for a
// level-start record), the player's weapons, ammunition and grenades, the level statistics and
// the music; a record of a checkpoint inside the level goes on with the player's place and view,
// the current objective, the escorted ally's health and the HUD element states.
//
// Written whole to a temporary file, flushed and renamed over the old one, so an interrupted
// save leaves the previous checkpoint. Read field by field; a short, long, foreign or
// inconsistent file is refused as a whole (a logged line), never half applied.
#include <cstdint>
#include <string>
#include <vector>

struct CheckPointRecord {
    static constexpr std::int32_t kVersion = 15;
    static constexpr int kAmmoTypes = 8;
    static constexpr int kStats = 10;
    static constexpr int kStatFlags = 5;
    static constexpr int kHudElements = 13;
    // More weapons than any player carries: the count bounds the reader before the bytes do.
    static constexpr int kMaxWeapons = 64;
    static constexpr char const* kFileName = "CheckPoint.bin";

    struct Weapon {
        std::int32_t ammo = 0;
        std::int32_t unlocked = 0;
        bool operator==(Weapon const&) const = default;
    };

    std::int32_t version = kVersion;
    std::int32_t chapter = -1;
    std::int32_t section = -1;
    std::int32_t difficulty = -1;
    std::int32_t matchCredits = 0;
    // -1: level start (the record ends after the music).
    std::int32_t checkPointIndex = -1;
    std::int32_t unlockedWeaponCount = 0;
    std::int32_t currentWeapon = -1;
    std::int32_t grenades[2] = {};
    std::vector<Weapon> weapons;
    std::int32_t reserveAmmo[kAmmoTypes] = {};
    bool meleeAllowed = false;
    // Kills, flash kills, head shots, shots fired, shots that hit, melee kills, rocket shots,
    // weapons used, kills with one magazine, kill cams.
    std::int32_t stats[kStats] = {};
    float playTime = 0.0f;
    bool statFlags[kStatFlags] = {};
    std::int32_t musicId = -1;
    std::int32_t musicState = -1;

    // ---- checkpoints inside the level ----
    std::int32_t position[3] = {};
    // Radians x 100.
    std::int32_t rotation[3] = {};
    // Look limit A half range, B half range, A centre, B centre: radians x 100.
    std::int32_t lookLimits[4] = {};
    std::int32_t objectiveId = 0;
    std::int32_t allyHP = 0;
    std::int32_t allyMaxHP = 0;
    std::int32_t hudElementStates[kHudElements] = {};

    bool IsLevelStart() const { return checkPointIndex == -1; }
    bool operator==(CheckPointRecord const&) const = default;

    std::string Write() const;
    // False with why filled when the bytes are not a whole version-15 record: too short, longer
    // than the record, a weapon count below 0 or above kMaxWeapons, an unlocked count or current
    // weapon outside the weapon list.
    static bool Read(std::string const& bytes, CheckPointRecord& out, std::string& why);
    // The header alone (fields 1 to 5 and the index); false when shorter or of another version.
    static bool ReadHeader(std::string const& bytes, CheckPointRecord& out);
};
