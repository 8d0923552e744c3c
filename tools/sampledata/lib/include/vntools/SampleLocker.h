#pragma once
// Room b's ammunition locker: a small zone in the room's far half, by the wall toward room c,
// watched from the guard's patrol (its target, kSoldierNames[0]). The player stepping up to it
// while the guard is no threat to him (not firing, and either holding no weapon or more than
// kLockerClearance away from him) takes kLockerRounds rounds of his weapon from it, once for
// each time he steps up. Nothing comes while the guard, armed, stands within the clearance,
// nor during a quick-time event or once the mission has failed; he must step away and up again.
#include "vntools/LevelFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kLockerZoneName = "locker_b";
inline constexpr std::array<std::int32_t, 2> kLockerPosition = {1850, 400};
inline constexpr std::int32_t kLockerSize = 80;
inline constexpr std::int32_t kLockerClearance = 600;
inline constexpr std::int32_t kLockerRounds = 12;
static_assert(kLockerPosition[0] + kLockerSize / 2 < 2000 && kLockerPosition[0] - kLockerSize / 2 > 1700 &&
                  kLockerPosition[1] - kLockerSize / 2 > 250 && kLockerPosition[1] + kLockerSize / 2 < 550,
              "the locker stands in room b's far half, clear of the breaker, the hoist and the stand");

inline constexpr char const* kLockerMachineFile = "s1_locker.sm";
// The locker's machine, by state.
enum LockerState : std::int32_t {
    kLockerShut,   // for the player at it with the guard no threat (37, 266, 324, 107, 314, 239)
    kLockerTaken,  // the rounds given (instruction 243); until he steps away
};

std::string LockerMachine();

// The locker's zone, its machine `machine`.
gamedata::ObjectRecord LockerZone(std::int32_t machine);

} // namespace vntools::sample
