/*
 * Answers the friends screens' calls: arguments are read through NativeArgs, then the work goes to
 * the services that GetNativeServices returns. The friends list goes back through arrays the movie
 * passes in, filled row by row, not as a return value. Friend requests and invitations are sent
 * first and then confirmed with an alert built from a text-table template. No state is kept here
 * between calls.
 */
#include "Natives/FriendNatives.h"

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "vecta/script/object/ASObject.h"

namespace {

constexpr int kInGameText = 131267;
constexpr int kNotInGameText = 131268;
constexpr int kInvitedText = 327783;
constexpr int kRequestSentText = 327789;
constexpr int kStatusLimit = 22;
constexpr int kFriendsAvatars = 3;
constexpr int kInvitation = 8;
constexpr int kFriendLobbyRequest = 2;
// Names a movie may hand in: more than the friends list can show is refused.
constexpr int kMaxAvatarNames = 100;

// Both passes of NativeGetFriendsList split on this test, so a friend lands in exactly one of the
// two groups.
bool InGame(NativeFriend const& f)
{
    return f.state == 2 || f.state == 3;
}

// The five arrays run in parallel: index row in each belongs to the same friend.
void PutFriend(NativeArgs const& args, int row, NativeFriend const& f, std::string const& status)
{
    NativeArgs::Put(args.Object(0), row, vecta::ASValue(f.name.c_str()));
    NativeArgs::Put(args.Object(1), row, vecta::ASValue(status.c_str()));
    NativeArgs::Put(args.Object(2), row, vecta::ASValue(InGame(f)));
    NativeArgs::Put(args.Object(3), row, vecta::ASValue(static_cast<double>(f.rank)));
    NativeArgs::Put(args.Object(4), row, vecta::ASValue(static_cast<double>(f.rankIcon)));
}

} // namespace

void NativeGetFriendsList(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|ooooo");
    NativeServices& services = GetNativeServices();
    if (!args || !services.IsOnline())
        return;
    std::vector<NativeFriend> friends;
    int const count = services.HasFriendsList() ? services.GetFriendCount() : 0;
    for (int i = 0; i < count; ++i) {
        NativeFriend f;
        if (services.GetFriend(i, f))
            friends.push_back(std::move(f));
    }
    // Case is ignored, so "bob" sorts before "Carl"; names equal apart from case keep the order
    // the service gave them.
    std::stable_sort(friends.begin(), friends.end(), [](NativeFriend const& a, NativeFriend const& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // row runs on through both loops: with five friends of whom two are in a game, those two take
    // rows 0 and 1 and the others rows 2 to 4.
    int row = 0;
    for (NativeFriend const& f : friends) {
        if (InGame(f))
            PutFriend(args, row++, f, ShortText(FormatTableText(TableText(kInGameText).c_str(), {f.currentGame}), kStatusLimit));
    }
    std::string const away = TableText(kNotInGameText);
    for (NativeFriend const& f : friends) {
        if (!InGame(f))
            PutFriend(args, row++, f, away);
    }
}

void NativeAddFriend(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    std::string name = args ? args.Text(0) : std::string();
    if (name.empty())
        return;
    NativeServices& services = GetNativeServices();
    if (services.SendFriendRequest(name))
        services.ShowAlert("", FormatTableText(TableText(kRequestSentText).c_str(), {name}).c_str(), "OK");
}

void NativeJoinFriend(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    // The room name is set before the lobby is activated, so it is already in place when the
    // request starts.
    services.SetRoomName(args.Text(0).c_str());
    services.LobbySetRequestType(kFriendLobbyRequest);
    services.LobbyActivate(true);
}

void NativeInviteFriend(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    std::string name = args ? args.Text(0) : std::string();
    if (name.empty())
        return;
    NativeServices& services = GetNativeServices();
    services.SendOnlineMessage(name, kInvitation);
    services.ShowAlert("", FormatTableText(TableText(kInvitedText).c_str(), {name}).c_str(), "OK");
    // With a match already there the call ends after the alert; otherwise the multiplayer start
    // menu is told to host one.
    if (!services.HasMatch())
        services.SendMenuCommand("menu_multiplayerstart", "MPVNLHost", "");
}

void DownloadAvatarsForFriends(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "on");
    if (!args)
        return;
    int count = args.Int(1);
    if (count > kMaxAvatarNames) {
        args.Refuse("too many names");
        return;
    }
    std::vector<std::string> names;
    if (vecta::ASObject* array = args.Object(0)) {
        for (int i = 0; i < count; ++i) {
            vecta::ASValue v;
            array->getMemberAt(i, &v);
            // An element that is not a string becomes an empty name instead of being skipped, so
            // the list keeps its length.
            names.push_back(v.isString() ? v.toCStr() : "");
        }
    } else {
        // A negative count becomes zero here, because converted to size_t it would ask for a huge
        // list.
        names.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    NativeServices& services = GetNativeServices();
    // Old avatars and pending requests are cleared before the loop asks for missing ones; clearing
    // requests afterwards would drop those just made.
    services.ClearAvatarsExcept(kFriendsAvatars, names);
    services.ClearAvatarRequests(kFriendsAvatars);
    for (std::string const& name : names) {
        if (!services.IsAvatarDownloaded(kFriendsAvatars, name))
            services.LoadAvatar(kFriendsAvatars, name);
    }
}

// Registered for the movies that call them; they have nothing to do.
void NativeGetFriendIsJoinable(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
}

void NativeGetFriendRank(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
}
