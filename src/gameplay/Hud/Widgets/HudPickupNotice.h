#pragma once
// What the ammunition overlay is told of a pickup: kinds 0 to 7 are ammunition types, 9, 10 and
// 11 grenades of kinds 0, 1 and 3; the amount becomes -1 when the player is already full of it.
// Kind 8 and kinds above 11 show nothing.
#include <functional>

namespace HudPickupNotice {

struct Notice {
    bool shown = false;
    int kind = -1;
    int amount = 0;
};
// Grenade kind of a pickup kind 9 to 11; -1 for others.
int GrenadeKind(int pickupKind);
Notice Of(int kind, int amount, std::function<bool(int type)> const& fullOfAmmo,
          std::function<bool(int grenadeKind)> const& fullOfGrenade);

} // namespace HudPickupNotice
