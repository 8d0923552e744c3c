#pragma once
// Natives of the score board (the match being played, or one of a player's match history) and
// of the multiplayer hub (career lines from a template or the news, identity, rank, mail and
// credits).
#include <string>

#include "vecta/script/object/ASFunction.h"

class PlayerProfileBase;

void NativeGetScoreBoard(vecta::FunctionCall const& call);
void NativeSetMultiplayerHubInfos(vecta::FunctionCall const& call);

// The hub text with every "[TOKEN]" replaced by its value for the profile, at most 1023
// characters; playersOnline < 0 leaves that token empty.
std::string ExpandHubTokens(std::string const& text, PlayerProfileBase& profile, int playersOnline);
