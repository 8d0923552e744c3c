#pragma once
// The shutter in the opening between rooms a and b (kShutterName, no model). Told to shut
// (trigger 1) it closes the opening's portal, so that nothing behind it is drawn from room a;
// told to open (trigger 2) it opens the portal again; then it waits to be told to shut once more.
// In play the pad in room a (kShutterPadName, a zone for the player) tells it: the player stepping
// onto the pad shuts it, stepping off opens it.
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

// The pad, off the line from the player's start to the opening, out of the post sentry's sight.
inline constexpr char const* kShutterPadName = "pad_shutter_a";
inline constexpr std::array<std::int32_t, 2> kShutterPadPosition = {650, 360};
inline constexpr std::int32_t kShutterPadSize = 80;
static_assert(kShutterPadPosition[1] + kShutterPadSize / 2 < kPlayerStart[2] - 50 &&
                  kShutterPadPosition[0] - kShutterPadSize / 2 - kPostSentryPosition[0] > kPostSentrySight &&
                  kShutterPadPosition[0] + kShutterPadSize / 2 < kRoomSize - 100,
              "the pad lies in room a, clear of the start's line");
inline constexpr char const* kShutterPadMachineFile = "s1_shutter_pad.sm";
enum ShutterPadState : std::int32_t {
    kShutterPadIdle,  // for the player on the pad (condition 37)
    kShutterPadOn,    // the shutter told to shut (instruction 144), until he steps off
    kShutterPadOff,   // the shutter told to open (145), then idle again
};

std::string ShutterMachine();
std::string ShutterPadMachine();
gamedata::ObjectRecord Shutter(std::int32_t machine);

} // namespace vntools::sample
