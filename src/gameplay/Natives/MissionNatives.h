#pragma once
// Natives of the campaign screen: the mission list, the level a row starts, a mission's
// completion grade and the way to the multiplayer menus.
#include "vecta/script/object/ASFunction.h"

void NativeGetListMissions(vecta::FunctionCall const& call);
void NativeLoadLevel(vecta::FunctionCall const& call);
void NativeGoToMultiplayer(vecta::FunctionCall const& call);

// The highest difficulty at which the chapter has a best time, plus one; 0 when never done.
int DifficultyRanking(int const& chapter);
