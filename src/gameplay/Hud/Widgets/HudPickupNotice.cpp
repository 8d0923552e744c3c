/*
 * Decides whether a pickup is announced and with what amount, asking the caller's callbacks
 * whether the player is full.
 */
#include "Hud/Widgets/HudPickupNotice.h"

namespace HudPickupNotice {

int GrenadeKind(int pickupKind)
{
    switch (pickupKind) {
    case 9: return 0;
    case 10: return 1;
    case 11: return 3;
    default: return -1;
    }
}

Notice Of(int kind, int amount, std::function<bool(int)> const& fullOfAmmo, std::function<bool(int)> const& fullOfGrenade)
{
    // An empty callback counts as not full, so the real amount is kept.
    if (kind >= 0 && kind <= 7)
        return {true, kind, fullOfAmmo && fullOfAmmo(kind) ? -1 : amount};
    int const grenade = GrenadeKind(kind);
    if (grenade >= 0)
        return {true, kind, fullOfGrenade && fullOfGrenade(grenade) ? -1 : amount};
    return {};
}

} // namespace HudPickupNotice
