#pragma once
// The takedown from behind: the level's rig (an object of no geometry whose "Bip01" stands
// kTakedownRigBehind units behind its origin, where the taker ends up) and its machine. The
// player's machine runs the takedown when his strike starts behind an enemy within reach: he moves
// onto the rig's bone over kTakedownWarpMs, the victim falls, and the rig, triggered, plays its
// clip (kTakedownRigMs long: the bone goes toward the victim, see TakedownRigBone), the player's
// arms hung on the bone and the player with them, then takes itself out of play.
#include "vntools/LsdbWriter.h"

#include <array>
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
inline constexpr float kTakedownRigLean = 40.0f;

// The rig's "Bip01" at `ms` into its clip, in the rig's frame (x y z): kTakedownRigBehind behind
// the origin at the start, kTakedownRigLean nearer it at the end, at an even pace.
std::array<float, 3> TakedownRigBone(std::int32_t ms);

lsdb::Database TakedownRigDatabase();
// Idle until triggered (its bit 0), then plays its clip once and goes out of play; a respawn
// starts it idle again.
std::string TakedownRigMachine();

} // namespace vntools::sample
