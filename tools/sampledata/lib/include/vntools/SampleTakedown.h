#pragma once
// The takedown from behind: the level's rig (an object of no geometry whose "Bip01" stands
// kTakedownRigBehind units behind its origin, where the taker ends up) and its machine. The
// player's machine runs the takedown when his strike starts behind an enemy within reach: he moves
// onto the rig's bone over kTakedownWarpMs, the victim falls, and the rig, triggered, takes
// itself out of play kTakedownRigMs later.
#include "vntools/LsdbWriter.h"

#include <cstdint>
#include <string>

namespace vntools::sample {

// The name the game looks the rig up by.
inline constexpr char const* kTakedownRigName = "takedown_rig";
inline constexpr char const* kTakedownRigModelFile = "takedown_rig.lsdb";
inline constexpr char const* kTakedownRigMachineFile = "s1_takedown.sm";
inline constexpr float kTakedownRigBehind = 125.0f;
inline constexpr std::int32_t kTakedownWarpMs = 300;
inline constexpr std::int32_t kTakedownRigMs = 600;

lsdb::Database TakedownRigDatabase();
// Idle until triggered (its bit 0), then out of play kTakedownRigMs later; a respawn starts it
// idle again.
std::string TakedownRigMachine();

} // namespace vntools::sample
