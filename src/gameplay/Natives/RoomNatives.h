#pragma once
// Natives of the room browser: the rooms of the local network (hosts the match link found)
// or of the online lobby list ("vnlive"), one room's details, paging, and joining a room by
// its key or an online room by name.
#include <cstdint>
#include <string>

#include "vecta/script/object/ASFunction.h"

void NativeGetRoomList(vecta::FunctionCall const& call);
void NativeGetRoomDetail(vecta::FunctionCall const& call);
void NativeGetMoreRooms(vecta::FunctionCall const& call);
void NativeJoinRoom(vecta::FunctionCall const& call);
void NativeJoinRoomByName(vecta::FunctionCall const& call);
void NativeStopRefreshingRoomOnline(vecta::FunctionCall const& call);

// The key of a local host: its address word in decimal.
std::string RoomKeyOfAddress(std::int32_t address);
