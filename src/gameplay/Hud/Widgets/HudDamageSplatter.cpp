/*
 * Maps a hit's direction to one of eight 45-degree sectors and steps a splatter's alpha down.
 */
#include "Hud/Widgets/HudDamageSplatter.h"

#include <cmath>

int HudDamageSplatter::IndexForDirection(float degrees)
{
    // Whole degrees; a broken direction counts as straight ahead.
    if (!std::isfinite(degrees))
        return 0;
    // The 23 shifts the sector edges by about half a sector: 21 gives 44 / 45 = 0, 22 gives 1, and
    // -24 gives -1, wrapped to 359, sector 7.
    long d = static_cast<long>(std::fmod(degrees, 360.0f)) + 23;
    d %= 360;
    if (d < 0)
        d += 360;
    return static_cast<int>(d / 45);
}

int HudDamageSplatter::Fade(int alpha, int dt, bool fast)
{
    if (alpha < 1)
        return 0;
    float const span = fast ? 150.0f : 5000.0f;
    int const next = alpha - static_cast<int>(static_cast<float>(dt) / span * 255.0f);
    return next < 1 ? 0 : next;
}
