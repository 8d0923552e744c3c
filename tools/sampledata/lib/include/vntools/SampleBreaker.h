#pragma once
// Room b's fuse box, in the corner by room c's wall at z 0. Stepping into its zone
// (kBreakerZoneName) trips the breaker (kBreakerName, no model): the level's light fades out
// over kBreakerFadeMs, evenly, toward its second set; the two warning lamps by the box
// (kBreakerLampNames, the breaker's list "breaker_lamp_*") start blinking, off and back on for
// kBreakerBlinkMs each, their shown flag cleared and then put back as they started; and the
// maintenance drone (kDroneName, no model, asleep until then at the room's far corner) wakes,
// glides to its post by the box (kDronePostName) over kDroneGlideMs, lights the post for
// kDronePostLitMs as it lands, flashes the player and zaps him for kDroneZap (a crouched player
// it misses), and hovers kDroneHoverMs over the spark it puts in play there (one of the level's
// pool of kSparkMetatype, which it takes away as it leaves), goes home and sleeps. With the
// player hurt, with no enemy left standing in the level, or with the player out of the zone,
// the breaker stops the lamps (they end shown), brings the light back over kBreakerFadeBackMs
// and switches the lamps off (inactive). It trips once.
#include "vntools/LevelFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr char const* kBreakerZoneName = "breaker_zone_b";
inline constexpr std::array<std::int32_t, 2> kBreakerZonePosition = {1950, 50};
inline constexpr std::int32_t kBreakerZoneSize = 80;
inline constexpr char const* kBreakerName = "breaker_b";
inline constexpr std::array<std::int32_t, 2> kBreakerPosition = {1990, 10};
inline constexpr std::array<char const*, 2> kBreakerLampNames = {"breaker_lamp_0", "breaker_lamp_1"};
inline constexpr std::array<std::array<std::int32_t, 2>, 2> kBreakerLampPositions = {{{1990, 110}, {1890, 10}}};
inline constexpr char const* kDroneName = "drone_b";
inline constexpr std::array<std::int32_t, 2> kDronePosition = {1960, 960};
inline constexpr char const* kDronePostName = "post_drone_b";
inline constexpr std::array<std::int32_t, 2> kDronePostPosition = {1900, 120};
inline constexpr std::int32_t kDronePostHeading = 45;

inline constexpr std::int32_t kBreakerFadeMs = 1000;
inline constexpr std::int32_t kBreakerFadeBackMs = 500;
inline constexpr std::int32_t kBreakerBlinkMs = 300;
inline constexpr std::int32_t kDroneGlideMs = 800;
inline constexpr std::int32_t kDroneZap = 15;
inline constexpr std::int32_t kDroneHoverMs = 1000;
inline constexpr std::int32_t kDronePostLitMs = 600;
inline constexpr std::int32_t kSparkMetatype = 1666;
inline constexpr char const* kSparkName = "drone_spark";

inline constexpr char const* kBreakerMachineFile = "s1_breaker.sm";
inline constexpr char const* kBreakerLampMachineFile = "s1_breaker_lamp.sm";
inline constexpr char const* kDroneMachineFile = "s1_drone.sm";
inline constexpr char const* kDronePostMachineFile = "s1_drone_post.sm";

// The breaker's states: waiting, then as told above; kBreakerOut holds while the light is out
// and the drone about, kBreakerDone once the light is back.
enum : std::int32_t { kBreakerWaiting = 0, kBreakerOut = 5, kBreakerDone = 8 };
// The lamps': steady, off, on (blinking between the two), stopped.
enum : std::int32_t { kLampSteady = 0, kLampOff = 1, kLampOn = 2, kLampStopped = 3 };
// The drone's: asleep, gliding, landed, flashing, zapping, hovering, then going home.
enum : std::int32_t { kDroneAsleep = 0, kDroneGliding = 1, kDroneZapping = 4, kDroneHovering = 5 };

std::string BreakerMachine();
std::string BreakerLampMachine();
std::string DroneMachine();
std::string DronePostMachine();

// The spark's metatype record: no model, no machine.
gamedata::ObjectRecord DroneSpark();

// The breaker, its lamps, the drone and its post (the zone is the mission's own: it filters the
// player and passes its triggers to the breaker).
std::vector<gamedata::ObjectRecord> BreakerObjects(std::int32_t breakerMachine, std::int32_t lampMachine,
                                                   std::int32_t droneMachine, std::int32_t postMachine);

} // namespace vntools::sample
