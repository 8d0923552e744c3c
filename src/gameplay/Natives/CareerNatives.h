#pragma once
// Natives of the career screens: a player's last five matches, the challenges by category and
// one challenge's levels, and the online leaderboard. The "Get" natives ask the profile
// manager for another player's profile parts (the movie is called back when they arrived);
// the "Fill" natives then read the profile.
#include "vecta/script/object/ASFunction.h"

void NativeGetMatchHistoryHeaders(vecta::FunctionCall const& call);
void NativeGetMatchHistoryDetails(vecta::FunctionCall const& call);
void NativeFillMatchHistoryHeaders(vecta::FunctionCall const& call);
void NativeGetChallenges(vecta::FunctionCall const& call);
void NativeFillChallenges(vecta::FunctionCall const& call);
void NativeGetChallengeDetail(vecta::FunctionCall const& call);
void NativeRequestLeaderboard(vecta::FunctionCall const& call);
void NativeFillLeaderboard(vecta::FunctionCall const& call);
