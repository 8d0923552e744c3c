/*
 * Turns a multiplayer error code into the message and clean-up of its box by scanning one constant
 * table from the top.
 */
#include "Menus/MenuErrorBox.h"

#include "Core/MatchErrors.h"
#include "online/OnlineCodes.h"

namespace MenuErrorBox {
namespace {

struct Row {
    int code;
    Entry entry;
};

namespace E = online::OnlineError;
namespace M = MatchError;

// 1, 49 and 52 are the service's codes that nothing here names.
Row const kRows[] = {
    {E::NONE, {0x50069, kNone}},
    {1, {0x500A5, kDisconnect}},
    {E::SESSION_ENDED, {0x500A5, kDisconnect}},
    {E::NO_USER_NAME, {0x500A4, kDisconnect}},
    {E::NO_PASSWORD, {0x500A3, kDisconnect}},
    {49, {0x500A2, kDisconnect}},
    {52, {0x500B2, kNone}},
    {E::ROOM_SEARCH_TIMED_OUT, {0x500AD, kClearRoom}},
    {E::SERVICE_REFUSED, {0x500AF, kDisconnect}},
    {E::ROOM_REFUSED, {0x500A8, kClearRoom}},
    {E::LOBBY_ROOM_REFUSED, {0x500A8, kClearRoom}},
    {E::HOST_LOST, {0x500AC, kClearRoom}},
    {E::LOBBY_GONE, {0x5007F, kDisconnect}},
    {E::PART_NOT_SENDABLE, {0x50072, kDisconnect}},
    {M::POSTED, {0x50265, kDisconnect}},
    {M::WEAPON_SETTINGS_MISMATCH, {0x50264, kDisconnect}},
    {M::HOST_LEFT, {0x500B0, kDisconnect}},
    {E::AUTOMATCH_TIMED_OUT, {0x500AE, kClearRoom}},
    {E::GAME_TOO_OLD, {0x500A7, kDisconnect}},
};

} // namespace

// Returns a copy of the matching row's entry; 52, for instance, gives message 0x500B2 with no
// clean-up, while 49 gives 0x500A2 and a disconnect.
Entry Lookup(int code)
{
    // The first row with the code wins, so a second row for the same code would have no effect.
    for (Row const& row : kRows) {
        if (row.code == code)
            return row.entry;
    }
    return {0x500A1, kDisconnect};
}

} // namespace MenuErrorBox
