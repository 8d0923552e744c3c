#pragma once
// Natives of the online friends screens: the friends list (friends in a game first, each group
// by name), a friend request, joining a friend's room, an invitation, and the avatars the list
// shows.
#include "vecta/script/object/ASFunction.h"

void NativeGetFriendsList(vecta::FunctionCall const& call);
void NativeAddFriend(vecta::FunctionCall const& call);
void NativeJoinFriend(vecta::FunctionCall const& call);
void NativeInviteFriend(vecta::FunctionCall const& call);
void DownloadAvatarsForFriends(vecta::FunctionCall const& call);
void NativeGetFriendIsJoinable(vecta::FunctionCall const& call);
void NativeGetFriendRank(vecta::FunctionCall const& call);
