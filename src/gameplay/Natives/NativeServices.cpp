/*
 * Holds the one services pointer the natives go through, and the few defaults that need more than
 * a constant. Those defaults call other virtual operations, so an implementation that supplies
 * settings or a friends list gets them working without overriding them.
 */
#include "Natives/NativeServices.h"

#include "Natives/GameNativeServices.h"

#include "Data/GameSettings.h"
#include "Profiles/PlayerProfileLocal.h"

#include <cmath>
#include <cstdio>

namespace {
NativeServices* s_services = nullptr;
} // namespace

NativeServices& GetNativeServices()
{
    // Built on the first call, even when other services are installed.
    static GameNativeServices s_game;
    return s_services ? *s_services : s_game;
}

void SetNativeServices(NativeServices* services)
{
    s_services = services;
}

std::string NativeServices::FormatDecimal(float value)
{
    // Cut, not rounded, after two decimals: callers add half a hundredth where they round.
    double cut = std::trunc(static_cast<double>(value) * 100.0) / 100.0;
    // Cutting first matters because %.2f rounds: 1.999 gives 1.99 here, not 2.00.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", cut);
    return text;
}

// The name is ignored and the own profile returned; null without settings.
PlayerProfileBase* NativeServices::GetPlayerProfile(std::string const&)
{
    GameSettings* settings = GetSettings();
    return settings ? settings->GetPlayerProfile() : nullptr;
}

bool NativeServices::FindFriend(std::string const& name, bool& inGame)
{
    inGame = false;
    int const count = HasFriendsList() ? GetFriendCount() : 0;
    for (int i = 0; i < count; ++i) {
        NativeFriend f;
        if (GetFriend(i, f) && f.name == name) {
            inGame = f.state == 2 || f.state == 3;
            return true;
        }
    }
    return false;
}
