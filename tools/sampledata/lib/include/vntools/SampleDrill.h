#pragma once
// Room b's firing stand: a small zone in the middle of the room's far half. Standing on it a
// moment (kDrillArmMs: passing over it does nothing) starts the HUD's countdown (kDrillSeconds),
// stands the player up and keeps him standing, and stops his health from coming back; stepping
// off pauses the countdown where it is and gives him his stance and his health's return again.
// Back on the stand, the countdown goes on from there.
// Clear of the guard's patrol, the cover, the racks and the cache, so the mission's other walks
// go as before.
#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kDrillZoneName = "drill_stand_b";
inline constexpr std::array<std::int32_t, 2> kDrillZonePosition = {1650, 640};
inline constexpr std::int32_t kDrillZoneSize = 60;
inline constexpr std::int32_t kDrillSeconds = 45;
inline constexpr std::int32_t kDrillArmMs = 300;
static_assert(kDrillZonePosition[0] - kDrillZoneSize / 2 > 1500 && kDrillZonePosition[0] + kDrillZoneSize / 2 < 1700 &&
                  kDrillZonePosition[1] - kDrillZoneSize / 2 > 600 && kDrillZonePosition[1] + kDrillZoneSize / 2 < 700,
              "the stand lies in room b's far half, between the cache's and the racks' ways");

inline constexpr char const* kDrillMachineFile = "s1_drill.sm";
// The stand's machine, by state.
enum DrillState : std::int32_t {
    kDrillWaits,        // for the player on the stand (condition 37)
    kDrillArming,       // for kDrillArmMs of him there; back to waiting if he goes
    kDrillCountdown,    // the HUD's countdown started (instruction 301)
    kDrillStood,        // the player stood up and kept so (433)
    kDrillNoRegen,      // his health no longer comes back (253 off), until he steps off
    kDrillPaused,       // off the stand: the countdown paused (303 on)
    kDrillStanceFree,   // he may crouch again (434)
    kDrillRegen,        // his health comes back again (253 on), until he is back on the stand
    kDrillResumed,      // the countdown goes on (303 off), then he is stood up again
};

std::string DrillMachine();

} // namespace vntools::sample
