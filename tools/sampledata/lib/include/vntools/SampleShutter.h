#pragma once
// The shutter in the opening between rooms a and b (kShutterName, no model). Told to shut
// (trigger 1) it closes the opening's portal, so that nothing behind it is drawn from room a;
// told to open (trigger 2) it opens the portal again; then it waits to be told to shut once more.
#include "vntools/LevelFile.h"
#include "vntools/SampleMission.h"

#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

// No other name starts with it.
inline constexpr char const* kShutterName = "shutter_ab";
// In the middle of the opening, halfway up it.
inline constexpr std::array<std::int32_t, 2> kShutterPosition = {static_cast<std::int32_t>(kRoomSize),
                                                                 static_cast<std::int32_t>((kPortalNear + kPortalFar) / 2)};
inline constexpr std::int32_t kShutterHeight = static_cast<std::int32_t>(kPortalHeight / 2);
inline constexpr char const* kShutterMachineFile = "s1_shutter.sm";
// The shutter's machine, by state.
enum ShutterState : std::int32_t {
    kShutterOpen,      // waiting to be told to shut (trigger 1)
    kShutterShut,      // the portal closed (instruction 61), waiting to be told to open (trigger 2)
    kShutterReopened,  // the portal opened (60), then open again
};

std::string ShutterMachine();
gamedata::ObjectRecord Shutter(std::int32_t machine);

} // namespace vntools::sample
