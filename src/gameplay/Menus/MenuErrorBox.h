#pragma once
// What a multiplayer error or notice box shows for a code: the message (a string id of table
// 5) and the clean-up it asks of the next menu update. Codes outside the table show the
// generic message and disconnect.
namespace MenuErrorBox {

enum FollowUp { kNone = 0, kDisconnect = 1, kClearRoom = 2 };

struct Entry {
    int messageId;
    FollowUp followUp;
};

Entry Lookup(int code);

} // namespace MenuErrorBox
