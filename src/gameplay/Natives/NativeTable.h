#pragma once
// The natives the movies call by name, with the sets that register them: the common set with
// every menu screen object, the main-menu set with the front end's main menus, and the
// single-player and multiplayer sets with the levels of each kind.
#include <cstddef>

#include "vecta/script/object/ASMethodMap.h"

enum NativeSet : unsigned {
    kNativeSetCommon = 1u << 0,
    kNativeSetMainMenu = 1u << 1,
    kNativeSetSinglePlayer = 1u << 2,
    kNativeSetMultiplayer = 1u << 3,
};

struct NativeEntry {
    char const* name;
    vecta::NativeFunction fn;
    unsigned sets;
};

NativeEntry const* GetNativeTable(std::size_t& count);
// Registers every native of the given sets (a mask) in the Flash player's native table;
// registering a name again keeps one entry.
void RegisterNatives(unsigned sets);
