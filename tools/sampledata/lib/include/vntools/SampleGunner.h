#pragma once
// The gunner of the second section's room b: a soldier at a post in the room's near corner by
// the wall to room a, its rifle slung (hidden). Seeing an enemy within its short sight
// (kGunnerSight), it takes him as its shoot target, unslings its rifle and fires in bursts:
// standing, it fires for a burst time drawn from [kGunnerBurstMinMs, kGunnerBurstMaxMs), then
// drops to one knee (the "kneel" clip, its head kGunnerKneelDrop lower) for kGunnerPauseMs, and
// rises for the next burst. Hit by a weapon while armed, it lets its rifle fall and stands
// bare-handed for kGunnerUnarmedMs before it takes it up again and fights on. With the enemy
// gone, it rises, lets him go and slings its rifle again. Out of the doorways' lines and of the
// way from room a to room c, so that the section's other plays go as before.
#include "vntools/GameData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr char const* kGunnerName = "gunner_s2";
inline constexpr std::array<std::int32_t, 2> kGunnerPosition = {1150, 150};
inline constexpr std::int32_t kGunnerHeading = 0;  // into the room, +z
inline constexpr std::int32_t kGunnerSight = 300;
inline constexpr std::int32_t kGunnerAimMs = 400;
// Each fire clip's shot comes kFireShotMs into it, one every kFireClipMs while the burst lasts:
// three a burst.
inline constexpr std::int32_t kGunnerBurstMinMs = 700;
inline constexpr std::int32_t kGunnerBurstMaxMs = 800;
inline constexpr std::int32_t kGunnerPauseMs = 1200;
inline constexpr std::int32_t kGunnerUnarmedMs = 1500;
// The kneel clip ("soldier_kneel"): the chest, and the head on it, this much lower than standing.
inline constexpr char const* kGunnerKneelClip = "kneel";
inline constexpr float kGunnerKneelDrop = 40.0f;
// The rooms' openings run from z 300 to 700 in the middle of their walls.
static_assert(kGunnerPosition[1] + kGunnerSight < 500 && kGunnerPosition[1] < 300 - 100,
              "the gunner sees nobody on the way along the rooms' middle, and stands off the doorway's line");

inline constexpr char const* kGunnerMachineFile = "s2_gunner.sm";
// The gunner's machine, by state.
enum GunnerState : std::int32_t {
    kGunnerPost,       // a perception record taken (instruction 249)
    kGunnerSlung,      // its rifle hidden (455 off), watching until an enemy is in sight and range
    kGunnerSpot,       // the enemy its shoot target (182), for kGunnerAimMs
    kGunnerUnsling,    // its rifle shown (455 on)
    kGunnerRise,       // standing (452)
    kGunnerBurst,      // a burst time drawn (446)
    kGunnerFire,       // the fire clip, looping, until the burst time is out (condition 235)
    kGunnerKneel,      // down on one knee (451)
    kGunnerPause,      // the pause marked (445), kneeling, for kGunnerPauseMs
    kGunnerBurstOver,  // the burst's count reset (447), then up for the next
    kGunnerDrop,       // hit while armed (condition 317): its rifle let fall (453), for kGunnerUnarmedMs
    kGunnerTakeUp,     // and taken up again (454)
    kGunnerStandDown,  // the enemy gone: up (452)
    kGunnerLetGo,      // and the shoot target let go (165), back to its slung watch
    kGunnerDying,
    kGunnerDead,
};

std::string GunnerMachine();
// The kneel clip's file.
gamedata::File GunnerKneelFile();

} // namespace vntools::sample
