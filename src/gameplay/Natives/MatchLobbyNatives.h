#pragma once
// Natives of the match lobby between joining and the start of play: the match's settings, the
// players by team, a team change, the start button, the pre-match countdown, the way back to
// the main menu, and the in-game message overlay's two switches.
#include "vecta/script/object/ASFunction.h"

void NativeGetMatchLobbyDetails(vecta::FunctionCall const& call);
void NativeGetMatchLobbyPlayers(vecta::FunctionCall const& call);
void NativeChangeTeam(vecta::FunctionCall const& call);
void NativeStartNow(vecta::FunctionCall const& call);
void NativeCanHostStartNewMatch(vecta::FunctionCall const& call);
void NativeGetCountDownValue(vecta::FunctionCall const& call);
void NativeGoToMainMenu(vecta::FunctionCall const& call);
void NativeSetMsgAvailable(vecta::FunctionCall const& call);
void NativeSetReadyState(vecta::FunctionCall const& call);
