#pragma once
// The rules of the room lists: slots named prefix01 to prefix99, the room name as the slot's
// label, the map logo frame, and whether the list offers more rooms. Room names come from
// other devices and the lobby service (outside input): the label escapes them as text, and
// in the languages with long letters shortens them without cutting a UTF-8 letter.
#include <string>

namespace MenuRoomList {

// prefix + the two digits of index + 1; empty for an index outside 0-98.
std::string SlotName(char const* prefix, int index);
// The label's HTML: in Japanese, Korean, Chinese and Russian a name of more than 10 bytes
// becomes its first letters that fit in 9 bytes and "..."; markup characters are escaped.
std::string RoomLabel(char const* name, int language);
// "&", "<", ">", quotes as entities.
std::string EscapeHtml(std::string const& text);
// The logo frame (0-based) of a map index 0-6, -1 for none.
int MapLogoFrame(int mapIndex);
// The frame label of a game mode, null for modes without one.
char const* GameModeLabel(int mode);
// Local hosts: more rooms are offered while the page after this one has hosts to show, and
// on every page but the first (where asking for more wraps to the first page).
bool MoreRoomsAvailable(int pageIndex, int deviceCount);

} // namespace MenuRoomList
