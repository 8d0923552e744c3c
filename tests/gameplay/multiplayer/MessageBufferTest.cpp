// The message buffers: big-endian fields behind a two-byte length, growth by doubling up to
// 10240 bytes, reads bounded by the message length, and the lobby header.
#include "Multiplayer/Net/CDefaultMessage.h"
#include "Multiplayer/Net/CLobbyMessage.h"
#include "Multiplayer/Net/NetworkThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Message buffers are checked here by writing fields and comparing the packed bytes, by reading
// fields back, and by feeding in raw bytes with setMessageBody. packMessage has to come before the
// length or the bytes are used, because the length stays 0 until then; Packed does both in that
// order and copies the whole message out, length bytes included. The last test leaves the buffers
// and takes a NetworkThread subclass through start, cancel and a cancel made before the run.
std::vector<uint8_t> Packed(CDefaultMessage& m)
{
    m.packMessage();
    unsigned char const* p = m.getMessageBody();
    return std::vector<uint8_t>(p, p + m.getMessageLen());
}

struct EncodingCase {
    char const* name;
    std::function<void(CDefaultMessage&)> write;
    std::vector<uint8_t> bytes;
};

TEST(MessageBuffer, FieldsAreWrittenBigEndianBehindTheBodyLength)
{
    char text[] = "ab";
    // The leading length counts only the body: "ab" packs as 0, 4 because its own two-byte length
    // and two characters follow. A null or negative blob still writes a zero length field, so its
    // body is 2 bytes.
    std::vector<EncodingCase> const cases = {
        {"byte", [](CDefaultMessage& m) { m.addByte(0xA5); }, {0, 1, 0xA5}},
        {"int", [](CDefaultMessage& m) { m.addInt(0x01020304); }, {0, 4, 1, 2, 3, 4}},
        {"negative int", [](CDefaultMessage& m) { m.addInt(-2); }, {0, 4, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"short", [](CDefaultMessage& m) { m.addShort(static_cast<short>(-3)); }, {0, 2, 0xFF, 0xFD}},
        {"unsigned short", [](CDefaultMessage& m) { m.addShort(static_cast<unsigned short>(0xBEEF)); },
         {0, 2, 0xBE, 0xEF}},
        {"float", [](CDefaultMessage& m) { m.addFloat(1.0f); }, {0, 4, 0x3F, 0x80, 0, 0}},
        {"string", [&](CDefaultMessage& m) { m.addString(text, 2); }, {0, 4, 0, 2, 'a', 'b'}},
        {"null blob", [](CDefaultMessage& m) { m.addBlob(nullptr, 5); }, {0, 2, 0, 0}},
        {"negative blob", [&](CDefaultMessage& m) { m.addBlob(text, -1); }, {0, 2, 0, 0}},
    };
    for (auto const& c : cases) {
        CDefaultMessage m;
        c.write(m);
        EXPECT_EQ(Packed(m), c.bytes) << c.name;
    }
}

TEST(MessageBuffer, FieldsReadBackInOrder)
{
    CDefaultMessage out;
    char blob[] = "payload";
    out.addByte(7);
    out.addInt(-123456);
    out.addFloat(2.5f);
    out.addShort(static_cast<short>(-9));
    out.addShort(static_cast<unsigned short>(60000));
    out.addBlob(blob, 7);
    out.packMessage();

    CDefaultMessage in(static_cast<CMessage&>(out));
    ASSERT_EQ(in.getMessageLen(), out.getMessageLen());
    unsigned char b = 0;
    int i = 0;
    float f = 0;
    short s = 0;
    unsigned short us = 0;
    char* data = nullptr;
    short n = 0;
    EXPECT_TRUE(in.getByte(b));
    EXPECT_TRUE(in.getInt(i));
    EXPECT_TRUE(in.getFloat(f));
    EXPECT_TRUE(in.getShort(s));
    EXPECT_TRUE(in.getShort(us));
    ASSERT_TRUE(in.getBlob(data, n));
    // getBlob hands over an array that the caller must release with delete[].
    std::unique_ptr<char[]> owned(data);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(s, -9);
    EXPECT_EQ(us, 60000);
    EXPECT_EQ(n, 7);
    EXPECT_STREQ(data, "payload");
    // All fields are used up, and the failed read also clears its output: b falls from 7 to 0.
    EXPECT_FALSE(in.getByte(b));
    EXPECT_EQ(b, 0);
}

TEST(MessageBuffer, GrowsByDoublingAndStopsAt10240Bytes)
{
    CDefaultMessage m;
    EXPECT_EQ(m.Capacity(), 1024);
    // With its two-byte length, each 198-character blob takes 200 bytes.
    std::vector<char> chunk(198, 'x');
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(m.addBlob(chunk.data(), static_cast<short>(chunk.size())));
    // Ten blobs behind the 2 header bytes end at 2002, past 1024, so one doubling to 2048 is
    // enough.
    EXPECT_EQ(m.Cursor(), 2 + 2000);
    EXPECT_EQ(m.Capacity(), 2048);

    // The cursor climbs from 2002 in steps of 200 and stops at 10202, since another blob would
    // need 10402. Doubling 8192 would give 16384, so the last growth is cut to 10240.
    while (m.Cursor() + 200 <= 10240)
        ASSERT_TRUE(m.addBlob(chunk.data(), static_cast<short>(chunk.size())));
    EXPECT_EQ(m.Capacity(), 10240);
    short const before = m.Cursor();
    EXPECT_FALSE(m.addBlob(chunk.data(), static_cast<short>(chunk.size())));
    EXPECT_EQ(m.Cursor(), before);
    // Single bytes fill the 38 that remain, which shows that the limit is exact; the loop ends
    // when addByte refuses.
    while (m.addByte(1)) {
    }
    EXPECT_EQ(m.Cursor(), 10240);
    EXPECT_FALSE(m.addInt(1));
}

TEST(MessageBuffer, ReadsPastTheMessageFailWithZero)
{
    unsigned char three[] = {0, 3, 1, 2, 3};
    CDefaultMessage m;
    ASSERT_TRUE(m.setMessageBody(three, sizeof three));
    // A nonzero start value proves that the failed read itself writes the 0.
    int i = 77;
    EXPECT_FALSE(m.getInt(i));
    EXPECT_EQ(i, 0);
    // The failed read took nothing: the three bytes are still there.
    unsigned char b = 0;
    EXPECT_TRUE(m.getByte(b));
    EXPECT_EQ(b, 1);

    // A blob claiming more than the message holds gives nothing and leaves the cursor.
    unsigned char liar[] = {0, 4, 0, 9, 'a', 'b'};
    CDefaultMessage l;
    ASSERT_TRUE(l.setMessageBody(liar, sizeof liar));
    // This pointer is only a non-null marker, never dereferenced, so the check below shows that
    // getBlob resets it.
    char* data = reinterpret_cast<char*>(1);
    short n = 5;
    EXPECT_FALSE(l.getBlob(data, n));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(n, 0);
    // Reading 9 here means the refused blob's length field was not consumed.
    short s = 0;
    EXPECT_TRUE(l.getShort(s));
    EXPECT_EQ(s, 9);
}

TEST(MessageBuffer, SetMessageBodyRefusesBytesThatDisagreeWithTheirHeader)
{
    unsigned char good[] = {0, 2, 9, 9};
    // The header claims 5 body bytes, which would make 7 in all, but only 4 are given.
    unsigned char bad[] = {0, 5, 9, 9};
    CDefaultMessage m;
    EXPECT_FALSE(m.setMessageBody(bad, sizeof bad));
    EXPECT_FALSE(m.setMessageBody(good, 0));
    EXPECT_FALSE(m.setMessageBody(good, -4));
    EXPECT_FALSE(m.setMessageBody(nullptr, 4));
    EXPECT_EQ(m.getMessageLen(), 0);
    EXPECT_TRUE(m.setMessageBody(good, sizeof good));
    EXPECT_EQ(m.getMessageLen(), 4);

    // A large message grows the buffer to hold it.
    std::vector<unsigned char> big(5000, 0);
    // 4998 is 0x1386, so the two length bytes are 0x13 and 0x86.
    big[0] = static_cast<unsigned char>((5000 - 2) >> 8);
    big[1] = static_cast<unsigned char>(5000 - 2);
    EXPECT_TRUE(m.setMessageBody(big.data(), 5000));
    EXPECT_EQ(m.getMessageLen(), 5000);
    EXPECT_GE(m.Capacity(), 5000);
}

TEST(MessageBuffer, UnpackedMessageHasNoLength)
{
    CDefaultMessage m;
    EXPECT_EQ(m.getMessageLen(), 0);
    m.addByte(1);
    EXPECT_EQ(m.getMessageLen(), 0);
    m.packMessage();
    EXPECT_EQ(m.getMessageLen(), 3);
}

TEST(MessageBuffer, LobbyMessageCarriesItsHeaderAndType)
{
    CLobbyMessage out;
    ASSERT_TRUE(out.InitMessage(9));
    // The body is 6 bytes: the base type 1, the sub type 2, and the 9 given to InitMessage as a
    // four-byte integer.
    EXPECT_EQ(Packed(out), (std::vector<uint8_t>{0, 6, 1, 2, 0, 0, 0, 9}));

    CLobbyMessage in(static_cast<CMessage&>(out));
    EXPECT_EQ(in.getBaseType(), 1);
    EXPECT_EQ(in.getSubType(), 2);
    EXPECT_EQ(in.GetMessageType(), 9);
    EXPECT_EQ(in.getOperType(), 0);
    EXPECT_EQ(in.getType(), 0);
}

// Run counts its entry and then spins until cancelled. The counter is atomic because the test
// polls it from another thread.
class CountingThread : public NetworkThread {
public:
    std::atomic<int> runs{0};

protected:
    void Run() override
    {
        ++runs;
        while (!IsCancelRequested())
            std::this_thread::yield();
    }
};

TEST(NetworkThreadHandle, RunsItsWorkUntilCancelled)
{
    CountingThread t;
    EXPECT_FALSE(t.IsActive());
    std::thread worker([&] { t.Start(); });
    // Waiting for the count ensures that IsActive is checked while Run is looping.
    while (t.runs.load() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(t.IsActive());
    // The cancel must precede the join, since Run has no other way out of its loop.
    t.TryToCancel();
    worker.join();
    EXPECT_EQ(t.runs.load(), 1);

    CountingThread u;
    // A cancel requested before the run must persist: Run is still entered once, then leaves at
    // its first check. Otherwise this direct call would spin forever.
    u.TryToCancel();
    EXPECT_EQ(NetworkThreadRun(&u), nullptr);
    EXPECT_EQ(u.runs.load(), 1);
    EXPECT_EQ(NetworkThreadRun(nullptr), nullptr);
}

} // namespace
