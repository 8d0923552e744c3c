#pragma once
// What the match-lobby, score-board, history and player natives share: the rank icon and title, the names of
// the loaded friends (asking for the first page while none is loaded), the walk over a match
// result's players that gives each team its own six rows, and a history match's header.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Multiplayer/Match/WorldSynchronizer.h"

class NativeArgs;

namespace vecta {
class ASObject;
}

// 90 + the veteran level for a veteran, else the rank.
int NativeRankIcon(int rank, int veteran);
// The title of a rank (1-90; others are clamped into range) from the string tables.
std::string NativeRankTitle(int rank);

// Online with a friends component: the names of the loaded friends; while none is loaded, the
// first page is asked for. Offline or without a component: none.
std::vector<std::string> NativeLoadedFriendNames();
// Whether a name is among them, letter case aside.
bool NativeIsLoadedFriend(std::vector<std::string> const& friends, char const* name);

// Walks the player entries in order. In team modes a change of team moves the row on to the
// next multiple of six, writing "" into the names array for the rows skipped; after the walk
// every names row up to 11 not written gets "". visit(entry, row) writes the entry's row.
void NativeWalkMatchRows(WorldSynchronizer::MatchResult const& result, vecta::ASObject* names,
                         std::function<void(WorldSynchronizer::PlayerEntry const&, int row)> const& visit);
// The team an entry plays for: its team entry's number, else its match record's (-1 none).
int NativeEntryTeam(WorldSynchronizer::PlayerEntry const& entry);

// The header of a match of the history: its date (0 for an empty slot), the two scores (the
// player's or team 0's first), game mode and map, and whether the player won.
struct NativeHistoryHeader {
    std::uint32_t date;
    int first;
    int second;
    int mode;
    int map;
    bool won;
};
NativeHistoryHeader NativeReadHistoryHeader(unsigned char const* record);
