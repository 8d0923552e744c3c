// Word classes, format look-up by masks, pitches and image/mipmap/chain sizes, including the
// inputs the size arithmetic must survive (out-of-range formats, zero sizes, results past 32 bits).
#include "lumora/video/image/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;

namespace {
// Lies past the last format, EPF_STENCIL8 at 48. The functions have to answer as they do for
// EPF_UNKNOWN and not index the table with it.
constexpr auto Bad = static_cast<E_PIXEL_FORMAT>(200);
}

TEST(PixelFormatWordClass, AnswersTheWordHoldingOnePixel)
{
    struct Case {
        E_PIXEL_FORMAT f;
        // Codes 0, 1 and 2 stand for 8-, 16- and 32-bit words, 4 for a 32-bit float and 255 for
        // none. The whole pixel counts, not its components: A8L8 gives 1, and the 3-byte R8G8B8
        // needs the 32-bit word.
        uint8_t expected;
    };
    const Case cases[] = {
        {EPF_R8G8B8, 2},  {EPF_B8G8R8, 2},    {EPF_A8L8, 1},         {EPF_L8A8, 1},        {EPF_R5G6B5, 1},
        {EPF_L8, 0},      {EPF_A8, 0},        {EPF_RGBA16F, 255},    {EPF_RGB32F, 255},    {EPF_LF, 4},
        {EPF_L16, 1},     {EPF_R8G8B8A8, 2},  {EPF_A2B10G10R10, 2},  {EPF_DEPTH24, 2},     {EPF_DEPTH16, 1},
        {EPF_DEPTH24_STENCIL8, 2}, {EPF_STENCIL1, 255}, {EPF_STENCIL8, 0}, {EPF_UNKNOWN, 255}, {Bad, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::getPackedType(c.f), c.expected) << c.f;
}

TEST(PixelFormatFromMasks, FirstFullMatchWinsElseNone)
{
    // Records are tried in table order. All-zero masks fit every compressed record, and DXT1 is
    // the first of them; L16 and EPF_LF share their masks, and L16 comes first. Alpha has to match
    // too, which is all that separates B8G8R8 from B8G8R8A8.
    struct Case {
        uint32_t r, g, b, a;
        E_PIXEL_FORMAT expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, EPF_COMPRESSED_RGB_S3TC_DXT1},
        {0xF800, 0x7E0, 0x1F, 0, EPF_R5G6B5},
        {1, 2, 3, 4, EPF_UNKNOWN},
        {0xFFFF, 0xFFFF, 0xFFFF, 0, EPF_L16}, // never EPF_LF
        {0xFF, 0xFF00, 0xFF0000, 0xFF000000, EPF_R8G8B8A8},
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000, EPF_B8G8R8A8},
        {0xFF0000, 0xFF00, 0xFF, 0, EPF_B8G8R8},
        {0x7C00, 0x3E0, 0x1F, 0x8000, EPF_A1R5G5B5},
        {0x7C00, 0x3E0, 0x1F, 0, EPF_UNKNOWN}, // no X1R5G5B5
        {0xFFFFFF00, 0xFF, 0, 0, EPF_DEPTH24_STENCIL8},
        {0, 0, 0, 0xFF, EPF_A8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::getFormat(c.r, c.g, c.b, c.a), c.expected) << std::hex << c.r << " " << c.g;
}

TEST(PixelFormatPitch, WholeBytesForPixelsAndWholeBlocksForCompressed)
{
    // Compressed widths round up to blocks: 9 pixels need two 8-wide blocks, 16 bytes. Other
    // formats round bits down to bytes: three STENCIL4 pixels are 12 bits, so 1 byte.
    struct Case {
        E_PIXEL_FORMAT f;
        uint32_t width, expected;
    };
    // At 4 bytes a pixel, 0x3FFFFFFF is the widest row that fits; one more pixel makes exactly
    // 2^32.
    const Case cases[] = {
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 1, 8},
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 9, 16},
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, 5, 32},
        {EPF_R8G8B8, 5, 15},
        {EPF_STENCIL1, 7, 0}, // 7 bits hold no whole byte
        {EPF_STENCIL1, 16, 2},
        {EPF_STENCIL4, 3, 1},
        {EPF_LF, 10, 40},
        {EPF_RGBA32F, 3, 48},
        {EPF_R8G8B8A8, 0, 0},
        {EPF_UNKNOWN, 100, 0},
        {Bad, 100, 0},
        // Results past 32 bits answer the overflow marker, never a wrapped small pitch.
        {EPF_R8G8B8A8, 0x40000000, pf::SizeOverflow},
        {EPF_R8G8B8A8, 0x3FFFFFFF, 0xFFFFFFFC},
        {EPF_RGBA32F, 0xFFFFFFFF, pf::SizeOverflow},
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, 0xFFFFFFFF, pf::SizeOverflow},
        {EPF_L8, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::computePitch(c.f, c.width), c.expected) << c.f << " width " << c.width;
}

TEST(PixelFormatSize, ImageSizesFollowRowsPitchAndMinimum)
{
    // The size is pitch times rows, with rows counted in blocks: DXT5 at 5 x 5 is 2 rows of 32
    // bytes. STENCIL1 at 7 x 5 gives 0 because its pitch has already rounded down to 0, although
    // the pixels hold 35 bits.
    struct Case {
        E_PIXEL_FORMAT f;
        uint32_t w, h, expected;
    };
    const Case cases[] = {
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 1, 1, 32}, // the minimum
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 16, 16, 128},
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 1, 1, 8}, // one block, no minimum
        {EPF_COMPRESSED_RGB8_ETC, 2, 2, 8},
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, 5, 5, 64},
        {EPF_R8G8B8, 5, 3, 45},
        {EPF_R8G8B8A8, 4, 4, 64},
        {EPF_STENCIL1, 7, 5, 0},
        // No pixels take no bytes, even for formats with a minimum slice size.
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 0, 0, 0},
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 16, 0, 0},
        {EPF_R8G8B8A8, 0, 16, 0},
        {EPF_UNKNOWN, 16, 16, 0},
        {Bad, 16, 16, 0},
        {EPF_R8G8B8A8, 65535, 16384, 4294901760u},
        {EPF_R8G8B8A8, 65536, 16384, pf::SizeOverflow}, // exactly 2^32
        {EPF_RGBA32F, 0xFFFFFFFF, 0xFFFFFFFF, pf::SizeOverflow},
        {EPF_COMPRESSED_RGBA_PVRTC_2BPP, 0xFFFFFFFF, 0xFFFFFFFF, pf::SizeOverflow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::computeSizeInBytes(c.f, c.w, c.h), c.expected) << c.f << " " << c.w << "x" << c.h;
}

TEST(PixelFormatSize, VolumeIsDepthSlicesEachHeldToTheMinimum)
{
    // The u suffix selects the overload that takes a depth; a uint8_t in a size call is a level
    // count instead. One slice is 64 bytes, three are 192.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, 3u), 192u);
    // Each slice is one 8-byte block raised to 32, so four give 128; raising only the total would
    // give 32.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_COMPRESSED_RGB_PVRTC_4BPP, 4, 4, 4u), 128u);
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, 0u), 0u);
    // A slice is 2^22 bytes, so 1023 slices still fit and 1024 reach 2^32.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 1024, 1024, 1023u), 4290772992u);
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 1024, 1024, 1024u), pf::SizeOverflow);
    EXPECT_EQ(pf::computeSizeInBytes(EPF_RGBA32F, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFu), pf::SizeOverflow);
}

TEST(PixelFormatMipmap, LevelDimensionsShiftAndStayAtLeastOne)
{
    // Dimensions are shifted right by the level and raised to at least 1, so 0 x 0 counts as one
    // pixel here, while computeSizeInBytes answers 0 for it. Uniform levels keep the width of
    // level 0: 4 x 4 at level 1 is 4 x 2, 32 bytes.
    struct Case {
        E_PIXEL_FORMAT f;
        uint32_t w, h, d;
        uint8_t level;
        bool uniform;
        uint32_t expected;
    };
    const Case cases[] = {
        {EPF_R8G8B8A8, 256, 64, 1, 7, false, 8}, // 2 x 1
        {EPF_R8G8B8A8, 4, 4, 1, 40, false, 4},   // a shift past 31 gives 0, then 1
        {EPF_R8G8B8A8, 4, 4, 1, 255, false, 4},
        {EPF_L8, 0x80000000, 1, 1, 32, false, 1}, // not 2^31 from a masked shift count
        {EPF_L8, 0x80000000, 1, 1, 31, false, 1},
        {EPF_L8, 0x80000000, 1, 1, 30, false, 2},
        {EPF_R8G8B8A8, 4, 4, 1, 1, true, 32}, // level width stays 4
        {EPF_R8G8B8A8, 4, 4, 1, 2, true, 16},
        {EPF_R8G8B8A8, 4, 4, 4, 1, false, 32}, // 2 x 2 x 2
        {EPF_R8G8B8A8, 4, 4, 4, 5, false, 4},
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 64, 64, 1, 4, false, 32}, // 4 x 4 held to the minimum
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 64, 64, 1, 6, false, 8},
        {EPF_R8G8B8A8, 0, 0, 1, 0, false, 4}, // level dimensions are at least 1
        {EPF_R8G8B8A8, 0x80000000, 0x80000000, 1, 0, false, pf::SizeOverflow},
        {Bad, 64, 64, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.f << " " << c.w << "x" << c.h << "x" << c.d << " level "
                                          << int(c.level) << (c.uniform ? " uniform" : ""));
        EXPECT_EQ(pf::computeMipmapSizeInBytes(c.f, c.w, c.h, c.d, c.level, c.uniform), c.expected);
        // The overload without a depth has to agree with a depth of 1; volume cases cannot be put
        // to it.
        if (c.d == 1) {
            EXPECT_EQ(pf::computeMipmapSizeInBytes(c.f, c.w, c.h, c.level, c.uniform), c.expected);
        }
    }
}

TEST(PixelFormatChain, SumsTheLevelsBelowTheCount)
{
    // 64 + 16 + 4 = 84. The uint8_t type is what makes the 3 a level count and not a depth.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, uint8_t{3}, false), 84u);
    // Uniform levels keep 16-byte rows: 64 + 32 + 16 = 112.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, uint8_t{3}, true), 112u);
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, uint8_t{0}, false), 0u);
    // Depth halves along with width and height: 256 + 32 + 4 = 292.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, 4u, uint8_t{3}, false), 292u);
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, 4u, uint8_t{0}, true), 0u);
    // Levels past the smallest keep counting 1 x 1 images.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 4, 4, uint8_t{5}, false), 64u + 16u + 4u + 4u + 4u);
    EXPECT_EQ(pf::computeSizeInBytes(EPF_COMPRESSED_RGB_PVRTC_4BPP, 16, 16, uint8_t{5}, false),
              128u + 32u + 32u + 32u + 32u);
    // 255 levels of a large volume: the sum saturates instead of wrapping.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_RGBA32F, 4096, 4096, 4096u, uint8_t{255}, false), pf::SizeOverflow);
    // Level 0 alone is 2^32 bytes; adding level 1 must not turn the overflow marker into a small
    // sum.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 32768, 32768, uint8_t{2}, false), pf::SizeOverflow);
    // The sum passes 2^31 but stays below 2^32, so it needs unsigned arithmetic.
    EXPECT_EQ(pf::computeSizeInBytes(EPF_R8G8B8A8, 32768, 16384, uint8_t{2}, false), 2147483648u + 536870912u);
}
