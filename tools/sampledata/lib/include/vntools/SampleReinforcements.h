#pragma once
// Room c's reinforcements: a spawn point by the end wall, in the room's near corner, sends three
// soldiers one after another once the player steps into the zone before it (the player's only).
// The level pools two of them (kReinforcementMetatype, sized by the point: two wait or stand at
// once), so the second waits at the point while the first fights and comes as the first falls
// (its dead state gives the point its slot back); the third has no free body left in the pool
// and takes the one that lies farthest behind the player, where he does not see it go. The
// three down, the point is spent and its group gone: the group's machine tells the player so
// (kReinforcementsDownHint). Clear of soldier_c's patrol, the patrol vehicle's way and the other
// spawn's zone, so the mission's other fights go as before.
#include "vntools/GameData.h"
#include "vntools/StateMachineFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr std::int32_t kReinforcementMetatype = 84;
inline constexpr char const* kReinforcementPointName = "reinforcement_point_c";
inline constexpr char const* kReinforcementGroupName = "reinforcement_group_c";
inline constexpr char const* kReinforcementZoneName = "reinforcement_zone_c";
inline constexpr char const* kReinforcementName = "reinforcement_c";
inline constexpr std::array<std::int32_t, 2> kReinforcementPointPosition = {2940, 130};
// Degrees: facing -x, back into the room.
inline constexpr std::int32_t kReinforcementPointHeading = 90;
inline constexpr std::array<std::int32_t, 2> kReinforcementZonePosition = {2800, 70};
inline constexpr std::int32_t kReinforcementZoneSize = 100;
// How many the point sends in all, and how many wait or stand at once (the pool's size).
inline constexpr std::int32_t kReinforcementTotal = 3;
inline constexpr std::int32_t kReinforcementPool = 2;
static_assert(kReinforcementPool < kReinforcementTotal, "the last one comes from a body taken back");
// The group's cap, the level's budget of living characters while the point is open (see
// kSpawnGroupCap).
inline constexpr std::int32_t kReinforcementGroupCap = 8;
static_assert(kReinforcementZonePosition[0] - kReinforcementZoneSize / 2 > 2700 &&
                  kReinforcementZonePosition[1] + kReinforcementZoneSize / 2 < 200 &&
                  kReinforcementPointPosition[0] < 3000 && kReinforcementPointPosition[0] > 2900,
              "the zone and the point stand in room c's near corner, beyond the patrol vehicle's way");

inline constexpr char const* kReinforcementMachineFile = "s1_reinforcement.sm";
inline constexpr char const* kReinforcementGroupMachineFile = "s1_reinforcement_group.sm";
// The hint the group's machine shows once it is gone (instruction 283), in the mission's table.
inline constexpr int kReinforcementsDownIndex = 740;
inline constexpr char const* kReinforcementsDownHint = "The reinforcements are down";
// The group's machine: waiting, then showing the hint.
enum ReinforcementGroupState : std::int32_t { kReinforcementGroupWaits, kReinforcementGroupGone };

// The reinforcements' machine: the spawned soldiers' (the grenadier's machine; they carry no
// grenades), whose dead state gives the point its slot back (character instruction 457).
std::string ReinforcementMachine();
// The group's machine: once the group is gone (condition 42) it shows kReinforcementsDownHint.
std::string ReinforcementGroupMachine(std::int32_t missionTable);
// The hint's text in the mission's table, in the language of that code.
void AddReinforcementTexts(gamedata::Table& mission, std::string const& language);

} // namespace vntools::sample
