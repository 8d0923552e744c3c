#include "Menus/MenuErrorBox.h"

namespace MenuErrorBox {
namespace {

struct Row {
    int code;
    Entry entry;
};

Row const kRows[] = {
    {0, {0x50069, kNone}},          {1, {0x500A5, kDisconnect}},     {-9999, {0x500A5, kDisconnect}},
    {46, {0x500A4, kDisconnect}},   {47, {0x500A3, kDisconnect}},    {49, {0x500A2, kDisconnect}},
    {52, {0x500B2, kNone}},         {63, {0x500AD, kClearRoom}},     {67, {0x500AF, kDisconnect}},
    {504, {0x500A8, kClearRoom}},   {16398, {0x500A8, kClearRoom}},  {16399, {0x500AC, kClearRoom}},
    {16464, {0x5007F, kDisconnect}}, {-981, {0x50072, kDisconnect}}, {-992, {0x50265, kDisconnect}},
    {-993, {0x50264, kDisconnect}}, {-995, {0x500B0, kDisconnect}},  {-996, {0x500AE, kClearRoom}},
    {-997, {0x500A7, kDisconnect}},
};

} // namespace

Entry Lookup(int code)
{
    for (Row const& row : kRows) {
        if (row.code == code)
            return row.entry;
    }
    return {0x500A1, kDisconnect};
}

} // namespace MenuErrorBox
