// Compressed sources through convert (ETC1 blocks, PVRTC through the software decoder), palette
// expansion, clipped copies and box-filter scaling.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"
#include "lumora/video/image/PixelFormatCopy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using namespace lumora::video::pixel_format;
using core::dimension2d;
using core::rect;
using core::vector2d;

namespace {

// Writes each word most significant byte first, the order ETC1 blocks use, so byte 0 holds bits 31
// to 24 of high and byte 4 those of low.
std::array<std::uint8_t, 8> etcBlock(std::uint32_t high, std::uint32_t low)
{
    return {static_cast<std::uint8_t>(high >> 24), static_cast<std::uint8_t>(high >> 16),
            static_cast<std::uint8_t>(high >> 8),  static_cast<std::uint8_t>(high),
            static_cast<std::uint8_t>(low >> 24),  static_cast<std::uint8_t>(low >> 16),
            static_cast<std::uint8_t>(low >> 8),   static_cast<std::uint8_t>(low)};
}

// Takes tightly packed R8G8B8 rows, so width is that of the image, not of a block: pixel (5, 4) of
// a 6-wide image starts at byte (4 * 6 + 5) * 3 = 87. The caller keeps x and y inside the image.
std::vector<int> rgb(const std::vector<std::uint8_t>& image, int width, int x, int y)
{
    const std::uint8_t* p = image.data() + (y * width + x) * 3;
    return {p[0], p[1], p[2]};
}

// Individual mode: left half (15, 8, 0) x 17 with table 0, right half (0, 0, 15) x 17 with table 7;
// pixel (1, 2) takes index 3 (-8), every other pixel index 0.
std::array<std::uint8_t, 8> individualBlock()
{
    // Each channel holds two 4-bit values, left half first: red 15 and 0, green 8 and 0, blue 0
    // and 15. A nibble widens by 17, so green 8 becomes 136. Bits 1 and 0 stay clear, which
    // selects individual mode with side-by-side halves.
    std::uint32_t const high = (0xFu << 28) | (0x0u << 24) | (0x8u << 20) | (0x0u << 16) | (0x0u << 12) | (0xFu << 8)
        | (0u << 5) | (7u << 2);
    // ETC1 numbers pixels down the columns, x * 4 + y, so pixel (1, 2) is number 6.
    int const p = 1 * 4 + 2;
    // A pixel index is split over two planes, its high bit at 16 + p and its low bit at p. Setting
    // bits 22 and 6 gives index 3.
    std::uint32_t const low = (1u << (16 + p)) | (1u << p);
    return etcBlock(high, low);
}

TEST(PixelDecompress, Etc1IndividualBlock)
{
    auto block = individualBlock();
    std::vector<std::uint8_t> out(4 * 4 * 3);
    ASSERT_TRUE(convert(EPF_COMPRESSED_RGB8_ETC, block.data(), 0, EPF_R8G8B8, out.data(), 0, 4, 4, false));
    // Table 0 adds 2 at index 0: (255, 136, 0) becomes (257, 138, 2), and red clamps to 255.
    EXPECT_EQ(rgb(out, 4, 0, 0), (std::vector<int>{255, 138, 2}));
    // Index 3 takes 8 away, so blue reaches -8 and has to clamp to 0, not wrap to 248.
    EXPECT_EQ(rgb(out, 4, 1, 2), (std::vector<int>{247, 128, 0}));
    // Table 7 adds 47 at index 0, and blue clamps again. Columns 2 and 3 both belong to the right
    // half.
    EXPECT_EQ(rgb(out, 4, 3, 0), (std::vector<int>{47, 47, 255}));
    EXPECT_EQ(rgb(out, 4, 2, 3), (std::vector<int>{47, 47, 255}));
}

TEST(PixelDecompress, Etc1DifferentialFlippedBlock)
{
    // Differential: red 16 (+3), green 10 (-2), blue 31 (+0); tables 1 and 2; flip: top and
    // bottom halves.
    std::uint32_t const high = (16u << 27) | (3u << 24) | (10u << 19) | (6u << 16) | (31u << 11) | (0u << 8) | (1u << 5)
        | (2u << 2) | 2u | 1u;
    // The green delta 6 is -2 in 3-bit two's complement. Bit 1 selects differential mode, bit 0
    // the top and bottom split, and the zero low word gives every pixel index 0.
    auto block = etcBlock(high, 0);
    std::vector<std::uint8_t> out(4 * 4 * 3);
    ASSERT_TRUE(convert(EPF_COMPRESSED_RGB8_ETC, block.data(), 0, EPF_R8G8B8, out.data(), 0, 4, 4, false));
    // Five bits widen as (v << 3) | (v >> 2): red 16 gives 132 and green 10 gives 82. Table 1 then
    // adds 5.
    EXPECT_EQ(rgb(out, 4, 3, 1), (std::vector<int>{137, 87, 255}));
    // The second colour is the first plus the deltas, red 19 and green 8, which widen to 156 and
    // 66. Table 2 adds 9.
    EXPECT_EQ(rgb(out, 4, 0, 3), (std::vector<int>{165, 75, 255}));
    // With flip the picture is upside down.
    std::vector<std::uint8_t> flipped(4 * 4 * 3);
    // The last argument reverses the output rows and is separate from the flip bit inside the
    // block; here both are set.
    ASSERT_TRUE(convert(EPF_COMPRESSED_RGB8_ETC, block.data(), 0, EPF_R8G8B8, flipped.data(), 0, 4, 4, true));
    EXPECT_EQ(rgb(flipped, 4, 0, 0), (std::vector<int>{165, 75, 255}));
    EXPECT_EQ(rgb(flipped, 4, 0, 3), (std::vector<int>{137, 87, 255}));
}

TEST(PixelDecompress, Etc1ToOtherFormatsAndPartialBlocks)
{
    auto block = individualBlock();
    std::vector<std::uint8_t> rgba(4 * 4 * 4);
    ASSERT_TRUE(convert(EPF_COMPRESSED_RGB8_ETC, block.data(), 0, EPF_R8G8B8A8, rgba.data(), 0, 4, 4, false));
    // ETC1 carries no alpha, so the destination's alpha is filled with 255.
    EXPECT_EQ(std::vector<int>(rgba.begin(), rgba.begin() + 4), (std::vector<int>{255, 138, 2, 255}));
    // A 2 x 2 level is the top-left corner of its block; every pixel is written.
    std::vector<std::uint8_t> small(2 * 2 * 3, 0xAA);
    // A whole block is decoded but only 4 of its 16 pixels may be stored, as the output holds 12
    // bytes. A skipped pixel would still show 0xAA.
    ASSERT_TRUE(convert(EPF_COMPRESSED_RGB8_ETC_2, block.data(), 0, EPF_R8G8B8, small.data(), 0, 2, 2, false));
    EXPECT_EQ(rgb(small, 2, 0, 0), (std::vector<int>{255, 138, 2}));
    EXPECT_EQ(rgb(small, 2, 1, 1), (std::vector<int>{255, 138, 2}));
    // 6 x 5 from 2 x 2 blocks.
    std::vector<std::uint8_t> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.insert(blocks.end(), block.begin(), block.end());
    // 6 x 5 rounds up to 2 x 2 blocks. The right-hand blocks may write only 2 pixels per row and
    // the bottom ones only 1 row, or they would spill into other rows or past the end.
    std::vector<std::uint8_t> odd(6 * 5 * 3, 0xAA);
    ASSERT_TRUE(convert(EPF_COMPRESSED_RGB8_ETC, blocks.data(), 0, EPF_R8G8B8, odd.data(), 0, 6, 5, false));
    EXPECT_EQ(rgb(odd, 6, 5, 4), (std::vector<int>{255, 138, 2})); // pixel (1, 0) of block (1, 1)
    EXPECT_EQ(rgb(odd, 6, 4, 4), (std::vector<int>{255, 138, 2}));
}

// A PVRTC 4 bpp image whose blocks all carry the same two colours.
std::vector<std::uint8_t> pvrtcUniform(int blocks, std::uint32_t modulation, std::uint32_t color)
{
    // Equal blocks make the picture independent of PVRTC's block order and of the blending between
    // neighbouring blocks, so a pixel depends on its modulation bits alone. Words are stored least
    // significant byte first.
    std::vector<std::uint8_t> data;
    for (int i = 0; i < blocks; ++i)
        for (int k = 0; k < 4; ++k)
            data.push_back(static_cast<std::uint8_t>(modulation >> (8 * k)));
    for (int i = 0; i < blocks; ++i)
        for (int k = 0; k < 4; ++k)
            data.push_back(static_cast<std::uint8_t>(color >> (8 * k)));
    // Interleave into 8-byte blocks: modulation word then colour word.
    std::vector<std::uint8_t> out;
    for (int i = 0; i < blocks; ++i) {
        out.insert(out.end(), data.begin() + i * 4, data.begin() + i * 4 + 4);
        out.insert(out.end(), data.begin() + (blocks + i) * 4, data.begin() + (blocks + i) * 4 + 4);
    }
    return out;
}

TEST(PixelDecompress, PvrtcBlendsTheTwoColoursByModulation)
{
    // Colour A opaque pure red (5:5:4), colour B opaque pure blue (5:5:5).
    std::uint32_t const colorA = 0x8000 | (0x1F << 10);
    // Colour B fills the upper half of the word, so OR joins the two. Bit 15 of each half marks it
    // opaque; bit 0 of the lower half is the modulation mode, which is why colour A has only 4
    // bits of blue.
    std::uint32_t const colorB = (0x8000 | 0x1F) << 16;
    struct Case {
        // Two bits per pixel choose the mix: in mode 0 the values 0, 1, 2, 3 take 0, 3/8, 5/8 and
        // all of colour B. 0x55555555 repeats the value 1, so red is 255 - 95 = 160 and blue 95.
        std::uint32_t modulation;
        int red, blue;
    } const cases[] = {
        {0x00000000, 255, 0},
        {0xFFFFFFFF, 0, 255},
        {0x55555555, 255 - 255 * 3 / 8, 255 * 3 / 8},
    };
    for (const Case& c : cases) {
        // 8 x 8 pixels at 4 bits each are 32 bytes, hence four blocks.
        auto data = pvrtcUniform(4, c.modulation, colorA | colorB);
        std::vector<std::uint8_t> out(8 * 8 * 4);
        videotest::LogLines log;
        ASSERT_TRUE(convert(EPF_COMPRESSED_RGBA_PVRTC_4BPP, data.data(), 0, EPF_R8G8B8A8, out.data(), 0, 8, 8, false));
        EXPECT_TRUE(log.lines().empty());
        for (int i = 0; i < 64; ++i) {
            ASSERT_NEAR(out[i * 4 + 0], c.red, 1) << c.modulation << " " << i;
            ASSERT_NEAR(out[i * 4 + 2], c.blue, 1) << c.modulation << " " << i;
            ASSERT_EQ(out[i * 4 + 3], 255);
        }
    }
    // Punch-through: value 2 in mode 1 makes the pixel transparent.
    auto punch = pvrtcUniform(4, 0xAAAAAAAA, colorA | colorB | 1);
    std::vector<std::uint8_t> out(8 * 8 * 4);
    // Setting bit 0 switches to mode 1, and 0xAAAAAAAA gives every pixel the value 2. In mode 0
    // that value would be an opaque 5/8 blend.
    ASSERT_TRUE(convert(EPF_COMPRESSED_RGBA_PVRTC_4BPP, punch.data(), 0, EPF_R8G8B8A8, out.data(), 0, 8, 8, false));
    EXPECT_EQ(out[3], 0);
}

TEST(PixelDecompress, PvrtcPathsAndRefusals)
{
    auto data = pvrtcUniform(4, 0, 0x8000 | (0x1F << 10) | ((0x8000 | 0x1F) << 16));
    {
        videotest::LogLines log;
        std::vector<std::uint8_t> out(8 * 8 * 2);
        ASSERT_TRUE(convert(EPF_COMPRESSED_RGBA_PVRTC_4BPP, data.data(), 0, EPF_R5G6B5, out.data(), 0, 8, 8, false));
        EXPECT_TRUE(log.contains("slow path decompression: destination is not R8G8B8A8 or does not have the \"natural\" "
                                 "pitch of that format",
                                 ELL_WARNING));
        // Modulation 0 selects colour A, pure red, which is 0x1F << 11 in R5G6B5. The slow path
        // warns but still has to convert.
        EXPECT_EQ(out[0] | (out[1] << 8), 0xF800);
    }
    {
        videotest::LogLines log;
        std::vector<std::uint8_t> out(8 * 8 * 4);
        // The natural pitch for 8 pixels is two 8-byte blocks, 16 bytes; 17 is refused, not
        // rounded.
        EXPECT_FALSE(convert(EPF_COMPRESSED_RGBA_PVRTC_4BPP, data.data(), 17, EPF_R8G8B8A8, out.data(), 0, 8, 8, false));
        EXPECT_TRUE(log.contains("decompressing PVRTC formats with non \"natural\" pitch size not supported", ELL_ERROR));
    }
    struct Refused {
        E_PIXEL_FORMAT format;
        const char* line;
    } const refused[] = {
        {EPF_COMPRESSED_RGBA_PVRTCII_4BPP, "decompression not available: COMPRESSED_RGBA_PVRTCII_4BPP"},
        {EPF_COMPRESSED_ATC_RGB, "decompression not available: COMPRESSED_ATC_RGB"},
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, "decompression of DXT formats not implemented"},
    };
    for (const Refused& r : refused) {
        videotest::LogLines log;
        std::vector<std::uint8_t> out(8 * 8 * 4);
        // The source holds 32 bytes while an 8 x 8 DXT5 image takes 64, so the refusal has to come
        // before the blocks are read.
        EXPECT_FALSE(convert(r.format, data.data(), 0, EPF_R8G8B8A8, out.data(), 0, 8, 8, false)) << r.format;
        EXPECT_TRUE(log.contains(r.line, ELL_ERROR)) << r.format;
    }
    // Smaller than a block grid: the decoder reads only the image's own 32 bytes (ASan).
    std::vector<std::uint8_t> tiny(data.begin(), data.begin() + 32);
    std::vector<std::uint8_t> out(2 * 2 * 4);
    EXPECT_TRUE(convert(EPF_COMPRESSED_RGB_PVRTC_2BPP, tiny.data(), 0, EPF_R8G8B8A8, out.data(), 0, 2, 2, false));
}

TEST(PixelPalette, IndicesAreReadFromTheTopBitsOfEachRow)
{
    std::uint8_t const palette[2] = {10, 20};
    // b = 1, width 10: 8 pixels from byte 0, 2 from the top of byte 1; the next row restarts.
    std::uint8_t const source[4] = {0xA5, 0xC0, 0x80, 0x40};
    std::vector<std::uint8_t> out(20);
    // 0xA5 is 10100101 and 0xC0 starts with 11, so row 0 reads 1010010111. The other 6 bits are
    // padding, and the 2-byte source pitch starts row 1 at 0x80.
    ASSERT_TRUE(unpackPalettized(source, 2, 1, EPF_L8, palette, out.data(), 10, 10, 2, false));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{20, 10, 20, 10, 10, 20, 10, 20, 20, 20,
                                              20, 10, 10, 10, 10, 10, 10, 10, 10, 20}));
    // b = 4, width 3: the low half of the second byte is not used; 16-bit entries; flipped.
    std::uint16_t palette16[16];
    for (int i = 0; i < 16; ++i)
        palette16[i] = static_cast<std::uint16_t>(0x100 + i);
    std::uint8_t const nibbles[4] = {0x12, 0x3F, 0x45, 0x6F};
    std::vector<std::uint16_t> out16(6);
    // The rows hold indices 1 2 3 and 4 5 6; a padding nibble taken by mistake would show as
    // 0x10F. The destination pitch counts bytes, 3 pixels of 2.
    ASSERT_TRUE(unpackPalettized(nibbles, 2, 4, EPF_R5G6B5, palette16, out16.data(), 6, 3, 2, true));
    EXPECT_EQ(out16, (std::vector<std::uint16_t>{0x104, 0x105, 0x106, 0x101, 0x102, 0x103}));
    // b = 0: every pixel takes entry 0.
    std::vector<std::uint8_t> zero(3, 0xFF);
    // With no index bits the source does not matter: 0xA5 has set bits, yet no pixel becomes 20.
    ASSERT_TRUE(unpackPalettized(source, 1, 0, EPF_L8, palette, zero.data(), 3, 3, 1, false));
    EXPECT_EQ(zero, (std::vector<std::uint8_t>{10, 10, 10}));
}

TEST(PixelPalette, Refusals)
{
    std::uint8_t buffer[16] = {};
    std::uint32_t palette[256] = {};
    struct Case {
        // Passing the source buffer here triggers the in-place refusal. The other cases need only
        // a different address, as a refused call should not write.
        const void* destination;
        std::uint8_t bits;
        E_PIXEL_FORMAT format;
        const char* line;
    } const cases[] = {
        {buffer, 1, EPF_L8, "in-place unpacking of palettized image not supported"},
        {palette, 3, EPF_L8, "invalid bpp value: should be 1, 2, 4 or 8"},
        {palette, 16, EPF_L8, "invalid bpp value: should be 1, 2, 4 or 8"},
        {palette, 8, EPF_R8G8B8, "palette format not supported: R8G8B8"},
        {palette, 8, EPF_UNKNOWN, "palette format not supported: unknown"},
    };
    for (const Case& c : cases) {
        videotest::LogLines log;
        EXPECT_FALSE(unpackPalettized(buffer, 4, c.bits, c.format, palette, const_cast<void*>(c.destination), 4, 4, 1,
                                      false))
            << c.line;
        EXPECT_TRUE(log.contains(c.line, ELL_ERROR)) << c.line;
    }
}

TEST(PixelCopy, ClipsAtTheLeftEdgeAndConverts)
{
    std::vector<std::uint8_t> source(10);
    for (int i = 0; i < 10; ++i)
        source[i] = static_cast<std::uint8_t>(i + 1);
    std::vector<std::uint8_t> out(8 * 3, 0);
    // Position -5 puts source pixel 5, value 6, in column 0. Five pixels remain, so value 10 lands
    // in column 4 and columns 5 to 7 keep their zeros.
    copy(source.data(), EPF_L8, 10, dimension2d<int>(10, 1), out.data(), EPF_R8G8B8, 24, dimension2d<int>(8, 1),
         vector2d<int>(-5, 0));
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 6), (std::vector<int>{6, 6, 6, 7, 7, 7}));
    EXPECT_EQ(out[4 * 3], 10);
    EXPECT_EQ(out[5 * 3], 0);
}

TEST(PixelCopy, ClipRectanglesBeyondTheDestinationAreBounded)
{
    std::vector<std::uint8_t> source(16, 9);
    std::vector<std::uint8_t> out(4, 0);
    // This clip is far larger than the 2 x 2 destination, whose buffer is exactly 4 bytes, so the
    // destination size has to bound the copy as well.
    rect<int> const clip(-100, -100, 100, 100);
    copy(source.data(), EPF_L8, 4, dimension2d<int>(4, 4), out.data(), EPF_L8, 2, dimension2d<int>(2, 2),
         vector2d<int>(1, 1), rect<int>(-3, -3, 50, 50), &clip);
    // Source pixel (-1, -1) does not exist: nothing lands at (1, 1) from it; (0, 0) lands at (2, 2),
    // outside the destination.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    copy(source.data(), EPF_L8, 4, dimension2d<int>(4, 4), out.data(), EPF_L8, 2, dimension2d<int>(2, 2),
         vector2d<int>(0, 0), rect<int>(0, 0, 4, 4), &clip);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{9, 9, 9, 9}));
}

TEST(PixelCopy, PvrtcCopiesOnlyIntoItsOwnFormat)
{
    std::vector<std::uint8_t> blocks(32, 0x77);
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 0);
    // No result is tested here, so the untouched zeros are what shows that nothing was written.
    copy(blocks.data(), EPF_COMPRESSED_RGBA_PVRTC_4BPP, 16, dimension2d<int>(8, 8), rgba.data(), EPF_R8G8B8A8, 32,
         dimension2d<int>(8, 8), vector2d<int>(0, 0));
    EXPECT_EQ(rgba, std::vector<std::uint8_t>(8 * 8 * 4, 0));
    std::vector<std::uint8_t> same(32, 0);
    // Same-format copies move whole blocks: 16 bytes are a row of two blocks, and 8 pixel rows are
    // only 2 block rows.
    copy(blocks.data(), EPF_COMPRESSED_RGBA_PVRTC_4BPP, 16, dimension2d<int>(8, 8), same.data(),
         EPF_COMPRESSED_RGBA_PVRTC_4BPP, 16, dimension2d<int>(8, 8), vector2d<int>(0, 0));
    EXPECT_EQ(same, blocks);
}

TEST(PixelScaling, AveragesWeightsAndBias)
{
    // 3 x 3 L8 to 2 x 2 L8 (through R8G8B8A8 work copies): the middle row and column weigh half.
    std::vector<std::uint8_t> source = {0, 30, 60, 30, 60, 90, 60, 90, 120};
    std::vector<std::uint8_t> out(4);
    // Each target pixel covers 1.5 x 1.5 source pixels, so its weights add up to 2.25.
    convertScaling(source.data(), 3, 3, EPF_L8, 0, out.data(), 2, 2, EPF_L8, 0, 0);
    // Top-left: (0 + 0.5*30 + 0.5*30 + 0.25*60) / 2.25 = 20.
    EXPECT_EQ(out[0], 20);
    EXPECT_NEAR(out[3], 100, 1); // single-precision weights and the luminance weights may lose one
    std::vector<std::uint8_t> rgba4 = std::vector<std::uint8_t>(4 * 4 * 4, 10);
    std::vector<std::uint8_t> rgba2(2 * 2 * 4);
    // The last argument is a bias added to the channel sum, here 4 * 10, before the division by
    // the weight.
    convertScaling(rgba4.data(), 4, 4, EPF_R8G8B8A8, 0, rgba2.data(), 2, 2, EPF_R8G8B8A8, 0, 2);
    EXPECT_EQ(rgba2[0], 10); // (2 + 40) / 4 truncates to 10
    convertScaling(rgba4.data(), 4, 4, EPF_R8G8B8A8, 0, rgba2.data(), 2, 2, EPF_R8G8B8A8, 0, 4);
    EXPECT_EQ(rgba2[0], 11);
}

TEST(PixelScaling, ScaledCopyDrawsOnlyWhollyInsideTheClip)
{
    std::vector<std::uint8_t> source(4 * 4 * 4, 200);
    std::vector<std::uint8_t> out(8 * 8 * 4, 0);
    // The 4 x 4 source shrinks into columns and rows 2 and 3, so (4, 4) lies just outside.
    copyScaling(source.data(), EPF_R8G8B8A8, 16, dimension2d<int>(4, 4), out.data(), EPF_R8G8B8A8, 32,
                dimension2d<int>(8, 8), vector2d<int>(2, 2), dimension2d<int>(2, 2), rect<int>(0, 0, 4, 4), nullptr);
    EXPECT_EQ(out[(2 * 8 + 2) * 4], 200);
    EXPECT_EQ(out[(3 * 8 + 3) * 4], 200);
    EXPECT_EQ(out[(4 * 8 + 4) * 4], 0);
    std::vector<std::uint8_t> before = out;
    // 6 + 4 passes the 8-pixel edge, and the whole draw is dropped instead of being cut to fit as
    // copy does.
    copyScaling(source.data(), EPF_R8G8B8A8, 16, dimension2d<int>(4, 4), out.data(), EPF_R8G8B8A8, 32,
                dimension2d<int>(8, 8), vector2d<int>(6, 6), dimension2d<int>(4, 4), rect<int>(0, 0, 4, 4), nullptr);
    // Here the source rectangle reaches 6 in a 4 x 4 source, which drops the draw too.
    copyScaling(source.data(), EPF_R8G8B8A8, 16, dimension2d<int>(4, 4), out.data(), EPF_R8G8B8A8, 32,
                dimension2d<int>(8, 8), vector2d<int>(0, 0), dimension2d<int>(2, 2), rect<int>(2, 2, 6, 6), nullptr);
    EXPECT_EQ(out, before);
}

} // namespace
