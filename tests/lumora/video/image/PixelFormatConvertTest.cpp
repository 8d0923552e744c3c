// The conversion entry point: equal-format copies and flips, the component swizzle, in-place
// rules, and every refusal with its log line.
#include "lumora/video/image/PixelFormatConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lumora/video/VideoTestSupport.h"
#include "lumora/video/image/PixelFormat.h"

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;
using Bytes = std::vector<uint8_t>;

namespace {

// Checks pf::convert on small buffers, covering plain copies, flips, component reordering,
// in-place use and refused input. pattern supplies source bytes, and rowsOf cuts the pixel bytes
// out of padded rows, in reverse order if asked, so a flipped result can be checked without
// calling the converter for the expected value. Destinations are mostly filled with 0xEE
// beforehand, which exposes stray or missing writes. Where messages matter, a LogLines object is
// opened before the call, and its line count is checked along with the text.
Bytes pattern(size_t n, uint8_t seed = 1)
{
    Bytes b(n);
    // Seed 1 gives 1, 8, 15 and so on, cut to a byte. Because 7 is odd, 256 different values pass
    // before the sequence repeats, so rows swapped or shifted in these small buffers do not look
    // alike.
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
    return b;
}

// Rows of an image with the given pitch, listed top to bottom.
Bytes rowsOf(const Bytes& img, uint32_t pitch, uint32_t rowBytes, uint32_t rows, bool reversed = false)
{
    Bytes out;
    for (uint32_t i = 0; i < rows; ++i) {
        // With three rows reversed, i = 0 picks row 2 and i = 2 picks row 0.
        const uint32_t r = reversed ? rows - 1 - i : i;
        // Only rowBytes are taken from each row, which leaves the padding out of later
        // comparisons.
        out.insert(out.end(), img.begin() + r * pitch, img.begin() + r * pitch + rowBytes);
    }
    return out;
}

} // namespace

TEST(PixelConvertSameFormat, CopiesOrFlipsRowsWithAnyPitches)
{
    struct Case {
        E_PIXEL_FORMAT f;
        uint32_t w, h, srcPitch, dstPitch;
    };
    // A pitch of 0 asks for tightly packed rows. The RGBA32F case has 2 * 16 = 32 bytes of pixels
    // per row, with pitches of 40 and 36, so source and destination skip different gaps.
    const Case cases[] = {
        {EPF_R8G8B8A8, 5, 4, 0, 0},  {EPF_R8G8B8, 3, 3, 0, 0},   {EPF_L8, 7, 2, 9, 0},
        {EPF_R5G6B5, 4, 5, 0, 12},   {EPF_RGBA32F, 2, 3, 40, 36}, {EPF_STENCIL1, 16, 3, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool flip : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.f << (flip ? " flipped" : ""));
            const uint32_t row = pf::computePitch(c.f, c.w);
            // The zeros are resolved here only for the checks and buffer sizes; convert still
            // receives the 0 and must work out the same pitch itself.
            const uint32_t sp = c.srcPitch ? c.srcPitch : row, dp = c.dstPitch ? c.dstPitch : row;
            const Bytes src = pattern(sp * c.h);
            Bytes dst(dp * c.h, 0xEE);
            ASSERT_TRUE(pf::convert(c.f, src.data(), c.srcPitch, c.f, dst.data(), c.dstPitch, c.w, c.h, flip));
            EXPECT_EQ(rowsOf(dst, dp, row, c.h), rowsOf(src, sp, row, c.h, flip));
            for (uint32_t y = 0; y < c.h; ++y) // the gap after each row is left alone
                for (uint32_t x = row; x < dp; ++x)
                    EXPECT_EQ(dst[y * dp + x], 0xEE);
        }
    }
}

TEST(PixelConvertSameFormat, InPlaceFlipReversesRowsAndNoFlipChangesNothing)
{
    // Odd heights have a middle row that must stay where it is, and height 1 has nothing to swap.
    for (uint32_t h : {1u, 2u, 3u, 4u, 7u}) {
        const Bytes original = pattern(4 * 3 * h);
        Bytes img = original;
        EXPECT_TRUE(pf::convert(EPF_R8G8B8A8, img.data(), 0, EPF_R8G8B8A8, img.data(), 0, 3, h, false));
        EXPECT_EQ(img, original);
        // Source and destination are the same memory, so a row must be saved or swapped before it
        // is overwritten. Copying in order would lose the upper rows.
        EXPECT_TRUE(pf::convert(EPF_R8G8B8A8, img.data(), 0, EPF_R8G8B8A8, img.data(), 0, 3, h, true));
        EXPECT_EQ(img, rowsOf(original, 12, 12, h, true)) << "height " << h;
    }
}

TEST(PixelConvertSameFormat, CompressedCopiesWholeBlockRowsAndRefusesFlip)
{
    videotest::LogLines log;
    // 16 x 16 PVRTC 4bpp: 4 rows of 4 blocks.
    const Bytes src = pattern(128);
    Bytes dst(128, 0);
    EXPECT_TRUE(pf::convert(EPF_COMPRESSED_RGB_PVRTC_4BPP, src.data(), 0, EPF_COMPRESSED_RGB_PVRTC_4BPP, dst.data(),
                            0, 16, 16, false));
    EXPECT_EQ(dst, src);

    Bytes untouched(128, 0xEE);
    EXPECT_FALSE(pf::convert(EPF_COMPRESSED_RGB_PVRTC_4BPP, src.data(), 0, EPF_COMPRESSED_RGB_PVRTC_4BPP,
                             untouched.data(), 0, 16, 16, true));
    // The refusal must come before any block is copied.
    EXPECT_EQ(untouched, Bytes(128, 0xEE));
    // A count of one also shows that the successful copy above logged nothing.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "flipping compressed pixel format not supported");
    EXPECT_EQ(log.lines()[0].level, lumora::ELL_ERROR);

    // Padded rows of blocks are copied row by row.
    const Bytes padded = pattern(4 * 40);
    // DXT5 stores each 4 x 4 block in 16 bytes, so an 8 x 16 image has four rows of 32 bytes. The
    // source has 8 bytes of padding after each row and the destination 4.
    Bytes out(4 * 36, 0xEE);
    EXPECT_TRUE(pf::convert(EPF_COMPRESSED_RGBA_S3TC_DXT5, padded.data(), 40, EPF_COMPRESSED_RGBA_S3TC_DXT5,
                            out.data(), 36, 8, 16, false));
    EXPECT_EQ(rowsOf(out, 36, 32, 4), rowsOf(padded, 40, 32, 4));
}

TEST(PixelConvertSameFormat, ImagesSmallerThanABlockCopyEverythingTheyHold)
{
    struct Case {
        E_PIXEL_FORMAT f;
        uint32_t w, h, pitch, bytes;
    };
    // Partial blocks count as whole ones. A 6 x 6 DXT1 image needs 2 x 2 blocks of 8 bytes, which
    // is 32, and the explicit pitch of 16 describes the same tight rows as 0.
    const Case cases[] = {
        {EPF_COMPRESSED_RGB8_ETC, 2, 2, 0, 8},        // one partial block
        {EPF_COMPRESSED_RGBA_S3TC_DXT1, 6, 6, 0, 32}, // a partial bottom row of blocks
        {EPF_COMPRESSED_RGBA_S3TC_DXT1, 6, 6, 16, 32},
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 4, 4, 0, 32}, // held to the 32-byte minimum
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 1, 1, 0, 32},
    };
    for (const Case& c : cases) {
        const Bytes src = pattern(c.bytes);
        // The buffer has exactly the stored size, so dropping the partial bottom row would leave
        // 0xEE in the second half of a 6 x 6 image.
        Bytes dst(c.bytes, 0xEE);
        EXPECT_TRUE(pf::convert(c.f, src.data(), c.pitch, c.f, dst.data(), c.pitch, c.w, c.h, false));
        EXPECT_EQ(dst, src) << c.f << " " << c.w << "x" << c.h;
    }
}

TEST(PixelConvertSwizzle, ComponentsMoveBetweenOrdersOfOneComponentType)
{
    struct Case {
        E_PIXEL_FORMAT s, d;
        Bytes in, expected; // two pixels
    };
    // The component letters follow memory order here, so A8R8G8B8 bytes 4, 1, 2, 3 are alpha 4,
    // red 1, green 2, blue 3 and become 1, 2, 3, 4 in R8G8B8A8. A luminance value is repeated into
    // red, green and blue, and its alpha, if there is one, moves to the alpha place.
    const Case cases[] = {
        {EPF_R8G8B8A8, EPF_B8G8R8A8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {EPF_A8R8G8B8, EPF_R8G8B8A8, {4, 1, 2, 3, 8, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {EPF_A8B8G8R8, EPF_R8G8B8, {4, 3, 2, 1, 8, 7, 6, 5}, {1, 2, 3, 5, 6, 7}},
        {EPF_R8G8B8A8, EPF_B8G8R8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 7, 6, 5}},
        {EPF_L8, EPF_R8G8B8, {9, 200}, {9, 9, 9, 200, 200, 200}},
        {EPF_A8L8, EPF_L8A8, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {EPF_L8A8, EPF_A8R8G8B8, {10, 20, 30, 40}, {20, 10, 10, 10, 40, 30, 30, 30}},
        {EPF_A8L8, EPF_R8G8B8A8, {20, 10, 40, 30}, {10, 10, 10, 20, 30, 30, 30, 40}},
        {EPF_R8G8B8, EPF_B8G8R8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        // Missing source components read as 0.
        {EPF_STENCIL8, EPF_R8G8B8, {7, 8}, {7, 0, 0, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes out(c.expected.size(), 0xEE);
        ASSERT_TRUE(pf::convert(c.s, c.in.data(), 0, c.d, out.data(), 0, 2, 1, false)) << c.s << " -> " << c.d;
        EXPECT_EQ(out, c.expected) << c.s << " -> " << c.d;
    }
}

TEST(PixelConvertSwizzle, FloatFormatsDropAlphaWithinOneComponentType)
{
    // The fourth and eighth values, 9 and 6, are the alphas and must be missing from the result.
    // Values outside 0 to 1 must pass through unclamped.
    const float rgba[8] = {0.5f, 1.5f, -2.0f, 9.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    float rgb[6] = {};
    ASSERT_TRUE(pf::convert(EPF_RGBA32F, rgba, 0, EPF_RGB32F, rgb, 0, 2, 1, false));
    const float expected[6] = {0.5f, 1.5f, -2.0f, 3.0f, 4.0f, 5.0f};
    // Comparing memory requires the floats to be moved bit for bit, with no arithmetic on them.
    EXPECT_EQ(0, std::memcmp(rgb, expected, sizeof rgb));

    // These are the half-float encodings of 1, 2, 3 and 4; the last is the alpha that gets
    // dropped.
    const uint16_t half4[4] = {0x3C00, 0x4000, 0x4200, 0x4400};
    uint16_t half3[3] = {};
    ASSERT_TRUE(pf::convert(EPF_RGBA16F, half4, 0, EPF_RGB16F, half3, 0, 1, 1, false));
    EXPECT_EQ(half3[0], 0x3C00);
    EXPECT_EQ(half3[1], 0x4000);
    EXPECT_EQ(half3[2], 0x4200);
}

TEST(PixelConvertSwizzle, InPlaceFlipSwizzlesEveryRowOnce)
{
    // Height 3: rows 0 and 2 trade places swizzled, row 1 is swizzled where it is.
    Bytes img = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
    // Each row is one pixel of four bytes. A middle row swizzled twice would come back as 11, 12,
    // 13, 14, so the expected 13, 12, 11, 14 proves a single pass.
    ASSERT_TRUE(pf::convert(EPF_R8G8B8A8, img.data(), 0, EPF_B8G8R8A8, img.data(), 0, 1, 3, true));
    EXPECT_EQ(img, (Bytes{23, 22, 21, 24, 13, 12, 11, 14, 3, 2, 1, 4}));
    // Without a flip only the component order is undone; the rows stay in the reversed order left
    // by the first call.
    ASSERT_TRUE(pf::convert(EPF_B8G8R8A8, img.data(), 0, EPF_R8G8B8A8, img.data(), 0, 1, 3, false));
    EXPECT_EQ(img, (Bytes{21, 22, 23, 24, 11, 12, 13, 14, 1, 2, 3, 4}));
}

TEST(PixelConvertDispatch, A8TakesThePackedConverterNotTheSwizzle)
{
    const Bytes a = {0x5A, 0xC3};
    Bytes out(8, 0);
    ASSERT_TRUE(pf::convert(EPF_A8, a.data(), 0, EPF_R8G8B8A8, out.data(), 0, 2, 1, false));
    // The swizzle reads missing components as 0 and would leave the colour bytes empty. The packed
    // converter repeats the alpha value in all four.
    EXPECT_EQ(out, (Bytes{0x5A, 0x5A, 0x5A, 0x5A, 0xC3, 0xC3, 0xC3, 0xC3}));
}

TEST(PixelConvertDispatch, EmptyRectanglesAnswerTrueAndWriteNothing)
{
    Bytes dst(16, 0xEE);
    const Bytes src = pattern(16);
    EXPECT_TRUE(pf::convert(EPF_R8G8B8A8, src.data(), 0, EPF_R5G6B5, dst.data(), 0, 0, 4, false));
    EXPECT_TRUE(pf::convert(EPF_R8G8B8A8, src.data(), 0, EPF_B8G8R8A8, dst.data(), 0, 4, 0, true));
    EXPECT_TRUE(pf::convert(EPF_L8, src.data(), 0, EPF_L8, dst.data(), 0, 0, 0, true));
    EXPECT_TRUE(pf::convert(EPF_R8G8B8A8, dst.data(), 0, EPF_R8G8B8A8, dst.data(), 0, 4, 0, true));
    // Null pointers are accepted here because there are no pixels to touch. With a 2 x 2 rectangle
    // they are refused, as MissingPixelMemoryIsRefused checks.
    EXPECT_TRUE(pf::convert(EPF_R8G8B8A8, nullptr, 0, EPF_L8, nullptr, 0, 0, 0, false));
    EXPECT_EQ(dst, Bytes(16, 0xEE));
}

TEST(PixelConvertDispatch, RefusalsLogTheirLineAndWriteNothing)
{
    struct Case {
        const char* what;
        E_PIXEL_FORMAT s, d;
        bool sameAddress;
        uint32_t srcPitch, dstPitch, w, h;
        bool flip;
        const char* message; // nullptr: refused without a line
    };
    // Each row should break one rule, so that its message identifies the check that fired. In
    // place, four pixels take 16 bytes as R8G8B8A8 but 8 as R5G6B5. A source pitch of 7 is below 2
    // * 4 = 8, and a destination pitch of 5 is below 2 * 3 = 6. The oversized row is 0x20000000 *
    // 16 = 2^33 bytes, whose low 32 bits are all zero, so a 32-bit product would hide it.
    const Case cases[] = {
        {"in place, pitches differ", EPF_R8G8B8A8, EPF_R8G8B8A8, true, 16, 20, 4, 2, false,
         "Bad conversion parameters: in-place conversion with different pitch"},
        {"in place, natural pitches differ", EPF_R8G8B8A8, EPF_R5G6B5, true, 0, 0, 4, 2, false,
         "in place conversion with different format pitches not supported"},
        {"in place, given pitches differ", EPF_R8G8B8A8, EPF_B8G8R8A8, true, 16, 32, 4, 2, false,
         "in place conversion with different format pitches not supported"},
        {"compressed destination", EPF_R8G8B8A8, EPF_COMPRESSED_RGBA_PVRTC_4BPP, false, 0, 0, 4, 4, false,
         "Compressed destination format not supported: COMPRESSED_RGBA_PVRTC_4BPP"},
        {"compressed destination, clipped name", EPF_R8G8B8A8, EPF_COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA, false, 0,
         0, 4, 4, false, "Compressed destination format not supported: OMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA"},
        {"DXT source", EPF_COMPRESSED_RGBA_S3TC_DXT1, EPF_R8G8B8A8, false, 0, 0, 4, 4, false,
         "decompression of DXT formats not implemented"},
        {"one-channel swizzle destination", EPF_A8L8, EPF_L8, false, 0, 0, 2, 2, false, nullptr},
        {"swizzle to a depth format", EPF_L16, EPF_DEPTH16, false, 0, 0, 2, 2, false, nullptr},
        {"swizzle to stencil", EPF_R8G8B8A8, EPF_STENCIL8, false, 0, 0, 2, 2, false, nullptr},
        {"packed STENCIL1", EPF_STENCIL1, EPF_R8G8B8A8, false, 0, 0, 8, 2, false, nullptr},
        {"packed STENCIL4", EPF_R5G6B5, EPF_STENCIL4, false, 0, 0, 2, 2, false, nullptr},
        {"float widening", EPF_RGB32F, EPF_RGBA32F, false, 0, 0, 2, 2, false,
         "handling floating point conversion (except swizzle from RGBA to RGB with same component type) not "
         "implemented yet"},
        {"float size change", EPF_RGB16F, EPF_RGB32F, false, 0, 0, 2, 2, false,
         "handling floating point conversion (except swizzle from RGBA to RGB with same component type) not "
         "implemented yet"},
        {"float to integer", EPF_RGBA32F, EPF_R8G8B8A8, false, 0, 0, 2, 2, false,
         "handling floating point conversion (except swizzle from RGBA to RGB with same component type) not "
         "implemented yet"},
        // Inputs no image can have.
        {"unknown source format", EPF_UNKNOWN, EPF_R8G8B8A8, false, 0, 0, 2, 2, false,
         "Bad conversion parameters: unknown pixel format"},
        {"format out of range", EPF_R8G8B8A8, static_cast<E_PIXEL_FORMAT>(300), false, 0, 0, 2, 2, false,
         "Bad conversion parameters: unknown pixel format"},
        {"source pitch shorter than a row", EPF_R8G8B8A8, EPF_B8G8R8A8, false, 7, 0, 2, 2, false,
         "Bad conversion parameters: pitch shorter than a row"},
        {"destination pitch shorter than a row", EPF_R8G8B8, EPF_R8G8B8, false, 0, 5, 2, 2, false,
         "Bad conversion parameters: pitch shorter than a row"},
        {"row past 32 bits", EPF_RGBA32F, EPF_RGB32F, false, 0, 0, 0x20000000, 1, false,
         "Bad conversion parameters: row too large"},
    };
    // The buffer covers the largest image of ordinary size in the table: 2 x 2 pixels of RGBA32F
    // take 64 bytes.
    const Bytes original = pattern(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        videotest::LogLines log;
        Bytes src = original;
        Bytes dst(64, 0xEE);
        // For in-place cases the output is the source copy, which is why src is compared with the
        // original as well as dst with its fill.
        uint8_t* out = c.sameAddress ? src.data() : dst.data();
        EXPECT_FALSE(pf::convert(c.s, src.data(), c.srcPitch, c.d, out, c.dstPitch, c.w, c.h, c.flip));
        EXPECT_EQ(src, original);
        EXPECT_EQ(dst, Bytes(64, 0xEE));
        // Some refusals are silent by design of the table, and an unexpected line fails the test
        // just as a missing one does.
        if (c.message == nullptr) {
            EXPECT_TRUE(log.lines().empty());
        } else {
            // The test has to stop on a wrong count, since the next lines index the first entry.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].text, c.message);
            EXPECT_EQ(log.lines()[0].level, lumora::ELL_ERROR);
        }
    }
}

TEST(PixelConvertDispatch, MissingPixelMemoryIsRefused)
{
    videotest::LogLines log;
    Bytes buf(16, 0);
    EXPECT_FALSE(pf::convert(EPF_R8G8B8A8, nullptr, 0, EPF_B8G8R8A8, buf.data(), 0, 2, 2, false));
    EXPECT_FALSE(pf::convert(EPF_R8G8B8A8, buf.data(), 0, EPF_R5G6B5, nullptr, 0, 2, 2, false));
    // Two null pointers are also equal addresses, so this call looks like an in-place copy with
    // nothing to do. It must still be refused, because the rectangle is not empty.
    EXPECT_FALSE(pf::convert(EPF_L8, nullptr, 0, EPF_L8, nullptr, 0, 2, 2, false));
    // Each of the three calls must log one line, though only the first line's text is compared.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text, "Bad conversion parameters: no pixel memory");
}

TEST(PixelConvertDispatch, InPlaceMatchesAConversionIntoAnotherBuffer)
{
    // Pairs of equal pixel size through each converter, heights odd and even, with and without flip.
    struct Case {
        E_PIXEL_FORMAT s, d;
    };
    const Case cases[] = {
        {EPF_R8G8B8A8, EPF_A8B8G8R8}, {EPF_L8A8, EPF_A8L8},       {EPF_R5G6B5, EPF_A4R4G4B4},
        {EPF_A8R8G8B8, EPF_A2B10G10R10}, {EPF_R5G6B5, EPF_L16},    {EPF_A4R4G4B4, EPF_L8A8},
        {EPF_L8, EPF_A8},             {EPF_R8G8B8, EPF_B8G8R8},   {EPF_RGBA32F, EPF_RGBA32F},
    };
    for (const Case& c : cases) {
        for (uint32_t h : {1u, 4u, 5u}) {
            for (bool flip : {false, true}) {
                SCOPED_TRACE(::testing::Message() << c.s << " -> " << c.d << " height " << h << (flip ? " flip" : ""));
                // In-place conversion needs one pitch for both sides, which works because the
                // formats of each pair have the same pixel size. Three R8G8B8A8 pixels take 12
                // bytes, giving a pitch of 14 with two bytes of padding.
                const uint32_t w = 3, pitch = pf::computePitch(c.s, w) + 2;
                const Bytes original = pattern(pitch * h, 3);
                Bytes expected(pitch * h, 0xEE);
                Bytes inPlace = original;
                ASSERT_TRUE(pf::convert(c.s, original.data(), pitch, c.d, expected.data(), pitch, w, h, flip));
                // This must match the call above even though each write destroys source pixels.
                // With a flip, both rows of a pair have to be read before either is replaced.
                ASSERT_TRUE(pf::convert(c.s, inPlace.data(), pitch, c.d, inPlace.data(), pitch, w, h, flip));
                const uint32_t row = pf::computePitch(c.d, w);
                // Whole buffers cannot be compared: the padding holds 0xEE in one and pattern
                // bytes in the other.
                EXPECT_EQ(rowsOf(inPlace, pitch, row, h), rowsOf(expected, pitch, row, h));
            }
        }
    }
}
