#pragma once
// Room b's cargo hoist, by the near wall between the guard's way and the weapon rack. Stepping on its
// pad (kHoistZoneName, a zone passing its triggers to the hoist) calls it: the hoist (kHoistName,
// no model) takes its glide time (kHoistGlideMs, its script argument, which the glides that name
// no time of their own take), shows the crate (kCargoName, hidden and inactive in its bay,
// kCargoBayName) and draws it to the pad over that time, the crate keeping its heading; the crate
// landed is put in play (active) and the hoist turns like it. After kHoistHoldMs the crate is
// taken out of play and glides home, turned as its bay, where it is hidden; the hoist lets go of
// it and forgets any call made while it ran, so only a new step on the pad calls it again.
#include "vntools/LevelFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

// Targets are found by the start of their names: no name here starts another.
inline constexpr char const* kHoistZoneName = "hoist_pad_b";
inline constexpr char const* kHoistName = "hoist_b";
inline constexpr std::array<std::int32_t, 2> kHoistPosition = {1600, 60};
inline constexpr std::int32_t kHoistZoneSize = 60;
inline constexpr char const* kCargoName = "crate_b";
inline constexpr char const* kCargoBayName = "bay_b";
inline constexpr std::array<std::int32_t, 2> kCargoBayPosition = {1450, 40};
inline constexpr std::int32_t kCargoHeading = 90;
inline constexpr std::int32_t kCargoBayHeading = 180;
inline constexpr std::int32_t kHoistGlideMs = 800;
inline constexpr std::int32_t kHoistHoldMs = 1500;
// Past the end of the guard's way (x 1450 at z 130) and short of the weapon rack's and the supply
// point's reach (x 1650 on), so that the mission's other walks never step on the pad.
static_assert(kHoistPosition[0] - kHoistZoneSize / 2 > 1450 + 100 && kHoistPosition[0] + kHoistZoneSize / 2 < 1650 &&
                  kHoistPosition[1] + kHoistZoneSize / 2 < 100,
              "the pad lies in room b's near corner, clear of the guard, the racks and the ways across");

inline constexpr char const* kHoistMachineFile = "s1_hoist.sm";
// The hoist's machine, by state.
enum HoistState : std::int32_t {
    kHoistWaiting,    // for a step on the pad (trigger 1)
    kHoistTimed,      // its glide time set (instruction 314)
    kHoistShown,      // the crate shown (21)
    kHoistDrawing,    // the crate drawn to the pad, not turned (203), for the glide time
    kHoistLanded,     // the crate in play (176)
    kHoistTurned,     // the hoist turned like the crate (208), then holds it kHoistHoldMs
    kHoistReleased,   // the crate out of play (177)
    kHoistReturning,  // the crate sent to its bay, turned as the bay (198), for the glide time
    kHoistStowed,     // the crate hidden (22)
    kHoistLetGo,      // the hoist's target cleared (163)
    kHoistReset,      // calls made meanwhile forgotten (162), then waiting again
};

std::string HoistMachine();

// The hoist, the crate and its bay (the pad is the mission's own zone: it filters the player and
// passes its triggers to the hoist).
std::vector<gamedata::ObjectRecord> HoistObjects(std::int32_t hoistMachine);

} // namespace vntools::sample
