/*
 * Serves the lobby screen's script calls by passing them to the native services and packing the
 * answers into script objects. Every native lets NativeArgs check the call against a format string
 * first and stops when that fails. Rules such as mode and limits come from the match settings,
 * players and teams from the synchronizer's match result. Both are fetched anew on each call, so
 * nothing is remembered here between calls. Some natives only report, while others change the
 * team, start the match or mark HUD messages.
 */
#include "Natives/MatchLobbyNatives.h"

#include <cstring>
#include <string>

#include "Data/GameSettings.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeMatchRows.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "vecta/script/object/ASObject.h"

namespace {

using WS = WorldSynchronizer;

// Table text shown as the goal when the score limit is no meaningful number.
constexpr int kNoGoalText = 327974;
// A team with this many players is full, and CanChangeTeam then says no.
constexpr int kTeamCapacity = 6;

MultiplayerMatchSettings const* MatchSettings()
{
    GameSettings* settings = GetNativeServices().GetSettings();
    return settings ? &settings->GetMatchSettings() : nullptr;
}

// The queue of a message kind: its text in the given column of the table, -1 for others.
int MessageQueue(std::string const& kind, bool ready)
{
    // The row number is the queue number handed to the HUD, so the order of the rows matters.
    // "GameEventReady" gives 1 in the ready column and -1 in the other. The loop's bound of 3 must
    // follow the table.
    static char const* const kKinds[][2] = {
        {"KilledEvent", "KilledEventReady"},
        {"GameEvent", "GameEventReady"},
        {"TopScreenMessage", "TopScreenMessageReady"},
    };
    for (int q = 0; q < 3; ++q) {
        if (kind == kKinds[q][ready ? 1 : 0])
            return q;
    }
    return -1;
}

// Searches by the stored team number, because an entry's position in the sorted result is not its
// team number. Null when no entry matches.
WS::TeamEntry const* TeamEntryOf(WS::MatchResult const& r, int team)
{
    for (int i = 0; i < r.teamCount && i < 2; ++i) {
        if (r.teams[i].team == team)
            return &r.teams[i];
    }
    return nullptr;
}

bool CanChangeTeam(WS::MatchResult const& r, MultiplayerMatchSettings const& s)
{
    NativeServices& services = GetNativeServices();
    int const place = r.localPlace;
    if (r.teamCount > 0) {
        // The local place is used as an index into the players below, so it must be in range
        // first; a device without a place can't change. Automatic balancing rules out a change by
        // hand.
        if (place < 0 || place >= r.playerCount || s.GetAutoBalance())
            return false;
        // The player's own link to his team comes first, and the search by team number is only the
        // fallback.
        WS::TeamEntry const* own = r.players[place].team;
        if (!own)
            own = TeamEntryOf(r, NativeEntryTeam(r.players[place]));
        // The comparison below is by address, so the own entry has to lie inside this very result;
        // a copy would match neither place. If the own team is teams[1] and teams[0] has 5
        // players, the change is allowed; with 6 it is not.
        if (!own)
            return false;
        // The other team entry, whichever place the sort gave it.
        WS::TeamEntry const& other = own == &r.teams[0] ? r.teams[1] : r.teams[0];
        return other.players < kTeamCapacity;
    }
    int mode = s.GetGameMode();
    if (mode == MultiplayerMatchSettings::GAME_MODE_DEATHMATCH || mode == MultiplayerMatchSettings::GAME_MODE_KOTH)
        return false;
    int opponent = services.GetOpponentTeam();
    return opponent >= 0 && opponent < r.teamCount && r.teams[opponent].players < kTeamCapacity;
}

} // namespace

void NativeGetMatchLobbyDetails(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    MultiplayerMatchSettings const* s = MatchSettings();
    if (!args || !s)
        return;
    NativeServices& services = GetNativeServices();
    int mode = s->GetGameMode();
    int limit = s->GetScoreLimit();
    // A limit of 1 or less, and both bomb-like modes whatever their limit, show the table text. A
    // limit of 30 in another mode shows "30".
    bool numeric = limit > 1 && mode != MultiplayerMatchSettings::GAME_MODE_SABOTAGE &&
                   mode != MultiplayerMatchSettings::GAME_MODE_BOMB;
    std::string goal = numeric ? std::to_string(limit) : TableText(kNoGoalText);
    vecta::ASObject* o = args.NewObject();
    o->setMember("Map", vecta::ASValue(services.GetMapName(MultiplayerMatchSettings::WorldIdToMapIndex(s->GetWorldId())).c_str()));
    o->setMember("Mode", vecta::ASValue(services.GetGameModeName(mode).c_str()));
    o->setMember("Goal", vecta::ASValue(goal.c_str()));
    // The limit is in minutes, as NativeGetCountDownValue shows by multiplying it by 60000.
    o->setMember("Time", vecta::ASValue(static_cast<double>(s->GetTimeLimit())));
    o->setMember("AimAssist", vecta::ASValue(s->GetAutoLock()));
    o->setMember("MilitarySupport", vecta::ASValue(s->GetMilitarySupport()));
    o->setMember("ModeDescription", vecta::ASValue(services.GetGameModeDescription(mode).c_str()));
    args.SetObject(o);
}

// Fills up to four optional script arrays with names, ranks, rank icons and whether a friend
// request may be offered. They run in parallel: the same row is the same player in each. The
// returned object carries what concerns the whole lobby.
void NativeGetMatchLobbyPlayers(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|oooo");
    NativeServices& services = GetNativeServices();
    WS::MatchResult const* r = services.GetMatchResult();
    MultiplayerMatchSettings const* s = MatchSettings();
    if (!args)
        return;
    if (!r || !s) {
        args.Refuse("no match is running");
        return;
    }
    // Loaded once before the walk, so that each row only searches the list.
    std::vector<std::string> friends = NativeLoadedFriendNames();
    bool const online = services.IsOnline();
    int playerIndex = 0;
    vecta::ASObject* names = args.Object(0);
    NativeWalkMatchRows(*r, names, [&](WS::PlayerEntry const& e, int row) {
        int rank = e.info->GetRank();
        // The walk's row is a display position, while localPlace is an index into the result's
        // players. The pointer difference recovers that index, which works only while the walk
        // passes references into this array.
        bool local = &e - r->players == r->localPlace;
        NativeArgs::Put(args.Object(1), row, vecta::ASValue(static_cast<double>(rank)));
        NativeArgs::Put(args.Object(2), row, vecta::ASValue(static_cast<double>(NativeRankIcon(rank, e.info->GetVeteranRank()))));
        // The length is bounded by the field's size, so a name that fills it without a closing
        // zero is still read correctly.
        std::string name(e.info->name, strnlen(e.info->name, sizeof e.info->name));
        NativeArgs::Put(names, row, vecta::ASValue(name.c_str()));
        if (local)
            playerIndex = row;
        // Offered only while online, and neither for the player himself nor for someone already in
        // the loaded friends list.
        bool offer = online && !local && !NativeIsLoadedFriend(friends, name.c_str());
        NativeArgs::Put(args.Object(3), row, vecta::ASValue(offer));
    });
    bool const teams = r->teamCount > 0 && r->playerCount > 0;
    vecta::ASObject* o = args.NewObject();
    o->setMember("PlayerIndex", vecta::ASValue(static_cast<double>(playerIndex)));
    // -1 tells the script that there are no teams to show.
    o->setMember("FirstTeam", vecta::ASValue(teams ? static_cast<double>(r->teams[0].team) : -1.0));
    o->setMember("CanChangTeam", vecta::ASValue(CanChangeTeam(*r, *s)));
    // A device without a player of its own counts as host too; NativeStartNow applies the same
    // rule.
    o->setMember("IsHost", vecta::ASValue(!services.HasLocalPlayerSlot() || services.IsMatchHost()));
    o->setMember("CanJoin", vecta::ASValue(services.WasMatchStartedAfterJoining() || !services.IsInMatchLobby()));
    o->setMember("MaxPlayer", vecta::ASValue(static_cast<double>(s->GetMaxPlayers())));
    args.SetObject(o);
}

void NativeChangeTeam(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    NativeServices& services = GetNativeServices();
    if (!args)
        return;
    int team = services.GetOpponentTeam();
    if (team < 0) {
        args.Refuse("the player has no team to leave");
        return;
    }
    services.RequestChangeTeam(team);
}

// One button with three outcomes. The server starts the next match directly, a host or a device
// without a player slot sends the start message, and any other client closes its menus and goes to
// the armory.
void NativeStartNow(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    NativeServices& services = GetNativeServices();
    if (!args)
        return;
    if (!services.HasMatch()) {
        args.Refuse("no match is running");
        return;
    }
    services.ClearMissionObjectiveDisplay();
    if (services.IsMatchServer()) {
        services.StartNextMatchFromLobby();
    } else if (!services.HasLocalPlayerSlot() || services.IsMatchHost()) {
        services.SendStartMatch();
    } else {
        // The menus are cleared before the armory is shown; the other way round, the clearing
        // would also hit whatever the armory had just opened.
        services.PopAllMenus();
        services.ShowArmoryMP();
    }
}

void NativeCanHostStartNewMatch(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetBool(!GetNativeServices().IsNukeLaunched());
}

void NativeGetCountDownValue(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    MultiplayerMatchSettings const* s = MatchSettings();
    if (!args || !s)
        return;
    // Widened before the multiplication, since minutes times 60000 would overflow a 32-bit int
    // from 35792 minutes on.
    long long const limit = static_cast<long long>(s->GetTimeLimit()) * 60000;
    long long const left = GetNativeServices().GetMatchTimeRemaining();
    double value = 0;
    double percent = 0;
    // Time left beyond the limit is the countdown before play. With a limit of 10 minutes (600000)
    // and 603250 left, 3250 remain: Value is 3 and Percent 0.25, a fraction of a second and not a
    // figure out of 100. At or below the limit both stay 0.
    if (left >= 0 && left > limit) {
        long long d = left - limit;
        value = static_cast<double>(d / 1000);
        percent = static_cast<double>(static_cast<float>(d) / 1000.0f - static_cast<float>(d / 1000));
    }
    vecta::ASObject* o = args.NewObject();
    o->setMember("Value", vecta::ASValue(value));
    o->setMember("Percent", vecta::ASValue(percent));
    args.SetObject(o);
}

void NativeGoToMainMenu(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        GetNativeServices().GoToMainMenu();
}

void NativeSetMsgAvailable(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    // The text is read only when the arguments are valid. A failed check and an unknown kind both
    // give -1, and the call then does nothing.
    int queue = args ? MessageQueue(args.Text(0), false) : -1;
    if (queue >= 0)
        GetNativeServices().SetIGMMessageAvailable(queue);
}

void NativeSetReadyState(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    // Looks in the ready column, so the plain "GameEvent" that NativeSetMsgAvailable accepts is
    // ignored here.
    int queue = args ? MessageQueue(args.Text(0), true) : -1;
    if (queue >= 0)
        GetNativeServices().SetIGMMessageReady(queue);
}
