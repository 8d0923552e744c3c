#pragma once
// One online room as the lobby server lists it. Its name is the name of the player hosting
// it; its settings are the match settings text, from which the list reads the game mode, the
// host's rank, the player counts and the private flag.
#include <cstdint>
#include <string>

struct _LOBBY {
    int32_t id = 0;
    std::string name;
    std::string secondText;
    std::string settings;
    uint8_t bytes[4] = {};
    int32_t integers[2] = {};
    int32_t lastInteger = 0;

    // The n-th '|'-separated value of the settings text (0 when missing).
    int32_t SettingsValue(int n) const;
    int32_t GameMode() const { return SettingsValue(1); }
    int32_t HostRank() const { return SettingsValue(4); }
    bool IsPrivate() const { return SettingsValue(7) != 0; }
    int32_t PlayerCount() const { return SettingsValue(8); }
    int32_t MaxPlayers() const { return SettingsValue(9); }
};
