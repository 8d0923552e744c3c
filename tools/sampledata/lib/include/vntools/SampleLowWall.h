#pragma once
// Room b's low wall, against its near wall past the end of the guard's round (below the line it
// walks, so that it hides nothing of the room from it): a wall kLowWallHeight high (above a
// crouched player's eye, below a standing one's) across one path tile (its tile is not
// walkable), facing room c's way (+x), of the lower floor's colour (kLowerFloorColour); it
// stops bullets and sight as the walls do. Behind it a cover zone for the player only
// (kLowWallCoverName, low, one tile, with no vault over its front): walking in, he takes cover
// and crouches down behind the wall (the player's machine); the crouch button stands him up to
// look over it and crouches him again; walking out of the zone he leaves the cover and stands.
#include "vntools/LevelFile.h"
#include "vntools/SampleMission.h"

#include <array>
#include <cstdint>

namespace vntools::sample {

inline constexpr char const* kLowWallCoverName = "low_wall_cover_b";
// The wall's box: x from, z from, x to, z to.
inline constexpr std::array<float, 4> kLowWallBox = {1600.0f, 15.0f, 1612.0f, 95.0f};
inline constexpr float kLowWallHeight = 130.0f;
// The cover zone behind it: its middle, and its size (x, z) in percent of a zone's 100 units;
// it fills the path tile before the wall.
inline constexpr std::array<std::int32_t, 2> kLowWallCoverPosition = {1550, 50};
inline constexpr std::int32_t kLowWallCoverScale = 80;
inline constexpr std::int32_t kLowWallCoverHeading = -90;  // facing +x, the wall
// The path tile under the wall (column, row of the mission's grid).
inline constexpr std::array<int, 2> kLowWallTile = {16, 0};
static_assert(kLowWallBox[0] >= 100.0f * kLowWallTile[0] && kLowWallBox[2] <= 100.0f * (kLowWallTile[0] + 1) &&
                  kLowWallBox[1] >= 100.0f * kLowWallTile[1] && kLowWallBox[3] <= 100.0f * (kLowWallTile[1] + 1),
              "the wall stands on its tile");
static_assert(kLowWallBox[3] < static_cast<float>(kGuardPatrol[0][1]) && kGuardPatrol[0][1] == kGuardPatrol[1][1] &&
                  100.0f * kLowWallTile[0] > static_cast<float>(kGuardPatrol[1][0]) + 100.0f,
              "below and beyond the guard's round");

// The cover zone's record (type 5).
gamedata::ObjectRecord LowWallCover();

} // namespace vntools::sample
