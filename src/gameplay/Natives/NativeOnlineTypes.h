#pragma once
// The records the room, match, friends and career natives read from the game: a host found
// on the local network, a friend of the loaded friends list, and what the last match unlocked.
#include <cstdint>
#include <string>

#include "Data/MultiplayerMatchSettings.h"

// One device slot of the local match link.
struct NativeLinkDevice {
    // The host's IPv4 address as it lies in the socket address, read as one little-endian
    // signed word: the room key the movies name it by.
    std::int32_t address = 0;
    // When it was last heard from, on the application timer (ms).
    std::uint32_t lastReceive = 0;
    std::string name;
    MultiplayerMatchSettings settings;
};

struct NativeFriend {
    std::string name;
    // 2 and 3: in a game.
    int state = 0;
    std::string currentGame;
    int rank = 1;
    int rankIcon = 1;
};

// The match statistics' unlock masks of the last match.
struct NativeMatchUnlocks {
    static constexpr int kGrenades = 7;
    std::uint32_t grenades = 0;
    std::uint32_t weapons = 0;
    std::uint32_t attachments = 0;
    std::uint32_t skills = 0;
    std::uint64_t titles = 0;
    std::uint64_t backgrounds = 0;
    std::uint64_t pictures = 0;
    std::uint64_t sounds = 0;
    int grenadeCounts[kGrenades] = {};
    bool veteran = false;
    int veteranRank = 0;
};
