// The lobby packet: fields big-endian behind two length bytes, a buffer that doubles, and
// readers that never pass the message.
#include "online/lobby/DataPacketLobby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace online;

namespace {

// Covers the lobby packet as a writer and as a reader. Writers append behind two reserved length
// bytes, packMessage fills those in, and Bytes then shows the closed message. Received goes the
// other way: it gives a packet the bytes that come after a length and reads from position 0, so
// round trips pass on the written message without its first two bytes. Strings, blobs and nested
// packets read from a message belong to the caller, who has to delete them.
std::vector<uint8_t> Bytes(DataPacketLobby& p)
{
    return std::vector<uint8_t>(p.getMessageBody(), p.getMessageBody() + p.getMessageLen());
}

// A received message: the bytes after the length, read from position 0.
std::unique_ptr<DataPacketLobby> Received(std::vector<uint8_t> body)
{
    auto p = std::make_unique<DataPacketLobby>();
    p->setMessageBody(body.data(), static_cast<int>(body.size()));
    return p;
}

TEST(DataPacketLobby, FreshPacketClosedAtOnceIsTwoZeroBytes)
{
    DataPacketLobby p;
    p.packMessage();
    // The length does not count its own two bytes, so an empty message has length 0.
    EXPECT_EQ(Bytes(p), (std::vector<uint8_t>{0, 0}));
}

TEST(DataPacketLobby, EachFieldHasItsByteOrderBehindTheLength)
{
    struct Case {
        char const* name;
        // A lambda without captures converts to a plain function pointer, so each row can carry
        // its own write call. The rows show where the formats differ: 1.5f is 0x3FC00000 and goes
        // out from its lowest byte, while ints and shorts start with the highest; a query string
        // has no length of its own.
        int (*write)(DataPacketLobby&);
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"byte", [](DataPacketLobby& p) { return p.addByte(0xa7); }, {0, 1, 0xa7}},
        {"int big-endian", [](DataPacketLobby& p) { return p.addInt(0x01020304); }, {0, 4, 1, 2, 3, 4}},
        {"negative short big-endian", [](DataPacketLobby& p) { return p.addShort(-2); }, {0, 2, 0xff, 0xfe}},
        {"float least significant first", [](DataPacketLobby& p) { return p.addFloat(1.5f); },
         {0, 4, 0x00, 0x00, 0xc0, 0x3f}},
        {"short-length string", [](DataPacketLobby& p) { return p.addShortLenString("ab", 2); },
         {0, 4, 0, 2, 'a', 'b'}},
        {"query string", [](DataPacketLobby& p) { return p.addQueryString("q=1", 3); }, {0, 3, 'q', '=', '1'}},
        {"blob", [](DataPacketLobby& p) { return p.addBlob(const_cast<char*>("xyz"), 3); },
         {0, 5, 0, 3, 'x', 'y', 'z'}},
        {"message type", [](DataPacketLobby& p) { p.InitMessage(0x0a0b); return 1; }, {0, 6, 1, 2, 0, 0, 0x0a, 0x0b}},
    };
    for (auto const& c : cases) {
        DataPacketLobby p;
        EXPECT_EQ(c.write(p), 1) << c.name;
        p.packMessage();
        EXPECT_EQ(Bytes(p), c.bytes) << c.name;
    }

    // A packet nested in another: its closed message behind a 2-byte length.
    DataPacketLobby inner;
    inner.addShort(0x0506);
    inner.packMessage();
    DataPacketLobby outer;
    ASSERT_EQ(outer.addPacket(&inner), 1);
    outer.packMessage();
    // The inner message is 0, 2, 5, 6 once closed. These four bytes follow their own length of 4,
    // which makes the outer length 2 + 4 = 6.
    EXPECT_EQ(Bytes(outer), (std::vector<uint8_t>{0, 6, 0, 4, 0, 2, 5, 6}));
}

TEST(DataPacketLobby, FieldsGoInUpToTheLastByteTheFrameCanCarry)
{
    // Grown to its largest buffer, the packet takes a field that ends exactly at its end and
    // refuses the next without writing any of it.
    DataPacketLobby p;
    std::vector<char> chunk(32000, 'k');
    ASSERT_EQ(p.addBlob(chunk.data(), 32000), 1);
    ASSERT_EQ(p.addBlob(chunk.data(), 32000), 1);
    // Two blobs of 32000 have moved the position from 2 to 64006. The blob's own two length bytes
    // are taken off, so that its last byte lands on the end of the buffer. A blob's length is a
    // short, at most 32767, hence several blobs and not one.
    std::vector<char> rest(static_cast<size_t>(DataPacketLobby::kMaxCapacity - p.position() - 2), 'r');
    ASSERT_EQ(p.addBlob(rest.data(), static_cast<short>(rest.size())), 1);
    EXPECT_EQ(p.position(), DataPacketLobby::kMaxCapacity);
    EXPECT_EQ(p.capacity(), DataPacketLobby::kMaxCapacity);
    EXPECT_EQ(p.addByte(1), 0);
    EXPECT_EQ(p.addFloat(1.0f), 0);
    // The refused writes have not moved the position.
    EXPECT_EQ(p.position(), DataPacketLobby::kMaxCapacity);
}

TEST(DataPacketLobby, GrowsTo8192WithoutLosingEarlierFields)
{
    DataPacketLobby p;
    p.addInt(0x11223344);
    // With its length each blob takes 1000 bytes, so five of them, the int and the packet's own
    // length come to 5006, and the capacity ends at 8192.
    std::vector<char> chunk(998, 'z');
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(p.addBlob(chunk.data(), static_cast<short>(chunk.size())), 1);
    EXPECT_EQ(p.capacity(), 8192);
    p.packMessage();
    EXPECT_EQ(p.getMessageLen(), 2 + 4 + 5000);
    auto in = Received(std::vector<uint8_t>(p.getMessageBody() + 2, p.getMessageBody() + p.getMessageLen()));
    int v = 0;
    EXPECT_EQ(in->getInt(v), 1);
    EXPECT_EQ(v, 0x11223344);
    char* blob = nullptr;
    short n = 0;
    ASSERT_EQ(in->getBlob(blob, n), 1);
    std::unique_ptr<char[]> owned(blob);
    EXPECT_EQ(n, 998);
}

TEST(DataPacketLobby, ShortReadsFailAndLeaveThePosition)
{
    auto in = Received({1, 2, 3});
    int v = 9;
    // Three bytes are one too few for an int. The value is set to 0 and the position stays at 0,
    // so the short below still finds 1, 2.
    EXPECT_EQ(in->getInt(v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(in->position(), 0);
    float f = 1;
    EXPECT_EQ(in->getFloat(f), 0);
    EXPECT_EQ(f, 0);
    short s = 0;
    EXPECT_EQ(in->getShort(s), 1);
    EXPECT_EQ(s, 0x0102);
}

TEST(DataPacketLobby, StringsAndBlobsOfLengthZero)
{
    // A zero-length string: answer 0, no text, the length bytes consumed.
    auto in = Received({0, 0, 0, 0, 7});
    // Starts as a pointer that is not null, so that the null seen below must come from the call.
    char* text = reinterpret_cast<char*>(1);
    short n = 5;
    EXPECT_EQ(in->getShortLenString(text, n), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(in->position(), 2);
    // A zero-length blob: answer 1 with an empty text.
    char* blob = nullptr;
    EXPECT_EQ(in->getBlob(blob, n), 1);
    ASSERT_NE(blob, nullptr);
    EXPECT_STREQ(blob, "");
    // Even the text of an empty blob is an array of its own that has to be deleted.
    delete[] blob;
    unsigned char b = 0;
    EXPECT_EQ(in->getByte(b), 1);
    EXPECT_EQ(b, 7);

    DataPacketLobby out;
    EXPECT_EQ(out.addShortLenString("abc", 0), 0);
    EXPECT_EQ(out.addShortLenString(nullptr, 3), 0);
    EXPECT_EQ(out.position(), 2);
    // Unlike a string, a blob without usable data is still written, as a length of 0. The two
    // calls leave the four zero bytes expected below; the refused strings above left none.
    EXPECT_EQ(out.addBlob(nullptr, 4), 1);
    EXPECT_EQ(out.addBlob(const_cast<char*>("x"), -1), 1);
    out.packMessage();
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{0, 4, 0, 0, 0, 0}));
}

TEST(DataPacketLobby, TextsClaimingMoreThanTheMessageGiveNothing)
{
    struct Case {
        char const* name;
        // The first row claims 9 characters and has 2; 0x80, 0 is -32768 as a short; the last row
        // is too short to hold a length at all.
        std::vector<uint8_t> body;
    } const cases[] = {
        {"string past the end", {0, 9, 'a', 'b'}},
        {"negative string", {0x80, 0, 'a'}},
        {"one length byte", {0}},
    };
    for (auto const& c : cases) {
        auto in = Received(c.body);
        char* text = nullptr;
        short n = 0;
        EXPECT_EQ(in->getShortLenString(text, n), 0) << c.name;
        EXPECT_EQ(text, nullptr) << c.name;
        auto blobIn = Received(c.body);
        EXPECT_EQ(blobIn->getBlob(text, n), 0) << c.name;
        EXPECT_EQ(text, nullptr) << c.name;
        EXPECT_EQ(n, 0) << c.name;
    }
    // The bytes past a received message are never read as part of it, whatever the buffer holds.
    auto reused = Received({0, 3, 'a', 'b', 'c'});
    // The length still says 3, but now only one character belongs to the message. The 'b' and 'c'
    // of the first message must not be used to fill it up.
    reused->setMessageBody(std::vector<uint8_t>{0, 3, 'a'}.data(), 3);
    char* text = nullptr;
    short n = 0;
    EXPECT_EQ(reused->getBlob(text, n), 0);
}

TEST(DataPacketLobby, MessageTypeAndNestedPackets)
{
    DataPacketLobby inner;
    inner.InitMessage(9);
    inner.packMessage();
    DataPacketLobby outer;
    ASSERT_EQ(outer.addPacket(&inner), 1);
    outer.packMessage();
    auto in = Received(std::vector<uint8_t>(outer.getMessageBody() + 2, outer.getMessageBody() + outer.getMessageLen()));
    DataPacket* got = nullptr;
    ASSERT_EQ(in->getPacket(got), 1);
    std::unique_ptr<DataPacket> owned(got);
    unsigned char b = 0;
    // Skips the inner message's two length bytes and the 1 and 2 of its header; GetMessageType
    // expects to stand right behind them.
    got->getByte(b);
    got->getByte(b);
    got->getByte(b);
    got->getByte(b);
    EXPECT_EQ(got->GetMessageType(), 9);

    char wire[16];
    int len = sizeof wire;
    ASSERT_EQ(inner.Packet2String(wire, len), 1);
    // Two bytes for the length and the eight of the closed message: 0, 6, 1, 2, 0, 0, 0, 9.
    EXPECT_EQ(len, 10);
    DataPacketLobby back;
    EXPECT_EQ(back.String2Packet(wire, len), 10);
    // Five bytes cannot hold the eight-byte message that the first two announce.
    EXPECT_EQ(back.String2Packet(wire, 5), -1);
}

// The string form goes into the caller's buffer of the size it gives: one byte short and
// nothing is written, not even the length; an exact fit takes it all.
TEST(DataPacketLobby, StringFormKeepsToTheCallersBuffer)
{
    DataPacketLobby p;
    p.InitMessage(9);
    p.addInt(0x01020304);
    p.packMessage();
    int const n = p.getMessageLen();
    ASSERT_GT(n, 0);

    // The string form needs n + 2 bytes, so n + 1 is the largest size that must still fail.
    for (int size : {0, 1, 2, n, n + 1}) {
        SCOPED_TRACE(size);
        // Room for exactly size bytes (AddressSanitizer sees any byte past it), plus guards.
        std::vector<char> buf(static_cast<size_t>(size) + 4, '#');
        auto exact = std::make_unique<char[]>(static_cast<size_t>(size));
        int len = size;
        EXPECT_EQ(p.Packet2String(exact.get(), len), 0);
        EXPECT_EQ(len, size);
        len = size;
        EXPECT_EQ(p.Packet2String(buf.data(), len), 0);
        EXPECT_EQ(std::count(buf.begin(), buf.end(), '#'), static_cast<long>(buf.size()));
    }

    std::vector<char> fit(static_cast<size_t>(n) + 2);
    int len = n + 2;
    ASSERT_EQ(p.Packet2String(fit.data(), len), 1);
    EXPECT_EQ(len, n + 2);
    // The two bytes in front hold n, high byte first; n includes the message's own length bytes.
    EXPECT_EQ(static_cast<unsigned char>(fit[0]), (n >> 8) & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(fit[1]), n & 0xFF);
    EXPECT_EQ(std::memcmp(fit.data() + 2, p.getMessageBody(), static_cast<size_t>(n)), 0);
    DataPacketLobby back;
    EXPECT_EQ(back.String2Packet(fit.data(), len), n + 2);
    EXPECT_EQ(back.getMessageLen(), n);
}

} // namespace
