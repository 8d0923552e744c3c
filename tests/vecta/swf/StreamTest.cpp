/*
 * Checks the reader for tag headers, bit fields, numbers and strings, over byte arrays held in
 * memory. Each test gives its bytes to the fixture, which wraps them in a file and the file in a
 * stream, then reads values back in order and compares positions as well as results. Some bytes
 * are written by hand to pin down the format, others come from the writer helpers to prove that
 * both sides agree. The last tests feed short or damaged data, where reads must give zeros or
 * empty strings and positions must stay within range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "support/VectaHost.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/core/String.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;
using swfwriter::Bytes;

namespace {

class StreamTest : public vectatest::VectaTest {
protected:
    // The stream uses the file and the file uses the bytes, so they go in that order, and before
    // the base class tears down what it set up.
    void TearDown() override
    {
        mStream.reset();
        mFile.reset();
        VectaTest::TearDown();
    }
    // Replaces the data under test. The returned reference, like any from an earlier call, is good
    // only until the next call, which destroys the stream.
    Stream& over(Bytes bytes)
    {
        mStream.reset();
        mBytes = std::move(bytes);
        mFile.reset(new File(File::memory_buffer, static_cast<int>(mBytes.size()), mBytes.data()));
        mStream.reset(new Stream(mFile.get(), false));
        return *mStream;
    }
    // The file is given a pointer into these bytes, so they stay in the fixture unchanged while a
    // stream reads them. Declared in order of dependence, the members are also destroyed stream
    // first.
    Bytes mBytes;
    std::unique_ptr<File> mFile;
    std::unique_ptr<Stream> mStream;
};

TEST_F(StreamTest, TagHeadersInShortAndLongForm)
{
    // A header is a little-endian 16-bit word, code times 64 plus length. 0x00BF is code 2 with
    // length 63, which means a 32-bit length follows: 5 bytes from position 8, ending at 13.
    // 0x0043 is code 1 with length 3, ending at 18.
    Stream& s = over({0x00, 0x00, 0xBF, 0x00, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0x43, 0x00, 9, 9, 9});
    EXPECT_EQ(s.openTag(), 0);
    EXPECT_EQ(s.getTagEndPosition(), 2);
    s.closeTag();
    EXPECT_EQ(s.openTag(), 2);
    EXPECT_EQ(s.getTagEndPosition(), 13);
    s.readU8(); // the reader takes one byte of five
    s.closeTag();
    EXPECT_EQ(s.getPosition(), 13);
    EXPECT_EQ(s.openTag(), 1);
    EXPECT_EQ(s.getTagEndPosition(), 18);
    // Three bytes of 9 are left and the fourth is missing, so it reads as zero in the top byte.
    // closeTag then still puts the position at the tag's end.
    EXPECT_EQ(s.readU32(), 0x00090909u); // reading past the tag is not stopped here
    s.closeTag();
    EXPECT_EQ(s.getPosition(), 18);
}

TEST_F(StreamTest, WriterTagsNestAndCloseAtTheirEnds)
{
    Bytes inner = swfwriter::concat({swfwriter::tag(43, {'a', 0}), swfwriter::showFrame(), swfwriter::endTag()});
    Bytes all = swfwriter::concat({swfwriter::defineSprite(7, 1, inner), swfwriter::tag(77, Bytes(3, 'x'), true)});
    Stream& s = over(all);
    EXPECT_EQ(s.openTag(), 39);
    EXPECT_EQ(s.readU16(), 7);
    EXPECT_EQ(s.readU16(), 1);
    EXPECT_EQ(s.openTag(), 43);
    EXPECT_EQ(s.getOpenTagCount(), 2);
    s.closeTag();
    EXPECT_EQ(s.openTag(), 1);
    s.closeTag();
    EXPECT_EQ(s.openTag(), 0);
    s.closeTag();
    // The first close ended the inner end tag; this one ends the sprite, so the next openTag reads
    // at the movie's level.
    s.closeTag();
    EXPECT_EQ(s.openTag(), 77);
    // A 3-byte body would fit the short form; the forced long header must lead to the same end.
    EXPECT_EQ(s.getTagEndPosition(), static_cast<int>(all.size()));
    s.closeTag();
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(StreamTest, BitFieldEdgeCases)
{
    // 0xA5 starts with a 1 bit, which readBool takes; readU8 then moves to the next whole byte.
    // 0x84 is 10000 100: five bits give -16, and the other three begin the 11-bit field.
    Stream& s = over({0xA5, 0xFF, 0x84, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(s.readUInt(0), 0u);
    EXPECT_TRUE(s.readBool());
    EXPECT_EQ(s.readU8(), 0xFF); // the other seven bits are dropped
    EXPECT_EQ(s.readSInt(5), -16); // 10000
    EXPECT_EQ(s.readSInt(0), 0);
    EXPECT_EQ(s.readUInt(11), 0x400u); // 100 0000 0000 across the byte boundary
    EXPECT_EQ(s.readUInt(32), 0xFFFFFFFFu);
    Stream& t = over({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(t.readSInt(32), -1);
}

TEST_F(StreamTest, WrittenBitFieldsReadBack)
{
    // The fixed seed makes the same 2000 fields on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    struct Field {
        bool isSigned;
        int bits;
        std::uint32_t value;
    };
    std::vector<Field> fields;
    swfwriter::BitWriter w;
    for (int i = 0; i < 2000; ++i) {
        Field f;
        f.isSigned = rng() & 1;
        f.bits = static_cast<int>(rng() % 33);
        // Width 32 is handled apart because shifting a 32-bit value by 32 is undefined.
        std::uint32_t mask = f.bits == 32 ? 0xFFFFFFFFu : ((1u << f.bits) - 1);
        f.value = rng() & mask;
        // Extends the sign so the value equals what readSInt returns: the 3-bit field 101 becomes
        // 0xFFFFFFFD, which is -3. Width 0 is left out since it has no sign bit.
        if (f.isSigned && f.bits > 0 && f.bits < 32 && (f.value & (1u << (f.bits - 1))))
            f.value |= ~mask;
        w.writeUB(f.value, f.bits);
        fields.push_back(f);
    }
    Stream& s = over(w.data());
    for (Field const& f : fields) {
        if (f.isSigned)
            ASSERT_EQ(static_cast<std::uint32_t>(s.readSInt(f.bits)), f.bits ? f.value : 0u);
        else
            ASSERT_EQ(s.readUInt(f.bits), f.value);
    }
    // Reading exactly what was written does not count as running past the end.
    EXPECT_FALSE(s.hasEnded());
}

TEST_F(StreamTest, NumberFormats)
{
    // Seven bits per byte, lowest first, with the top bit set when more follow: 0x80 0x01 is 0 +
    // (1 << 7) = 128. The fifth byte is the last even if its top bit is set, and its bits beyond
    // 32 are lost.
    struct Case {
        Bytes bytes;
        std::uint32_t vu32;
        int consumed;
    } const vu32Cases[] = {
        {{0x05}, 5, 1},
        {{0x80, 0x01}, 128, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu, 5},
        {{0x81, 0x80, 0x01}, 1 + (1u << 14), 3},
    };
    for (auto const& c : vu32Cases) {
        Stream& s = over(c.bytes);
        EXPECT_EQ(s.readVU32(), c.vu32);
        EXPECT_EQ(s.getPosition(), c.consumed);
    }
    // The exponent is biased by 16, not by 15 as in IEEE half floats. 0x3E00 has exponent 15 and
    // half the mantissa range, so it is 1.5 x 2^-1 = 0.75.
    struct Half {
        std::uint16_t bits;
        float value;
    } const halves[] = {{0x3C00, 0.5f}, {0xBC00, -0.5f}, {0x4000, 1.0f}, {0x0000, 0.0f}, {0x3E00, 0.75f}};
    for (auto const& h : halves) {
        Stream& s = over({static_cast<std::uint8_t>(h.bits), static_cast<std::uint8_t>(h.bits >> 8)});
        EXPECT_EQ(s.readFloat16(), h.value) << h.bits;
    }
    swfwriter::BitWriter w;
    w.fixed(0x00018000);
    w.f32(-2.25f);
    w.f64(1.0 / 3.0);
    w.s16(-2);
    w.u8(0x80);
    w.vu32(300);
    Stream& s = over(w.data());
    // 0x00018000 is 16.16 fixed point: 0x18000 / 65536 = 1.5.
    EXPECT_EQ(s.readFixed(), 1.5f);
    EXPECT_EQ(s.readFloat(), -2.25f);
    EXPECT_EQ(s.readDouble(), 1.0 / 3.0);
    EXPECT_EQ(s.readS16(), -2);
    EXPECT_EQ(s.readS8(), -128);
    EXPECT_EQ(s.readVU32(), 300u);
}

TEST_F(StreamTest, StringForms)
{
    std::string longText(700, 'L');
    swfwriter::BitWriter w;
    w.string("frame_label");
    // Length 3 with a zero in the middle: the string ends at the zero, but all three bytes are
    // consumed.
    w.bytes(Bytes{3, 0x61, 0x00, 0x62});
    w.string(longText);
    w.lengthString("");
    w.bytes(Bytes{'x', 'y', 'z'});
    Stream& s = over(w.data());
    String out;
    s.readString(&out);
    EXPECT_EQ(out, "frame_label");
    s.readStringWithLength(&out);
    EXPECT_EQ(out, "a");
    EXPECT_EQ(s.getPosition(), 12 + 4);
    s.readString(&out);
    EXPECT_EQ(out.length(), 700);
    EXPECT_EQ(out.getHash(), String(longText.c_str()).getHash());
    s.readStringWithLength(&out);
    EXPECT_EQ(out, "");
    // A negative length gives an empty string and consumes nothing, or "xyz" would not be read
    // next.
    s.readStringWithLength(-4, &out);
    EXPECT_EQ(out, "");
    s.readStringWithLength(3, &out);
    EXPECT_EQ(out, "xyz");
}

TEST_F(StreamTest, ReadingPastTheDataGivesZerosAndOneLoggedError)
{
    Stream& s = over({0x12, 0x34});
    EXPECT_EQ(s.readU32(), 0x3412u);
    EXPECT_TRUE(s.hasEnded());
    EXPECT_EQ(s.readU16(), 0u);
    // Filled beforehand to show that a failed read clears the string instead of leaving old text.
    String out("before");
    s.readString(&out);
    EXPECT_EQ(out, "");
    s.readStringWithLength(0x7FFFFFFF, &out); // a length from damaged data
    EXPECT_EQ(out, "");
    // Four reads ran past the end, yet the error is logged once.
    EXPECT_EQ(host.errorCount(), 1);
}

TEST_F(StreamTest, HugeTagLengthDoesNotWrapThePosition)
{
    // As a signed int this length is -16, so adding it to position 6 would put the tag's end
    // before its start. The end is held at the largest int, and closing stops at the end of the
    // data.
    Bytes bytes = swfwriter::tagHeader(2, 0xFFFFFFF0u, true);
    Stream& s = over(bytes);
    EXPECT_EQ(s.openTag(), 2);
    EXPECT_EQ(s.getTagEndPosition(), 0x7FFFFFFF);
    s.closeTag();
    EXPECT_EQ(s.getPosition(), static_cast<int>(bytes.size()));
}

} // namespace
