#pragma once
// Room c's foxhole: a small zone on the room's far side, short of the spawn's zone and clear of
// the patrols. A grenade lying near the player (the grenadier's, thrown at him) while he is in
// the foxhole brings up the hint kFoxholeHint; it goes as soon as he is out of the foxhole or
// the grenade is gone, and comes back with the next. A grenade gone while he stayed in caves
// it in: it is kFoxholeCavedPercent of its width and depth after. The soldiers' paths go round
// it (its tiles of the floor's grid obstructed).
#include "vntools/GameData.h"
#include "vntools/LevelFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kFoxholeZoneName = "foxhole_c";
inline constexpr std::array<std::int32_t, 2> kFoxholePosition = {2600, 850};
inline constexpr std::int32_t kFoxholeSize = 120;
static_assert(kFoxholePosition[0] - kFoxholeSize / 2 > 2500 && kFoxholePosition[0] + kFoxholeSize / 2 < 2750 &&
                  kFoxholePosition[1] - kFoxholeSize / 2 > 760 && kFoxholePosition[1] + kFoxholeSize / 2 < 1000,
              "the foxhole lies beyond the warden's way and soldier_c's, short of the spawn's zone");

inline constexpr std::int32_t kFoxholeCavedPercent = 50;

inline constexpr char const* kFoxholeMachineFile = "s1_foxhole.sm";
// The hint the foxhole shows (instruction 283), in the mission's table.
inline constexpr int kFoxholeHintIndex = 741;
inline constexpr char const* kFoxholeHint = "Grenade! Get out of the foxhole";
// The foxhole's machine, by state.
enum FoxholeState : std::int32_t {
    kFoxholeWaits,    // for the player in it with a grenade by him (37, 375)
    kFoxholeWarned,   // the hint up (283); until he is out or the grenade gone
    kFoxholeClear,    // he is out: the hint gone (284)
    kFoxholeBlasted,  // the grenade gone with him in: the hint gone (284)
    kFoxholeCaved,    // caved in: the zone resized (379)
};

std::string FoxholeMachine(std::int32_t missionTable);

// The foxhole's zone, its machine `machine`.
gamedata::ObjectRecord FoxholeZone(std::int32_t machine);

// The hint's text in the mission's table, in the language of that code.
void AddFoxholeTexts(gamedata::Table& mission, std::string const& language);

} // namespace vntools::sample
