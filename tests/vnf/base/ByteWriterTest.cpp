/*
 * Tests the writer on a caller's fixed buffer, and at the end on a growing vector and string. One
 * table of values drives two tests: a buffer of exactly the value's width, where the reader must
 * give the value back, and one a byte shorter, where nothing may be written. The remaining tests
 * cover the sticky overflow state, a full buffer, a null buffer and patching. Both table tests
 * size their buffers from the width column, so it must equal the bytes the write produces.
 */
#include "vnf/base/ByteReader.h"
#include "vnf/base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using vnf::ByteReader;
using vnf::ByteWriter;

namespace {

// One value of each kind: written in place, then read back by the reader with the same call.
struct InPlaceCase {
    char const* name;
    // Bytes the write produces, terminator included: cstr("ab") counts as 3. It must be at least
    // 1, because a test below subtracts one from it.
    std::size_t width;
    void (*write)(ByteWriter&);
    // Must consume the full width, since the test also expects nothing to remain afterwards.
    bool (*readBack)(ByteReader&);
};

// A row added here is picked up by both the exact-fit and the one-byte-short test.
InPlaceCase const kInPlaceCases[] = {
    {"u8", 1, [](ByteWriter& w) { w.u8(0xa5); }, [](ByteReader& r) { return r.u8() == 0xa5; }},
    {"i8", 1, [](ByteWriter& w) { w.i8(-3); }, [](ByteReader& r) { return r.i8() == -3; }},
    {"u16", 2, [](ByteWriter& w) { w.u16(0xbeef); }, [](ByteReader& r) { return r.u16() == 0xbeef; }},
    {"i16", 2, [](ByteWriter& w) { w.i16(-2); }, [](ByteReader& r) { return r.i16() == -2; }},
    {"u32", 4, [](ByteWriter& w) { w.u32(0x89abcdefu); }, [](ByteReader& r) { return r.u32() == 0x89abcdefu; }},
    {"i32", 4, [](ByteWriter& w) { w.i32(-70000); }, [](ByteReader& r) { return r.i32() == -70000; }},
    {"u64", 8, [](ByteWriter& w) { w.u64(0x0102030405060708ull); },
     [](ByteReader& r) { return r.u64() == 0x0102030405060708ull; }},
    {"i64", 8, [](ByteWriter& w) { w.i64(-5); }, [](ByteReader& r) { return r.i64() == -5; }},
    {"f32", 4, [](ByteWriter& w) { w.f32(1.5f); }, [](ByteReader& r) { return r.f32() == 1.5f; }},
    {"f64", 8, [](ByteWriter& w) { w.f64(-0.125); }, [](ByteReader& r) { return r.f64() == -0.125; }},
    {"u16be", 2, [](ByteWriter& w) { w.u16be(0x1234); }, [](ByteReader& r) { return r.u16be() == 0x1234; }},
    {"i16be", 2, [](ByteWriter& w) { w.i16be(-300); }, [](ByteReader& r) { return r.i16be() == -300; }},
    {"u32be", 4, [](ByteWriter& w) { w.u32be(0xdeadbeefu); }, [](ByteReader& r) { return r.u32be() == 0xdeadbeefu; }},
    {"i32be", 4, [](ByteWriter& w) { w.i32be(-7); }, [](ByteReader& r) { return r.i32be() == -7; }},
    {"u64be", 8, [](ByteWriter& w) { w.u64be(0x1122334455667788ull); },
     [](ByteReader& r) { return r.u64be() == 0x1122334455667788ull; }},
    {"i64be", 8, [](ByteWriter& w) { w.i64be(-9); }, [](ByteReader& r) { return r.i64be() == -9; }},
    {"f32be", 4, [](ByteWriter& w) { w.f32be(-2.0f); }, [](ByteReader& r) { return r.f32be() == -2.0f; }},
    {"f64be", 8, [](ByteWriter& w) { w.f64be(3.25); }, [](ByteReader& r) { return r.f64be() == 3.25; }},
    {"bytes", 3, [](ByteWriter& w) { w.bytes("xyz"); }, [](ByteReader& r) { return r.str(3) == "xyz"; }},
    {"cstr", 3, [](ByteWriter& w) { w.cstr("ab"); }, [](ByteReader& r) { return r.cstr() == "ab"; }},
    {"zeros", 5, [](ByteWriter& w) { w.zeros(5); },
     [](ByteReader& r) { return r.u32() == 0 && r.u8() == 0 && r.ok(); }},
};

TEST(ByteWriterInPlace, EveryKindRoundTripsThroughTheReaderInABufferOfItsWidth)
{
    for (auto const& c : kInPlaceCases) {
        // A heap block of exactly the width: AddressSanitizer catches a byte written past it.
        auto buf = std::make_unique<std::uint8_t[]>(c.width);
        ByteWriter w(buf.get(), c.width);
        c.write(w);
        EXPECT_TRUE(w.ok()) << c.name;
        EXPECT_EQ(w.size(), c.width) << c.name;
        // Bounded by what the writer reports as written, so a wrong size() would also make the
        // read back fail.
        ByteReader r(buf.get(), w.size());
        EXPECT_TRUE(c.readBack(r)) << c.name;
        EXPECT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(r.remaining(), 0u) << c.name;
    }
}

TEST(ByteWriterInPlace, AValueOneByteTooLongIsNotWrittenAtAll)
{
    for (auto const& c : kInPlaceCases) {
        // For the one-byte kinds this is 0: a valid pointer with no room at all.
        std::size_t const room = c.width - 1;
        // One guard byte past the room must keep its value.
        std::vector<std::uint8_t> buf(room + 1, 0x5c);
        ByteWriter w(buf.data(), room);
        c.write(w);
        EXPECT_TRUE(w.overflowed()) << c.name;
        EXPECT_FALSE(w.ok()) << c.name;
        EXPECT_EQ(w.size(), 0u) << c.name;
        // Comparing the whole buffer covers the room as well as the guard byte, so a partly
        // written value would be noticed too.
        EXPECT_EQ(buf, std::vector<std::uint8_t>(room + 1, 0x5c)) << c.name << ": no byte is written";
    }
}

TEST(ByteWriterInPlace, TheOverflowIsStickyAndLaterValuesAreDropped)
{
    std::uint8_t buf[7] = {9, 9, 9, 9, 9, 9, 9};
    // The capacity is one less than the array, which leaves buf[6] as a guard.
    ByteWriter w(buf, 6);
    // The first value fills bytes 0 to 3. The second needs four more where two are left, so it
    // sets the overflow and writes nothing.
    w.u32be(0x01020304u).u32(5);
    EXPECT_TRUE(w.overflowed()) << "two bytes left for four";
    // Both values would fit in the two free bytes, so a drop here can come from the sticky state
    // alone.
    w.u16(0x7777).u8(1);
    EXPECT_EQ(w.size(), 4u) << "a value that would fit is dropped once the writer overflowed";
    std::uint8_t const expected[7] = {1, 2, 3, 4, 9, 9, 9};
    EXPECT_EQ(std::memcmp(buf, expected, sizeof buf), 0);
}

TEST(ByteWriterInPlace, FillsItsBufferToTheLastByte)
{
    std::uint8_t buf[7] = {};
    ByteWriter w(buf, sizeof buf);
    w.u8(1).u16be(0x0203).u32(0x07060504u);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.size(), sizeof buf);
    // Zero bytes at the full position are accepted, even with a null source.
    w.bytes(nullptr, 0);
    EXPECT_TRUE(w.ok()) << "nothing more fits, and nothing is asked";
    w.u8(8);
    EXPECT_TRUE(w.overflowed());
    std::uint8_t const expected[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(buf, expected, sizeof buf), 0);
}

TEST(ByteWriterInPlace, ANullBufferHoldsNothing)
{
    // The stated capacity of 16 counts for nothing without a buffer, so the first byte already
    // overflows.
    ByteWriter w(nullptr, 16);
    w.u8(1);
    EXPECT_TRUE(w.overflowed());
    EXPECT_EQ(w.size(), 0u);
    EXPECT_FALSE(w.patchU16(0, 1));
}

TEST(ByteWriterInPlace, PatchesOnlyWhatWasWritten)
{
    std::uint8_t buf[8] = {};
    ByteWriter w(buf, sizeof buf);
    // Three bytes are written out of a capacity of eight; patches are checked against the three.
    w.u16(0).u8(0xaa);
    EXPECT_TRUE(w.patchU16(0, 0x0201));
    EXPECT_FALSE(w.patchU16(2, 1)) << "byte 3 is room, not written";
    // Needs bytes 0 to 3, one more than were written. The refusal must leave bytes 0 to 2 as they
    // are, which the checks below confirm.
    EXPECT_FALSE(w.patchU32(0, 1));
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 2);
    EXPECT_EQ(buf[2], 0xaa);
    EXPECT_EQ(buf[3], 0);
    EXPECT_TRUE(w.ok()) << "a refused patch is no overflow";
}

TEST(ByteWriterInPlace, GrowingTargetsNeverOverflow)
{
    std::vector<std::uint8_t> v;
    std::string s;
    ByteWriter wv(v);
    ByteWriter ws(s);
    wv.zeros(10000).cstr("end");
    ws.zeros(10000).u64be(1);
    EXPECT_TRUE(wv.ok());
    EXPECT_TRUE(ws.ok());
    // 10000 zeros plus "end" and its terminator make 10004; the string gets 10000 plus an
    // eight-byte field.
    EXPECT_EQ(v.size(), 10004u);
    EXPECT_EQ(s.size(), 10008u);
}

} // namespace
