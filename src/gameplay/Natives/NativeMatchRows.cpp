/*
 * Turns match results, friends and history records into values the screens can show. The row walk
 * decides where each player goes and leaves the writing to the caller's visitor, so screens with
 * different columns share one layout. The friend names are fetched once as a list and then
 * compared against each player's name.
 */
#include "Natives/NativeMatchRows.h"

#include <algorithm>
#include <strings.h>

#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/MatchHistoryMP.h"
#include "Profiles/RanksMP.h"
#include "vnf/base/ByteReader.h"

namespace {

// Two teams of six fill the twelve rows.
constexpr int kTeamRows = 6;
constexpr int kRows = 12;

} // namespace

int NativeRankIcon(int rank, int veteran)
{
    return veteran > 0 ? 90 + veteran : rank;
}

std::string NativeRankTitle(int rank)
{
    return TableText(RanksMP::GetUnlockedItemsForRank(rank)->nameTextId);
}

std::vector<std::string> NativeLoadedFriendNames()
{
    NativeServices& services = GetNativeServices();
    std::vector<std::string> names;
    if (!services.HasFriendsList() || !services.IsOnline())
        return names;
    int count = services.GetFriendCount();
    // The request's names are not waited for: this call returns an empty list, and a later one
    // picks them up once they are loaded.
    if (count <= 0) {
        services.RequestFriends();
        return names;
    }
    for (int i = 0; i < count; ++i) {
        NativeFriend f;
        if (services.GetFriend(i, f))
            names.push_back(f.name);
    }
    return names;
}

bool NativeIsLoadedFriend(std::vector<std::string> const& friends, char const* name)
{
    return std::any_of(friends.begin(), friends.end(),
                       [&](std::string const& f) { return strcasecmp(f.c_str(), name) == 0; });
}

int NativeEntryTeam(WorldSynchronizer::PlayerEntry const& entry)
{
    if (entry.team)
        return entry.team->team;
    return entry.state ? entry.state->GetTeamSigned() : -1;
}

// Entries of one team must be adjacent, since each change of team starts a new block. Teams of 3
// and 2 players take rows 0 to 2 and 6 to 7; a full team of six ends on row 6 already, so no jump
// is made.
void NativeWalkMatchRows(WorldSynchronizer::MatchResult const& result, vecta::ASObject* names,
                         std::function<void(WorldSynchronizer::PlayerEntry const&, int row)> const& visit)
{
    bool const teams = result.teamCount > 0;
    int const count = std::min<int>(result.playerCount, WorldSynchronizer::kMaxPlayers);
    bool written[kRows] = {};
    int row = 0;
    bool first = true;
    int previous = 0;
    for (int i = 0; i < count && row < kRows; ++i) {
        WorldSynchronizer::PlayerEntry const& entry = result.players[i];
        // An incomplete entry takes no row and does not count as a change of team.
        if (!entry.info || !entry.state)
            continue;
        int team = NativeEntryTeam(entry);
        if (teams && !first && team != previous && row % kTeamRows != 0)
            row += kTeamRows - row % kTeamRows;
        // The jump can land on 12, for example from row 7, after the loop has made its own check;
        // written has only 12 elements.
        if (row >= kRows)
            break;
        visit(entry, row);
        written[row] = true;
        previous = team;
        first = false;
        ++row;
    }
    for (int r = 0; r < kRows; ++r) {
        if (!written[r])
            NativeArgs::Put(names, r, vecta::ASValue(""));
    }
}

// The reads advance through the record in order, so the unused byte must still be read. A packed
// byte of 0x25 gives mode 2 and map 5.
NativeHistoryHeader NativeReadHistoryHeader(unsigned char const* record)
{
    vnf::ByteReader r(record, MatchHistoryMP::kHeaderBytes);
    NativeHistoryHeader h{};
    h.date = r.u32();
    h.first = r.i32();
    h.second = r.i32();
    r.u8(); // the team sizes
    std::uint8_t modeAndMap = r.u8();
    h.mode = modeAndMap >> 4;
    h.map = modeAndMap & 0xF;
    h.won = (r.u8() & 1) != 0;
    return h;
}
