#pragma once
// The eight blood splatters around the screen edge: splatter k faces the directions around
// k x 45 degrees clockwise from straight ahead, and fades out after a hit (fast while the
// player recovers, slowly otherwise).
#include <array>

class HudDamageSplatter {
public:
    static constexpr std::array<char const*, 8> kNames = {
        "damage_splatter_Up",   "damage_splatter_UpRight",  "damage_splatter_Right", "damage_splatter_DownRight",
        "damage_splatter_Down", "damage_splatter_DownLeft", "damage_splatter_Left",  "damage_splatter_UpLeft"};

    // The splatter facing a source at the direction (degrees from straight ahead, clockwise).
    static int IndexForDirection(float degrees);
    // The alpha of a visible splatter after dt ms; 0 once it has faded out.
    static int Fade(int alpha, int dt, bool fast);
};
