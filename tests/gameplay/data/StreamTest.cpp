// Memory streams and typed reads: positioning, growth, fixed buffers that never overflow, byte
// order, and the string forms with lengths from the data.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"

#include "vnf/memory/CustomAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(BufferStream, SeekTargetsOnATenByteReadingBuffer)
{
    struct Case {
        int offset, origin, from, expected;
    };
    // Origin 0 counts from the start, 1 from the position, 2 from the end: -3 from the end of ten
    // bytes gives 7. A target before the start becomes 0, as with -20 from 5. A target past the
    // end, such as 20 or 10 + 1, leaves the position alone, and so does the unknown origin 9. The
    // end itself, 10, can be reached.
    Case const cases[] = {
        {-3, 2, 0, 7},  {20, 0, 4, 4}, {-5, 0, 4, 0}, {3, 1, 4, 7},   {10, 0, 0, 10},
        {1, 2, 2, 2},   {-20, 1, 5, 0}, {2, 9, 5, 5},
    };
    unsigned char bytes[10] = {};
    for (Case const& c : cases) {
        BufferStream s(1, 10, bytes);
        s.Seek(c.from, 0);
        s.Seek(c.offset, c.origin);
        EXPECT_EQ(s.Tell(), c.expected) << c.offset << " from " << c.origin;
    }
}

TEST(BufferStream, GrowableWritesGrowToTheExactEnd)
{
    // Mode 2 writes, and with no buffer given the stream allocates and grows its own; the reading
    // tests use mode 1.
    BufferStream s(2, 0, nullptr);
    EXPECT_EQ(s.Write("abc", 3), 3);
    EXPECT_EQ(s.Write("defgh", 5), 5);
    EXPECT_EQ(s.Size(), 8);
    EXPECT_EQ(s.GetCapacity(), 8);
    // GetPtr points at the current position, which is 8 after the two writes, so the data starts 8
    // bytes before it.
    EXPECT_EQ(std::memcmp(s.GetPtr() - 8, "abcdefgh", 8), 0);
    // A seek past the end of a growable writer makes room but does not extend the data.
    s.Seek(20, 0);
    EXPECT_EQ(s.GetCapacity(), 20);
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_EQ(s.Size(), 8);
}

TEST(BufferStream, FixedBufferIsNeverWrittenPastItsCapacity)
{
    unsigned char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The stream is told of 4 of the 8 bytes. The '#' marks in the other half would show a write
    // that went too far.
    BufferStream s(2, 4, buffer);
    // A write that does not fit is cut and returns the count stored, here 4 of 6; once the buffer
    // is full the count is 0.
    EXPECT_EQ(s.Write("abcdef", 6), 4);
    EXPECT_EQ(s.Size(), 4);
    EXPECT_EQ(s.Write("x", 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "abcd####");
}

TEST(BufferStream, ReadStopsAtTheEndOfTheData)
{
    unsigned char bytes[5] = {1, 2, 3, 4, 5};
    BufferStream s(1, 5, bytes);
    unsigned char out[8] = {};
    EXPECT_EQ(s.Read(out, 3), 3);
    // Two of the five bytes are left, so a request for eight returns 2. A caller has to use the
    // count returned, not the count asked for.
    EXPECT_EQ(s.Read(out, 8), 2);
    EXPECT_EQ(s.Read(out, 1), 0);
    EXPECT_TRUE(s.IsAtEnd());
}

TEST(BufferStream, ReadStringTakesAByteLengthAndRefusesOneRunningPastTheData)
{
    unsigned char good[] = {3, 'a', 'b', 'c', 9};
    BufferStream s(1, sizeof good, good);
    char* text = nullptr;
    // The result counts the length byte as well: 1 + 3 = 4, which is also the new position, with
    // the 9 still unread.
    EXPECT_EQ(s.ReadString(&text), 4);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    // The text is a separate allocation that belongs to the caller, to be released with
    // CustomFree.
    CustomFree(text);
    EXPECT_EQ(s.Tell(), 4);

    unsigned char bad[] = {9, 'a', 'b'};
    BufferStream t(1, sizeof bad, bad);
    // The length 9 exceeds the two bytes that follow. The pointer still holds the freed text from
    // above, so the null check proves that a refusal overwrites it.
    EXPECT_EQ(t.ReadString(&text), 0);
    EXPECT_EQ(text, nullptr);
}

TEST(BufferStream, WriteFromAStreamCountsOnlyWhatTheSourceGave)
{
    unsigned char bytes[3] = {7, 8, 9};
    BufferStream source(1, 3, bytes);
    BufferStream target(2, 0, nullptr);
    target.Write(source, 10);
    EXPECT_EQ(target.Size(), 3);
    EXPECT_EQ(target.Tell(), 3);
}

TEST(BufferStream, AHandedOverBufferIsFreedByTheStreamAndPeekKeepsThePosition)
{
    // The stream takes this buffer over and frees it, hence CustomAlloc for the memory and no
    // CustomFree in this test.
    auto* bytes = static_cast<unsigned char*>(CustomAlloc(4));
    std::memcpy(bytes, "wxyz", 4);
    BufferStream s(1, 4, bytes, true);
    EXPECT_TRUE(s.OwnsBuffer());
    s.Seek(1, 0);
    char two[2];
    EXPECT_EQ(s.Peek(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "xy");
    EXPECT_EQ(s.Tell(), 1);
    EXPECT_EQ(s.Read(), 'x');
    // GetBytes hands out a pointer to the data and moves past it: after 'x' the position is 2, the
    // two bytes are 'y' and 'z', and the next request finds nothing.
    unsigned char* at = s.GetBytes(2);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(*at, 'y');
    EXPECT_EQ(s.GetBytes(1), nullptr) << "nothing is left";
    s.Close();
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Size(), 0);
}

TEST(DataStream, ByteOrderOfIntegers)
{
    unsigned char bytes[] = {0x00, 0x00, 0x01, 0x02};
    BufferStream a(1, 4, bytes);
    DataStream big(a, DataStream::kBigEndian);
    // Big endian reads 0x00000102, which is 258; little endian reads the same bytes as 0x02010000,
    // which is 33619968.
    EXPECT_EQ(big.ReadInt(), 258);
    BufferStream b(1, 4, bytes);
    DataStream little(b, DataStream::kLittleEndian);
    EXPECT_EQ(little.ReadInt(), 33619968);
}

TEST(DataStream, WrittenValuesReadBack)
{
    for (auto endian : {DataStream::kLittleEndian, DataStream::kBigEndian}) {
        BufferStream buffer(2, 0, nullptr);
        DataStream out(buffer, endian);
        out.WriteBoolean(true);
        out.WriteByte(-5);
        out.WriteShort(-12345);
        // The top bit is set, so this value needs the unsigned read below; taken as a signed short
        // it would be -292.
        out.WriteShort(0xFEDC);
        out.WriteInt(-123456789);
        out.WriteFloat(1.5f);
        out.WriteUTF("hello");
        // Reading shares the position that writing left at the end, so the buffer is rewound
        // first. The reads must then follow the order of the writes.
        buffer.Seek(0, 0);
        DataStream in(buffer, endian);
        EXPECT_TRUE(in.ReadBoolean());
        EXPECT_EQ(in.ReadByte(), -5);
        EXPECT_EQ(in.ReadShort(), -12345);
        EXPECT_EQ(in.ReadUnsignedShort(), 0xFEDC);
        // Peek4 leaves the position where it is, so the ReadInt after it gets the same four bytes.
        EXPECT_EQ(in.Peek4(), -123456789);
        EXPECT_EQ(in.ReadInt(), -123456789);
        EXPECT_EQ(in.ReadFloat(), 1.5f);
        char text[16];
        in.ReadUTF(text, sizeof text);
        EXPECT_STREQ(text, "hello");
        EXPECT_TRUE(in.IsAtEnd());
        EXPECT_FALSE(in.Failed());
    }
}

TEST(DataStream, ZeroLengthAllocatedStringIsNullAndTakesFourBytes)
{
    unsigned char bytes[] = {0, 0, 0, 0, 2, 0, 0, 0, 'h', 'i'};
    BufferStream buffer(1, sizeof bytes, bytes);
    DataStream in(buffer, DataStream::kLittleEndian);
    // The four-byte length is consumed even when it is zero, which puts the position at the next
    // string. Null here is no failure, as the check of Failed at the end shows.
    EXPECT_EQ(in.ReadAndAllocateString(), nullptr);
    EXPECT_EQ(in.Tell(), 4);
    char* text = in.ReadAndAllocateString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hi");
    CustomFree(text);
    EXPECT_FALSE(in.Failed());
}

TEST(DataStream, LengthsFromTheDataNeverOverrunACallerBufferOrTheData)
{
    struct Case {
        char const* name;
        std::string bytes;
        bool utf;
        int bufferSize;
        char const* expected;
        bool failed;
    };
    // ReadUTF takes a two-byte length, ReadString a four-byte one. The buffer size includes the
    // terminator, so size 4 keeps "abc" out of six characters. Cutting to the buffer is no
    // failure; a negative length or one beyond the data is, though the characters that were there,
    // "ab", are still delivered.
    Case const cases[] = {
        {"fits", std::string("\x03\x00" "abc", 5), true, 8, "abc", false},
        {"cut to the buffer, rest skipped", std::string("\x06\x00" "abcdefZ", 9), true, 4, "abc", false},
        {"negative length", std::string("\xFF\xFF" "abc", 5), true, 8, "", true},
        {"longer than the data", std::string("\x09\x00" "ab", 4), true, 8, "ab", true},
        {"32-bit length cut", std::string("\x05\x00\x00\x00" "abcde", 9), false, 3, "ab", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the stream takes a pointer to writable bytes and the cases are const.
        std::string data = c.bytes;
        BufferStream buffer(1, static_cast<int>(data.size()), data.data());
        DataStream in(buffer, DataStream::kLittleEndian);
        char out[16];
        std::memset(out, '#', sizeof out);
        if (c.utf)
            in.ReadUTF(out, c.bufferSize);
        else
            in.ReadString(out, c.bufferSize);
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(out[c.bufferSize], '#') << "nothing written past the buffer";
        EXPECT_EQ(in.Failed(), c.failed);
    }
    // The rest of a cut text is skipped: the next value follows it.
    std::string data("\x04\x00" "abcd" "\x07", 7);
    BufferStream buffer(1, 7, data.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    char out[3];
    // Three bytes hold "ab" and the terminator; 'c' and 'd' are passed over, so the next byte read
    // is the 7.
    in.ReadUTF(out, sizeof out);
    EXPECT_EQ(in.ReadByte(), 7);
}

TEST(DataStream, ShortReadsGiveZeroAndMarkTheStreamFailed)
{
    unsigned char bytes[] = {0x34, 0x12};
    BufferStream buffer(1, 2, bytes);
    DataStream in(buffer, DataStream::kLittleEndian);
    // The two missing bytes count as zero: 0x34 + (0x12 << 8) = 0x1234. The value alone does not
    // reveal the short read; Failed does.
    EXPECT_EQ(in.ReadInt(), 0x1234);
    EXPECT_TRUE(in.Failed());
    char* text = in.ReadAndAllocateString();
    EXPECT_EQ(text, nullptr);
}

TEST(DataStream, StringIntoTextIsBoundedByTheData)
{
    struct Case {
        char const* name;
        std::string bytes;
        bool ok;
        char const* expected;
    };
    Case const cases[] = {
        {"text", std::string("\x02\0\0\0hi", 6), true, "hi"},
        {"empty", std::string("\0\0\0\0", 4), true, ""},
        {"negative length", std::string("\xFF\xFF\xFF\xFFhi", 6), false, ""},
        {"longer than the data", std::string("\x09\0\0\0hi", 6), false, ""},
        {"no length", std::string("\x02\0", 2), false, ""},
    };
    for (Case const& c : cases) {
        std::string bytes = c.bytes;
        BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(buffer, DataStream::kLittleEndian);
        // Starts with text in it, so the failing cases show that the string is emptied and does
        // not keep its old content.
        std::string out = "old";
        EXPECT_EQ(in.ReadString(out), c.ok) << c.name;
        EXPECT_EQ(in.Failed(), !c.ok) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(DataStream, IsAtEndFollowsTheWrappedStream)
{
    unsigned char bytes[] = {1, 2};
    BufferStream buffer(1, 2, bytes);
    DataStream in(buffer, DataStream::kLittleEndian);
    EXPECT_FALSE(in.IsAtEnd());
    // The skip moves the wrapped buffer itself, so both agree on the end. A peek there gives 0.
    in.Skip(2);
    EXPECT_TRUE(in.IsAtEnd());
    EXPECT_EQ(in.Peek1(), 0);
}

} // namespace
