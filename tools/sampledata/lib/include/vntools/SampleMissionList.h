#pragma once
// The mission list's rows start their missions through the game's "NativeLoadLevel" with the
// row's number in the list "NativeGetListMissions" gives: the menus go, the row's chapter is
// chosen from its first section and the menus' background hides.
#include "vntools/SampleMenus.h"

namespace vntools::sample {

// The list's first row is the screen's "btn_mission1".
inline constexpr int kMissionFirstRow = 0;

void AddMissionRowStarts(MenuScreen& missions);

} // namespace vntools::sample
