// The description table and the display names, checked against a transcription kept as text rows so
// that a slip in either copy shows up as a mismatch.
#include "lumora/core/getStrings.h"
#include "lumora/video/image/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;

namespace {

// One format as text, parsed when the table test runs. The name is also what the names test
// expects from getStrings.
struct Row {
    const char* name;
    // Only the flags are hexadecimal: "40" means 0x40, while a later "16" is sixteen.
    const char* general; // flags(hex) type bytes bits channels blockWxH blockD minimum
    // Each column has one entry per channel. For A8L8 the indices 1 1 1 0 say that red, green and
    // blue all read byte 1, the luminance, and alpha reads byte 0.
    const char* layout;  // widths | shifts | masks(hex) | component indices ("-" = none); "" = all zero
};

// The order has to follow the enum, since the tests use the format value as the index.
// COMPRESSED_RGB8_ETC stands twice because two values share that name.
const Row Rows[] = {
    {"L8", "04 u8 1 8 1 1 1 1 0", "8 8 8 0|0 0 0 0|FF FF FF 0|0 0 0 -"},
    {"L16", "04 u16 2 16 1 1 1 1 0", "16 16 16 0|0 0 0 0|FFFF FFFF FFFF 0|0 0 0 -"},
    {"A8", "01 u8 1 8 1 1 1 1 0", "0 0 0 8|0 0 0 0|0 0 0 FF|- - - 0"},
    {"A8L8", "05 u8 2 16 2 1 1 1 0", "8 8 8 8|8 8 8 0|FF00 FF00 FF00 FF|1 1 1 0"},
    {"L8A8", "05 u8 2 16 2 1 1 1 0", "8 8 8 8|0 0 0 8|FF FF FF FF00|0 0 0 1"},
    {"R5G6B5", "40 u16 2 16 3 1 1 1 0", "5 6 5 0|11 5 0 0|F800 7E0 1F 0|- - - -"},
    {"A4R4G4B4", "41 u16 2 16 4 1 1 1 0", "4 4 4 4|8 4 0 12|F00 F0 F F000|- - - -"},
    {"R4G4B4A4", "41 u16 2 16 4 1 1 1 0", "4 4 4 4|12 8 4 0|F000 F00 F0 F|- - - -"},
    {"A1R5G5B5", "41 u16 2 16 4 1 1 1 0", "5 5 5 1|10 5 0 15|7C00 3E0 1F 8000|- - - -"},
    {"R5G5B5A1", "41 u16 2 16 4 1 1 1 0", "5 5 5 1|11 6 1 0|F800 7C0 3E 1|- - - -"},
    {"R8G8B8", "00 u8 3 24 3 1 1 1 0", "8 8 8 0|0 8 16 0|FF FF00 FF0000 0|0 1 2 -"},
    {"B8G8R8", "00 u8 3 24 3 1 1 1 0", "8 8 8 0|16 8 0 0|FF0000 FF00 FF 0|2 1 0 -"},
    {"A8R8G8B8", "01 u8 4 32 4 1 1 1 0", "8 8 8 8|8 16 24 0|FF00 FF0000 FF000000 FF|1 2 3 0"},
    {"B8G8R8A8", "01 u8 4 32 4 1 1 1 0", "8 8 8 8|16 8 0 24|FF0000 FF00 FF FF000000|2 1 0 3"},
    {"R8G8B8A8", "01 u8 4 32 4 1 1 1 0", "8 8 8 8|0 8 16 24|FF FF00 FF0000 FF000000|0 1 2 3"},
    {"A8B8G8R8", "01 u8 4 32 4 1 1 1 0", "8 8 8 8|24 16 8 0|FF000000 FF0000 FF00 FF|3 2 1 0"},
    {"A2B10G10R10", "41 u32 4 32 4 1 1 1 0", "10 10 10 2|0 10 20 30|3FF FFC00 3FF00000 C0000000|- - - -"},
    {"COMPRESSED_RGB_S3TC_DXT1", "08 u8 8 4 3 4 4 1 0", ""},
    {"COMPRESSED_RGBA_S3TC_DXT1", "09 u8 8 4 4 4 4 1 0", ""},
    {"COMPRESSED_RGBA_S3TC_DXT3", "09 u8 16 8 4 4 4 1 0", ""},
    {"COMPRESSED_RGBA_S3TC_DXT5", "09 u8 16 8 4 4 4 1 0", ""},
    {"COMPRESSED_RGB_PVRTC_2BPP", "08 u8 8 2 3 8 4 1 32", ""},
    {"COMPRESSED_RGBA_PVRTC_2BPP", "09 u8 8 2 4 8 4 1 32", ""},
    {"COMPRESSED_RGB_PVRTC_4BPP", "08 u8 8 4 3 4 4 1 32", ""},
    {"COMPRESSED_RGBA_PVRTC_4BPP", "09 u8 8 4 4 4 4 1 32", ""},
    {"COMPRESSED_RGB_PVRTCII_2BPP", "08 u8 8 2 3 8 4 1 32", ""},
    {"COMPRESSED_RGBA_PVRTCII_2BPP", "09 u8 8 2 4 8 4 1 32", ""},
    {"COMPRESSED_RGB_PVRTCII_4BPP", "08 u8 8 4 3 4 4 1 32", ""},
    {"COMPRESSED_RGBA_PVRTCII_4BPP", "09 u8 8 4 4 4 4 1 32", ""},
    {"COMPRESSED_RGB8_ETC", "08 u8 8 4 3 4 4 1 8", ""},
    {"COMPRESSED_RGB8_ETC", "08 u8 8 4 3 4 4 1 8", ""},
    {"COMPRESSED_RGB8_A4_ETC", "09 u8 16 8 4 4 4 1 16", ""},
    {"COMPRESSED_ATC_RGB", "08 u8 8 4 3 4 4 1 8", ""},
    {"COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA", "09 u8 16 8 4 4 4 1 16", ""},
    {"OMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA", "09 u8 16 8 4 4 4 1 16", ""},
    {"COMPRESSED_3DC_X", "08 u8 8 4 1 4 4 1 8", ""},
    {"COMPRESSED_3DC_XY", "08 u8 16 8 2 4 4 1 16", ""},
    {"RGB16F", "02 f16 6 48 3 1 1 1 0", "16 16 16 0|0 0 0 0|0 0 0 0|0 1 2 -"},
    {"RGBA16F", "03 f16 8 64 4 1 1 1 0", "16 16 16 16|0 0 0 0|0 0 0 0|0 1 2 3"},
    {"RGB32F", "02 f32 12 96 3 1 1 1 0", "32 32 32 0|0 0 0 0|0 0 0 0|0 1 2 -"},
    {"RGBA32F", "03 f32 16 128 4 1 1 1 0", "32 32 32 32|0 0 0 0|0 0 0 0|0 1 2 3"},
    // Bits per pixel settled at 32, matching the record's bytes per pixel and widths.
    {"EPF_LF", "06 f32 4 32 1 1 1 1 0", "32 32 32 0|0 0 0 0|FFFF FFFF FFFF 0|0 0 0 -"},
    {"DEPTH16", "10 u16 2 16 1 1 1 1 0", "16 0 0 0|0 0 0 0|FFFF 0 0 0|0 - - -"},
    {"DEPTH24", "50 u32 4 32 1 1 1 1 0", "24 0 0 0|8 0 0 0|FFFFFF00 0 0 0|0 - - -"},
    {"DEPTH32", "10 u32 4 32 1 1 1 1 0", "32 0 0 0|0 0 0 0|FFFFFFFF 0 0 0|0 - - -"},
    {"DEPTH24_STENCIL8", "70 u32 4 32 2 1 1 1 0", "24 8 0 0|8 0 0 0|FFFFFF00 FF 0 0|- - - -"},
    {"STENCIL1", "60 none 1 1 1 1 1 1 0", "1 0 0 0|0 0 0 0|1 0 0 0|- - - -"},
    {"STENCIL4", "60 none 1 4 1 1 1 1 0", "4 0 0 0|0 0 0 0|F 0 0 0|- - - -"},
    {"STENCIL8", "20 u8 1 8 1 1 1 1 0", "8 0 0 0|0 0 0 0|FF 0 0 0|0 - - -"},
};
// The loops below run to EPF_COUNT, so a missing row would make them read past the array and an
// extra row would go unchecked.
static_assert(sizeof(Rows) / sizeof(Rows[0]) == EPF_COUNT);

// The position in the list is the component type code, from u8 = 0 to f32 = 4. "none" gives 255;
// any other word returns 255 too but fails the test first, so a misspelt type cannot pass for
// none.
unsigned typeCode(const std::string& t)
{
    const char* names[] = {"u8", "u16", "u32", "f16", "f32"};
    for (unsigned i = 0; i < 5; ++i)
        if (t == names[i])
            return i;
    EXPECT_EQ(t, "none");
    return 255;
}

// Empty parts between separators are kept, but an empty string yields no parts and a trailing
// separator adds none. An empty layout would therefore fail the check for four columns, which is
// why the caller tests for it first.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        parts.push_back(cur);
    return parts;
}

} // namespace

TEST(PixelFormatTable, EveryRecordMatchesTheTranscription)
{
    for (uint32_t f = 0; f < EPF_COUNT; ++f) {
        SCOPED_TRACE(Rows[f].name);
        const pf::detail::SPixelFormatDesc& d = pf::detail::PFDTable[f];

        std::istringstream g(Rows[f].general);
        unsigned flags = 0, bytes = 0, bits = 0, channels = 0, bw = 0, bh = 0, bd = 0, minimum = 0;
        std::string type;
        // std::hex stays in force on the stream, so std::dec has to follow the flags, or "16"
        // would be read as 22.
        g >> std::hex >> flags >> std::dec >> type >> bytes >> bits >> channels >> bw >> bh >> bd >> minimum;
        // A short or malformed row stops the test here. Reaching the end of the text after the
        // last number does not count as a failure.
        ASSERT_FALSE(g.fail());
        EXPECT_EQ(d.Flags, flags);
        EXPECT_EQ(d.ComponentType, typeCode(type));
        EXPECT_EQ(d.BytesPerPixel, bytes);
        EXPECT_EQ(d.BitsPerPixel, bits);
        EXPECT_EQ(d.ChannelCount, channels);
        EXPECT_EQ(d.BlockWidth, bw);
        EXPECT_EQ(d.BlockHeight, bh);
        EXPECT_EQ(d.BlockDepth, bd);
        EXPECT_EQ(d.MinimumSize, minimum);

        // These starting values are the expectation for an empty layout: zero widths, shifts and
        // masks, and 255 for each absent component.
        unsigned widths[4] = {}, shifts[4] = {}, masks[4] = {}, indices[4] = {255, 255, 255, 255};
        if (*Rows[f].layout != '\0') {
            const auto cols = split(Rows[f].layout, '|');
            ASSERT_EQ(cols.size(), 4u);
            // Each column has its own stream, so the hexadecimal mode set for the masks cannot
            // leak into the widths and shifts, where "10" has to stay ten.
            std::istringstream w(cols[0]), s(cols[1]), m(cols[2]), ix(cols[3]);
            for (int c = 0; c < 4; ++c) {
                std::string idx;
                w >> widths[c];
                s >> shifts[c];
                m >> std::hex >> masks[c];
                ix >> idx;
                // A dash becomes 255, the table's mark for an absent component.
                indices[c] = idx == "-" ? 255u : static_cast<unsigned>(std::stoul(idx));
            }
            ASSERT_FALSE(w.fail() || s.fail() || m.fail() || ix.fail());
        }
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(d.ChannelWidths[c], widths[c]);
            EXPECT_EQ(d.ChannelShifts[c], shifts[c]);
            EXPECT_EQ(d.Masks[c], masks[c]);
            EXPECT_EQ(d.ComponentIndices[c], indices[c]);
        }
    }
}

TEST(PixelFormatTable, NoneRecordIsZeroWithNoComponents)
{
    // The unknown format has a record of its own that lookups fall back to. Its block width is 0,
    // so size arithmetic must not divide by it before ruling this record out.
    const pf::detail::SPixelFormatDesc& d = pf::detail::PFDTable[EPF_UNKNOWN];
    EXPECT_EQ(d.Flags, 0u);
    EXPECT_EQ(d.BytesPerPixel, 0);
    EXPECT_EQ(d.BitsPerPixel, 0);
    EXPECT_EQ(d.ChannelCount, 0);
    EXPECT_EQ(d.BlockWidth, 0);
    EXPECT_EQ(d.MinimumSize, 0);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(d.Masks[c], 0u);
        EXPECT_EQ(d.ChannelWidths[c], 0);
        EXPECT_EQ(d.ComponentIndices[c], 255);
    }
}

TEST(PixelFormatTable, OutOfRangeFormatReadsTheNoneRecord)
{
    // 49 is the first value after EPF_STENCIL8 and 0xFFFFFFFF the largest possible. Addresses are
    // compared, so the shared record itself has to come back, not an equal copy.
    for (uint32_t v : {49u, 50u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(&pf::detail::getDesc(static_cast<E_PIXEL_FORMAT>(v)), &pf::detail::PFDTable[EPF_UNKNOWN]);
    // The last valid value still has to reach its own record; a range check one too strict would
    // fail here.
    EXPECT_EQ(&pf::detail::getDesc(EPF_STENCIL8), &pf::detail::PFDTable[48]);
}

TEST(PixelFormatNames, TableHoldsTheNamesInValueOrderThenNull)
{
    const char* const* names = lumora::core::getStrings<E_PIXEL_FORMAT>();
    ASSERT_NE(names, nullptr);
    // The null pointer is passed for its type, which picks the overload for this enum.
    EXPECT_EQ(names, getStringsInternal(static_cast<E_PIXEL_FORMAT*>(nullptr)));
    for (uint32_t f = 0; f < EPF_COUNT; ++f) {
        ASSERT_NE(names[f], nullptr) << f;
        EXPECT_STREQ(names[f], Rows[f].name) << f;
    }
    // The null after the last name ends the list, so code that walks it needs no count.
    EXPECT_EQ(names[EPF_COUNT], nullptr);
}

TEST(PixelFormatNames, MessageNameIsUnknownForNoneAndOutOfRange)
{
    using lumora::core::getString;
    EXPECT_STREQ(getString(EPF_R8G8B8A8), "R8G8B8A8");
    // This value shares its name with EPF_COMPRESSED_RGB8_ETC, so a name cannot always be turned
    // back into one format.
    EXPECT_STREQ(getString(EPF_COMPRESSED_RGB8_ETC_2), "COMPRESSED_RGB8_ETC");
    EXPECT_STREQ(getString(EPF_COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA), "OMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA");
    // This and the out-of-range value below get printable text instead of the null that ends the
    // table, so a message can include the result directly.
    EXPECT_STREQ(getString(EPF_UNKNOWN), "unknown");
    EXPECT_STREQ(getString(static_cast<E_PIXEL_FORMAT>(200)), "unknown");
}
