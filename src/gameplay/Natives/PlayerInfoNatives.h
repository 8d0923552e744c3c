#pragma once
// Natives of the player's own career after a match and of the front end's return to the
// multiplayer menus.
#include "vecta/script/object/ASFunction.h"

void NativeFillPlayerInfo(vecta::FunctionCall const& call);
void NativeGetPlayerReport(vecta::FunctionCall const& call);
void NativeGetPlayerStatistics(vecta::FunctionCall const& call);
void NativeShouldAutoLogin(vecta::FunctionCall const& call);
void NativeGetPlayerInfo(vecta::FunctionCall const& call);
void NativeCancelGetPlayerInfo(vecta::FunctionCall const& call);
void NativeIsVeteranAvailable(vecta::FunctionCall const& call);
void NativeAcceptVeteran(vecta::FunctionCall const& call);

// Where an experience total stands: its rank, the experience still needed for the next rank
// and the progress towards it (0 to 1; a full bar and nothing to go at rank 90).
struct RankProgress {
    int rank;
    int toGo;
    float progress;
};
RankProgress GetRankProgress(int xp);
