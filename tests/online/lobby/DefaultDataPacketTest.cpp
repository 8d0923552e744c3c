// The default-format packet: a fixed 4096-byte buffer whose writers refuse what does not fit,
// byte-length strings and wide strings, reads bounded by the length written.
#include "online/lobby/DefaultDataPacket.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace online;

namespace {

// Checks the fixed-size packet at the end of its buffer, then its reads, then the byte form of
// each field. setMessageBody sets the length, so a test can place the next write at any offset
// without adding fields up to there. This packet has no length in front and no closing step: what
// was added is the message, and the same object reads it back from position 0.
TEST(DefaultDataPacket, WritersRefuseWhatDoesNotFit)
{
    struct Case {
        char const* name;
        // Bytes already in the packet before the write. An int at 4092 ends exactly at 4096 and
        // fits; at 4093 it does not. The string at 4090 needs 1 + 8 = 9 bytes where 6 are left.
        int filled;
        int (*write)(DefaultDataPacket&);
        int answer;
    } const cases[] = {
        {"int at 4092", 4092, [](DefaultDataPacket& p) { return p.addInt(1); }, 1},
        {"int at 4093", 4093, [](DefaultDataPacket& p) { return p.addInt(1); }, 0},
        {"short at 4094", 4094, [](DefaultDataPacket& p) { return p.addShort(1); }, 1},
        {"short at 4095", 4095, [](DefaultDataPacket& p) { return p.addShort(1); }, 0},
        {"byte at 4095", 4095, [](DefaultDataPacket& p) { return p.addByte(1); }, 1},
        {"byte at 4096", 4096, [](DefaultDataPacket& p) { return p.addByte(1); }, 0},
        {"string that does not fit", 4090, [](DefaultDataPacket& p) { return p.addByteLenString("abcdefgh", 8); }, 0},
    };
    for (auto const& c : cases) {
        DefaultDataPacket p;
        std::vector<unsigned char> fill(static_cast<size_t>(c.filled), 7);
        p.setMessageBody(fill.data(), c.filled);
        EXPECT_EQ(c.write(p), c.answer) << c.name;
        // A write that fits adds 4 bytes at 4092, 2 at 4094 and 1 otherwise; a refused one leaves
        // the length as it was.
        EXPECT_EQ(p.getMessageLen(), c.answer ? c.filled + (c.filled == 4092 ? 4 : c.filled == 4094 ? 2 : 1) : c.filled)
            << c.name;
    }
}

TEST(DefaultDataPacket, FieldsReadBackAndStopAtTheLengthWritten)
{
    DefaultDataPacket p;
    p.addInt(-5);
    p.addFloat(1.5f);
    p.addByteLenString("name", 4);
    wchar_t const wide[] = L"w\u00e9";
    p.addByteLenWideString(wide, 2);
    // A null text with a length still takes its place in the message and reads back below with
    // length 2.
    p.addByteLenString(nullptr, 2);
    // The int fills bytes 0 to 3. 1.5f is 0x3FC00000 with its lowest byte first, so byte 4 is 0x00
    // and byte 7 is 0x3F.
    EXPECT_EQ(p.getMessageBody()[4], 0x00);
    EXPECT_EQ(p.getMessageBody()[7], 0x3F);
    int i = 0;
    float f = 0;
    char* text = nullptr;
    unsigned char n = 0;
    wchar_t* w = nullptr;
    EXPECT_EQ(p.getInt(i), 1);
    EXPECT_EQ(p.getFloat(f), 1);
    ASSERT_EQ(p.getByteLenString(text, n), 1);
    std::unique_ptr<char[]> ownedText(text);
    ASSERT_EQ(p.getByteLenWideString(w, n), 1);
    std::unique_ptr<wchar_t[]> ownedWide(w);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(f, 1.5f);
    EXPECT_STREQ(text, "name");
    EXPECT_EQ(std::wstring(w), std::wstring(wide));
    char* skipped = nullptr;
    ASSERT_EQ(p.getByteLenString(skipped, n), 1);
    std::unique_ptr<char[]> ownedSkipped(skipped);
    EXPECT_EQ(n, 2);
    unsigned char b = 9;
    // Everything written has been read, so the next read fails and sets its value to 0, although
    // the buffer itself is far larger.
    EXPECT_EQ(p.getByte(b), 0);
    EXPECT_EQ(b, 0);

    // A string claiming more than was written gives nothing.
    unsigned char lying[] = {200, 'a', 'b'};
    DefaultDataPacket l;
    l.setMessageBody(lying, 3);
    char* none = nullptr;
    EXPECT_EQ(l.getByteLenString(none, n), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(l.position(), 0);
    // One byte more than the buffer holds is refused.
    EXPECT_EQ(l.setMessageBody(lying, 4097), 0);
}

TEST(DefaultDataPacket, EachFieldHasItsByteOrder)
{
    struct Case {
        char const* name;
        int (*write)(DefaultDataPacket&);
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {"int big-endian", [](DefaultDataPacket& p) { return p.addInt(-2); }, {0xff, 0xff, 0xff, 0xfe}},
        {"short big-endian", [](DefaultDataPacket& p) { return p.addShort(0x0102); }, {1, 2}},
        {"float least significant first", [](DefaultDataPacket& p) { return p.addFloat(-2.0f); },
         {0x00, 0x00, 0x00, 0xc0}},
        {"byte-length string", [](DefaultDataPacket& p) { return p.addByteLenString("hi", 2); }, {2, 'h', 'i'}},
        {"wide string, four bytes a character", [](DefaultDataPacket& p) {
             // Each character goes out as four bytes, lowest first: 0x1F600 becomes 00 f6 01 00.
             // The count in front is in characters, not bytes.
             wchar_t const text[] = {L'A', static_cast<wchar_t>(0x1F600)};
             return p.addByteLenWideString(text, 2);
         },
         {2, 'A', 0, 0, 0, 0x00, 0xf6, 0x01, 0x00}},
        {"nested packet", [](DefaultDataPacket& p) {
             DefaultDataPacket inner;
             inner.addByte(9);
             return p.addPacket(&inner);
         },
         {0, 1, 9}},
    };
    for (auto const& c : cases) {
        DefaultDataPacket p;
        EXPECT_EQ(c.write(p), 1) << c.name;
        EXPECT_EQ(std::vector<unsigned char>(p.getMessageBody(), p.getMessageBody() + p.getMessageLen()), c.bytes)
            << c.name;
    }
}

} // namespace
