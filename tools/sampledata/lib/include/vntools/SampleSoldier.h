#pragma once
// The soldiers' walk: their animations (one scene database each, in the soldier's animation
// folder) and the state machine that idles, walks the patrol and shoots at the player it sees.
#include "vntools/GameData.h"
#include "vntools/LsdbWriter.h"

#include <vector>

namespace vntools::sample {

// The walk moves the hip (the motion node) this far forward, +z, per second.
inline constexpr float kWalkSpeed = 150.0f;
inline constexpr char const* kMotionNode = "hip";
inline constexpr char const* kSoldierAnimPrefix = "soldier_";
inline constexpr char const* kSoldierMachineName = "soldier.sm";
// The player's body (the soldier's model, not drawn): idle, and walking while the stick is pushed.
inline constexpr char const* kPlayerMachineName = "player.sm";

// The animations "soldier_idle" and "soldier_walk", the soldiers' and the player's machines, with
// their bytes.
std::vector<gamedata::File> SoldierFiles();
// The hip and chest joints of the soldier's model with one clip's tracks.
lsdb::Database SoldierAnimation(bool walking);

} // namespace vntools::sample
