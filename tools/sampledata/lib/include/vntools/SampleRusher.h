#pragma once
// The rusher of the second section's room b: a soldier at a post in the room's far corner by the
// wall to room c, facing room a. Seeing an enemy (kRusherSight), it takes him as its shoot target
// and, as it always decides to (kRusherChance), rushes him: its rush timer started, it runs at
// him (movement type 4, the walk clip at kRusherRunPercent) until he is within kRusherRange or
// its rush has lasted kRusherDurationMs; then it stops its rush timer, walks again, aims and
// fires from where it stands. The player gone, it lets him go and stands where it is.
// Off the doorways' lines and out of sight of the other plays of the section.
#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kRusherName = "rusher_s2";
inline constexpr std::array<std::int32_t, 2> kRusherPosition = {1850, 880};
inline constexpr std::int32_t kRusherHeading = 90;  // toward room a, -x
inline constexpr std::int32_t kRusherSight = 700;
inline constexpr std::int32_t kRusherChance = 100;
inline constexpr std::int32_t kRusherRange = 250;
inline constexpr std::int32_t kRusherDurationMs = 1000;
inline constexpr std::int32_t kRusherRunPercent = 180;
inline constexpr std::int32_t kRusherAimMs = 400;
// The rooms' openings run from z 300 to 700 in the middle of their walls.
static_assert(kRusherPosition[1] > 700 + 100 && kRusherPosition[0] < 2000,
              "the rusher stands off the doorway's line, in room b");

inline constexpr char const* kRusherMachineFile = "s2_rusher.sm";
// The rusher's machine, by state.
enum RusherState : std::int32_t {
    kRusherPost,     // a perception record taken (instruction 249), watching
    kRusherSpot,     // the enemy its shoot target (182); its rush decided (condition 176)
    kRusherStart,    // its rush timer started (267)
    kRusherRunMode,  // running (228, 4)
    kRusherRun,      // at him (185) until within range (177) or its rush is over (178)
    kRusherStop,     // the rush timer stopped (266)
    kRusherWalk,     // walking again (228, 0)
    kRusherAim,      // the enemy its shoot target again, for kRusherAimMs
    kRusherFire,     // one fire clip, then it aims again
    kRusherLetGo,    // the enemy gone: the shoot target let go (165), back to watching
    kRusherDying,
    kRusherDead,
};

std::string RusherMachine();

} // namespace vntools::sample
