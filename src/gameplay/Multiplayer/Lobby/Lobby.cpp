#include "Multiplayer/Lobby/Lobby.h"

#include <cstdlib>

int32_t _LOBBY::SettingsValue(int n) const
{
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        size_t const bar = settings.find('|', start);
        if (bar == std::string::npos)
            return 0;
        start = bar + 1;
    }
    // At most 9 digits: a longer number is no setting and must not overflow.
    std::string const field = settings.substr(start, settings.find('|', start) - start).substr(0, 9);
    return static_cast<int32_t>(std::strtol(field.c_str(), nullptr, 10));
}
