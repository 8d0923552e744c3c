#pragma once
// Room b's culvert, a low passage in the far wall between the turret and the cache. Crawling in
// (kCulvertZoneName, a zone for the player run by its own machine) the roof rumbles (a camera
// shake of kCulvertShake), the view is held along the passage (within kCulvertLookRange degrees
// about kCulvertLookCentre, turned there at once), the level's music is muffled to
// kCulvertMusicPercent and the HUD's objective marker is put away; crawling out, the view is free,
// the music whole and the marker back.
#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kCulvertZoneName = "culvert_b";
inline constexpr std::array<std::int32_t, 2> kCulvertPosition = {1345, 950};
inline constexpr std::int32_t kCulvertZoneSize = 60;
inline constexpr std::int32_t kCulvertShake = 7;  // the long, light rumble
inline constexpr std::int32_t kCulvertLookRange = 40;
inline constexpr std::int32_t kCulvertLookCentre = 0;  // along the wall, towards the cache
inline constexpr std::int32_t kCulvertMusicPercent = 25;
// Between the turret's zone (to x 1250) and the cache's (from x 1440), against the far wall.
static_assert(kCulvertPosition[0] - kCulvertZoneSize / 2 > 1250 && kCulvertPosition[0] + kCulvertZoneSize / 2 < 1440 &&
                  kCulvertPosition[1] + kCulvertZoneSize / 2 < 1000 && kCulvertPosition[1] - kCulvertZoneSize / 2 > 880,
              "the culvert lies in room b's far wall, clear of the turret, the cache and the ways across");

inline constexpr char const* kCulvertMachineFile = "s1_culvert.sm";
// The culvert's machine, by state.
enum CulvertState : std::int32_t {
    kCulvertEmpty,      // for the player in the culvert (condition 37)
    kCulvertRumbling,   // the camera shaken (instruction 471)
    kCulvertNarrowed,   // the view's turn held to the range (370)
    kCulvertFacing,     // the view turned along the passage at once (372)
    kCulvertMuffled,    // the music's group turned down (478)
    kCulvertUnmarked,   // the objectives put away (29), until he crawls out
    kCulvertFreed,      // the view's turn free again (370, -1)
    kCulvertHeard,      // the music's group whole (478)
    kCulvertMarked,     // the objectives shown (28), then empty again
};

std::string CulvertMachine();

} // namespace vntools::sample
