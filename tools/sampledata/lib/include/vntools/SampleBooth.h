#pragma once
// Room b's radio booth, in the corner by the doorway from room a, behind the start of the guard's
// way. In the booth (kBoothZoneName, a zone for the player run by its own machine) the level's
// music fades out, so that the radio is heard; stepping out, the music starts again in its tense
// state (high action, held so) for kBoothAlertMs, after which the level chooses its state again.
#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kBoothZoneName = "booth_b";
inline constexpr std::array<std::int32_t, 2> kBoothPosition = {1050, 60};
inline constexpr std::int32_t kBoothZoneSize = 60;
inline constexpr std::int32_t kBoothAlertMs = 3000;
inline constexpr std::int32_t kBoothMusicState = 2;  // high action
// Behind the guard's way (from x 1150 at z 130) and clear of the doorway (z 300 on).
static_assert(kBoothPosition[0] + kBoothZoneSize / 2 < 1150 && kBoothPosition[1] + kBoothZoneSize / 2 < 130 &&
                  kBoothPosition[0] - kBoothZoneSize / 2 > 1000,
              "the booth lies in room b's corner by the doorway, clear of the guard and the ways across");

inline constexpr char const* kBoothMachineFile = "s1_booth.sm";
// The booth's machine, by state.
enum BoothState : std::int32_t {
    kBoothIdle,      // for the player in the booth (condition 37)
    kBoothHushed,    // the music stopped (instruction 113), until he steps out
    kBoothAlert,     // the music's state forced (311)
    kBoothPlaying,   // the music started again (112), for kBoothAlertMs
    kBoothReleased,  // the music's state let go (312), then idle again
};

std::string BoothMachine();

} // namespace vntools::sample
