#pragma once
// The mission's magazine watch: an unseen object of the first level whose target is the player.
// Once he fires with fewer than kMagazineWatchRounds rounds left in his magazine, the HUD's fire
// button blinks (with hints on); his reload, a magazine back at that count or his death stops it
// and the watch waits for the next low string.
#include <array>
#include <cstdint>
#include <string>

#include "vntools/LevelFile.h"

namespace vntools::sample {

inline constexpr char const* kMagazineWatchName = "magazine_watch";
inline constexpr std::array<std::int32_t, 2> kMagazineWatchPosition = {200, 500};
inline constexpr std::int32_t kMagazineWatchRounds = 5;

inline constexpr char const* kMagazineWatchMachineFile = "s1_magazine_watch.sm";
enum MagazineWatchState : std::int32_t {
    kMagazineWatching,  // the blink stopped (335 off); for the player shooting (107) below the rounds (331)
    kMagazineLow,       // the fire button blinks (335 on); for his reload (32), death (289) or a fuller magazine
};

std::string MagazineWatchMachine();
gamedata::ObjectRecord MagazineWatchRecord(std::int32_t machine);

} // namespace vntools::sample
