/*
 * Drives a bounds-checked reader over small byte arrays, then writes fields with the writer and
 * reads them back. A read takes bytes at the current position and moves it forward; one that does
 * not fit returns zero and leaves the reader failed from then on. Because zero is also a legal
 * value, the checks pair the value with ok(), failed() or pos(). Once a reader has failed, a
 * further case needs a new reader.
 */
#include "vnf/base/ByteReader.h"
#include "vnf/base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using vnf::ByteReader;
using vnf::ByteWriter;

namespace {

// Bytes 0 to 7 hold their index plus one, so a wrong offset or byte order shows in the value. The
// last two have the top bit set, for the signed 16-bit reads.
std::vector<std::uint8_t> const kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x80, 0xff};

TEST(ByteReader, ReadsLittleEndianFieldsInOrder)
{
    ByteReader r(kBytes.data(), kBytes.size());
    EXPECT_EQ(r.u8(), 0x01u);
    EXPECT_EQ(r.u16(), 0x0302u);
    EXPECT_EQ(r.u32(), 0x07060504u);
    EXPECT_EQ(r.u8(), 0x08u);
    // Bytes 80 ff give 0xff80, which is -128 as int16. The cast is needed because the plain
    // literal is the int 65408.
    EXPECT_EQ(r.i16(), static_cast<std::int16_t>(0xff80));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ReadsBigEndianFields)
{
    ByteReader r(kBytes.data(), kBytes.size());
    EXPECT_EQ(r.u16be(), 0x0102u);
    EXPECT_EQ(r.u32be(), 0x03040506u);
    // Six bytes are consumed and four are left, so the eight-byte read must start again from 0.
    r.seek(0);
    EXPECT_EQ(r.u64be(), 0x0102030405060708ull);
    EXPECT_EQ(r.i16be(), static_cast<std::int16_t>(0x80ff));
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, SignedReadsExtendTheSign)
{
    // One byte for i8 plus eight for i64, nine in total, so the buffer ends exactly with the
    // second read.
    std::vector<std::uint8_t> b = {0xff, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    ByteReader r(b.data(), b.size());
    EXPECT_EQ(r.i8(), -1);
    EXPECT_EQ(r.i64(), -2);  // bytes 1..8: fe ff ff ff ff ff ff ff
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, ReadPastTheEndFailsReturnsZeroAndSticks)
{
    std::vector<std::uint8_t> b = {0xaa, 0xbb, 0xcc};
    ByteReader r(b.data(), b.size());
    EXPECT_EQ(r.u16(), 0xbbaau);
    EXPECT_EQ(r.u32(), 0u);  // one byte left: must not read it nor past it
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.pos(), 2u) << "a failed read does not advance";
    EXPECT_EQ(r.u8(), 0u) << "the failure is sticky even though a byte remains";
    // Skipping nothing and seeking to 0 are both in range; they are refused because of the earlier
    // failure, so seeking does not clear it.
    EXPECT_FALSE(r.skip(0));
    EXPECT_FALSE(r.seek(0));
}

TEST(ByteReader, EveryWidthFailsOnATruncatedBuffer)
{
    // Table of reads against a buffer one byte short of their width.
    struct Case {
        char const* name;
        std::size_t width;
        // Lambdas without captures convert to this plain function pointer. Widening the results to
        // 64 bits lets one comparison serve the whole table.
        std::uint64_t (*read)(ByteReader&);
    };
    Case const cases[] = {
        {"u16", 2, [](ByteReader& r) -> std::uint64_t { return r.u16(); }},
        {"u32", 4, [](ByteReader& r) -> std::uint64_t { return r.u32(); }},
        {"u64", 8, [](ByteReader& r) -> std::uint64_t { return r.u64(); }},
        {"u16be", 2, [](ByteReader& r) -> std::uint64_t { return r.u16be(); }},
        {"u32be", 4, [](ByteReader& r) -> std::uint64_t { return r.u32be(); }},
        {"u64be", 8, [](ByteReader& r) -> std::uint64_t { return r.u64be(); }},
        {"i32", 4, [](ByteReader& r) -> std::uint64_t { return static_cast<std::uint64_t>(r.i32()); }},
        {"f32", 4, [](ByteReader& r) -> std::uint64_t { return r.f32() == 0.0f ? 0 : 1; }},
    };
    for (auto const& c : cases) {
        // A heap block of exactly width-1 bytes: AddressSanitizer catches any overread.
        std::vector<std::uint8_t> b(c.width - 1, 0xff);
        // The 0xff fill means the expected zero cannot have been built from buffer bytes.
        ByteReader r(b.data(), b.size());
        EXPECT_EQ(c.read(r), 0u) << c.name;
        EXPECT_TRUE(r.failed()) << c.name;
    }
}

TEST(ByteReader, BytesSkipAndSeekStayInBounds)
{
    ByteReader r(kBytes.data(), kBytes.size());
    std::uint8_t out[3] = {9, 9, 9};
    EXPECT_TRUE(r.bytes(out, 3));
    EXPECT_EQ(out[2], 0x03);
    EXPECT_TRUE(r.skip(2));
    EXPECT_EQ(r.u8(), 0x06);
    EXPECT_TRUE(r.seek(kBytes.size())) << "seeking to the very end is allowed";
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.ok());

    // The failure sticks, so each refused request below starts with a fresh reader.
    ByteReader s(kBytes.data(), kBytes.size());
    EXPECT_FALSE(s.seek(kBytes.size() + 1));
    EXPECT_TRUE(s.failed());

    ByteReader t(kBytes.data(), kBytes.size());
    std::uint8_t keep[2] = {7, 7};
    // Asks for 11 bytes of 10 while the target holds two: the check has to come before the copy,
    // or the copy would overrun keep.
    EXPECT_FALSE(t.bytes(keep, kBytes.size() + 1));
    EXPECT_EQ(keep[0], 7) << "a failed copy leaves the target untouched";

    ByteReader u(kBytes.data(), kBytes.size());
    EXPECT_FALSE(u.skip(SIZE_MAX)) << "a huge count must not wrap the position";
    EXPECT_TRUE(u.bytes(SIZE_MAX).empty());

    ByteReader v(kBytes.data(), kBytes.size());
    // The low 32 bits of 2^40 are zero, so narrowing to a 32-bit size first would turn this into a
    // valid seek(0).
    EXPECT_FALSE(v.seek(std::uint64_t{1} << 40)) << "64-bit offsets are checked before narrowing";
}

TEST(ByteReader, SubReaderIsBoundedToItsSlice)
{
    ByteReader r(kBytes.data(), kBytes.size());
    r.skip(1);
    // The slice covers bytes 1 to 4, and taking it moves the parent past them, to 5.
    ByteReader sub = r.sub(4);
    EXPECT_EQ(r.pos(), 5u);
    EXPECT_EQ(sub.size(), 4u);
    EXPECT_EQ(sub.u32(), 0x05040302u);
    EXPECT_EQ(sub.u8(), 0u);
    EXPECT_TRUE(sub.failed());
    EXPECT_TRUE(r.ok()) << "the sub reader's failure does not spread to its parent";

    // Five bytes are left for a request of 100. Unlike a read failing inside a slice, a slice that
    // cannot be cut fails the parent too.
    ByteReader bad = r.sub(100);
    EXPECT_TRUE(bad.failed());
    EXPECT_TRUE(r.failed());
}

TEST(ByteReader, StringsAreBoundedAndCStringNeedsATerminator)
{
    // The explicit length keeps the embedded zero; without it the string would end after "abc".
    std::string data("abc\0de", 6);
    ByteReader r(data);
    EXPECT_EQ(r.cstr(), "abc");
    EXPECT_EQ(r.pos(), 4u);
    EXPECT_EQ(r.cstr(), "") << "no terminator left";
    EXPECT_TRUE(r.failed());

    ByteReader s(data);
    EXPECT_EQ(s.str(2), "ab");
    // Four bytes are left after "ab", so a length of 5 gives an empty string, not a shortened one.
    EXPECT_EQ(s.str(5), "");
    EXPECT_TRUE(s.failed());
}

TEST(ByteReader, EmptyAndNullBuffersFailCleanly)
{
    // A null pointer overrides the stated length: the size becomes 0 and the first read fails.
    ByteReader r(nullptr, 100);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.u8(), 0u);
    EXPECT_TRUE(r.failed());
    ByteReader d;
    EXPECT_TRUE(d.has(0));
    EXPECT_FALSE(d.has(1));

    // No bytes at all: a C string cannot be there, and the null buffer is never scanned.
    ByteReader n(nullptr, 0);
    EXPECT_EQ(n.cstr(), "");
    EXPECT_TRUE(n.failed());
}

TEST(ByteWriter, RoundTripsThroughTheReader)
{
    std::vector<std::uint8_t> buf;
    ByteWriter w(buf);
    w.u8(0x12).u16(0x3456).u32(0x789abcdeu).u64(0x0102030405060708ull)
        .i16(-2).i32(-3).f32(1.5f).f64(-0.25)
        .u16be(0xbeef).u32be(0xdeadbeefu).i32be(-7).f32be(-2.0f).cstr("hi").zeros(2);
    EXPECT_EQ(buf.size(), w.size());
    EXPECT_EQ(buf[1], 0x56) << "little-endian: low byte first";

    ByteReader r(buf.data(), buf.size());
    EXPECT_EQ(r.u8(), 0x12u);
    EXPECT_EQ(r.u16(), 0x3456u);
    EXPECT_EQ(r.u32(), 0x789abcdeu);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), -3);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.f64(), -0.25);
    EXPECT_EQ(r.u16be(), 0xbeefu);
    EXPECT_EQ(r.u32be(), 0xdeadbeefu);
    EXPECT_EQ(r.i32be(), -7);
    EXPECT_EQ(r.f32be(), -2.0f);
    EXPECT_EQ(r.cstr(), "hi");
    // The two bytes from zeros(2) are read as one 16-bit field, which brings the reader to the
    // end.
    EXPECT_EQ(r.u16(), 0u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteWriter, WritesIntoAStringAndPatchesOnlyInside)
{
    std::string s;
    ByteWriter w(s);
    // The tag fills offsets 0 to 3, the zero word reserves 4 to 7 for the patch, and the last
    // field takes 8 and 9.
    w.bytes("RIFF").u32(0).u16be(0x0102);
    EXPECT_TRUE(w.patchU32(4, 0x11223344u));
    EXPECT_FALSE(w.patchU32(7, 1)) << "a field running past the end is refused";
    // SIZE_MAX + 2 wraps to 1, which a plain offset-plus-width comparison would accept.
    EXPECT_FALSE(w.patchU16(SIZE_MAX, 1));
    EXPECT_EQ(s, std::string("RIFF\x44\x33\x22\x11\x01\x02", 10));
}

TEST(ByteWriter, FloatBitsSurviveIncludingNaN)
{
    std::vector<std::uint8_t> buf;
    ByteWriter(buf).f32(std::nanf("")).f32(-0.0f);
    ByteReader r(buf.data(), buf.size());
    EXPECT_TRUE(std::isnan(r.f32()));
    float z = r.f32();
    // Negative zero compares equal to zero, so the sign bit needs its own check.
    EXPECT_EQ(z, 0.0f);
    EXPECT_TRUE(std::signbit(z));
}

} // namespace
