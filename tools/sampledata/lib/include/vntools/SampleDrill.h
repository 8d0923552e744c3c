#pragma once
// Room b's firing stand: a small zone in the middle of the room's far half. Standing on it a
// moment (kDrillArmMs: passing over it does nothing) starts the HUD's countdown (kDrillSeconds), stands the player up and keeps him standing, and stops his
// health from coming back; stepping off pauses the countdown where it is and gives him his
// stance and his health's return again. Back on the stand, the countdown goes on from there.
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
    kDrillCallsTarget,  // its spawn point switched on (trigger bit 1, 144: bit 0 from a zone
                        // would switch the point off for good)
    kDrillStood,        // the player stood up and kept so (433)
    kDrillNoRegen,      // his health no longer comes back (253 off), until he steps off
    kDrillPaused,       // off the stand: the countdown paused (303 on)
    kDrillStanceFree,   // he may crouch again (434)
    kDrillRegen,        // his health comes back again (253 on), until he is back on the stand
    kDrillResumed,      // the countdown goes on (303 off), then he is stood up again
};

std::string DrillMachine();

// The stand's target: the stand's machine triggers a spawn point by the far wall, straight ahead
// of the stand, which sends one unarmed soldier out the first time the player takes the stand.
// The target turns to the player and faces him (character instructions 276, 77), hides its
// weapon (455), never strikes (252) and keeps its eyes on him (82). Hit, it heals
// kDrillTargetHealStep each kDrillTargetHealMs until it is whole again (74); brought down, it
// falls and stays down.
inline constexpr std::int32_t kDrillTargetMetatype = 85;
inline constexpr char const* kDrillTargetName = "drill_target_b";
inline constexpr char const* kDrillTargetPointName = "drill_target_point_b";
inline constexpr char const* kDrillTargetGroupName = "drill_target_group_b";
inline constexpr std::array<std::int32_t, 2> kDrillTargetPosition = {1650, 940};
// Degrees: facing -z, towards the stand.
inline constexpr std::int32_t kDrillTargetHeading = 180;
inline constexpr std::int32_t kDrillTargetHealStep = 20;
inline constexpr std::int32_t kDrillTargetHealMs = 1000;
inline constexpr char const* kDrillTargetMachineFile = "s1_drill_target.sm";
enum DrillTargetState : std::int32_t {
    kDrillTargetUp,        // the player becomes its target (276)
    kDrillTargetFacing,    // turned to him at once (77)
    kDrillTargetUnarmed,   // its weapon hidden (455)
    kDrillTargetNoMelee,   // it never strikes (252)
    kDrillTargetStands,    // looking at him (82), whole
    kDrillTargetHit,       // below its full health, for kDrillTargetHealMs
    kDrillTargetHeals,     // kDrillTargetHealStep more (74), capped at its full health
    kDrillTargetDying,
    kDrillTargetDown,
};

std::string DrillTargetMachine(std::int32_t fullHealth);

} // namespace vntools::sample
