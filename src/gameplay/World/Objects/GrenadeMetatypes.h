#pragma once
// The pooled level objects that are grenades, by the character's grenade type. Which grenade
// each one is comes from the level data's metatype table; the game only tells them apart by
// these numbers (the throw, the flight, the damage type, the HUD's warning icons, the match's
// projectile table).
namespace GrenadeMetatype {

constexpr int kType0Player = 215; // type 0 thrown by the player
constexpr int kType0 = 216;       // type 0 thrown by any other character
constexpr int kFlash = 213;       // type 1: the HUD warns of it with its own icon
constexpr int kMarker = 206;      // type 2 and any unknown type: always thrown at the marker
constexpr int kType3 = 211;       // lies on the floor where it lands
constexpr int kImpact = 217;      // type 4: thrown at once, hard and flat
constexpr int kSticky = 221;      // type 5: sticks to what it hits
constexpr int kType6 = 222;

// The grenade launcher's grenades, by who fires them and where.
constexpr int kLauncherPlayer = 244;
constexpr int kLauncherOther = 245;
constexpr int kLauncherOtherInMatch = 246;
constexpr int kLauncherPlayerInMatch = 247;

} // namespace GrenadeMetatype
