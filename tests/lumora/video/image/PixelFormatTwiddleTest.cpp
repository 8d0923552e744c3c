// PVRTC twiddled block order and the block copy between twiddled images.
#include "lumora/video/image/PixelFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;
using lumora::core::dimension2d;
using lumora::core::rect;
using lumora::core::vector2d;

namespace {

// Morton order written as a plain loop over the bits, for comparison with the engine's form.
uint64_t referenceTwiddle(uint32_t w, uint32_t h, uint32_t x, uint32_t y)
{
    // n ends as the smallest exponent with 2^n >= the shorter side: a side of 4 gives 2, a side of
    // 5 gives 3. The 64-bit one and the n < 32 bound keep the shift defined even for a side above
    // 2^31.
    const uint32_t m = w < h ? w : h;
    unsigned n = 0;
    while (n < 32 && (uint64_t{1} << n) < m)
        ++n;
    uint64_t r = 0;
    // Interleaves the low n bits of both coordinates, y on the even positions and x on the odd
    // ones. For x = 3, y = 1, n = 2, y gives 1 and x gives 2 + 8, so the index is 11.
    for (unsigned k = 0; k < n; ++k)
        r += (uint64_t((y >> k) & 1) << (2 * k)) + (uint64_t((x >> k) & 1) << (2 * k + 1));
    // For a square grid either choice gives the same result, since a coordinate inside it has no
    // bits left above n.
    const uint64_t longer = h >= w ? y : x;
    // The bits left over from the longer side select a square tile of 4^n blocks. On an 8 x 2
    // grid, n is 1; for (5, 1) the interleaved part is 3 and (5 >> 1) << 2 adds 8, giving 11. With
    // n = 32 the left shift would be by 64, which is undefined for a 64-bit value, hence the
    // guard.
    return r + (n < 32 ? (longer >> n) << (2 * n) : 0);
}

} // namespace

TEST(PixelFormatTwiddle, FourByFourGridOrder)
{
    // Indexed as [y][x], so one step right from the origin adds 2 and one step down adds 1.
    // Swapping the roles of x and y in the engine would transpose this table.
    const uint32_t expected[4][4] = {{0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pf::twiddleUV(4, 4, x, y), expected[y][x]) << x << "," << y;
}

TEST(PixelFormatTwiddle, NonSquareGridsAreRowsOrColumnsOfSquareTiles)
{
    struct Case {
        uint32_t w, h, x, y, expected;
    };
    // Grids come in mirrored pairs, wide and tall, so that both choices of the longer side are
    // used. For 8 x 4 at (7, 3) the low two bits of each coordinate interleave to 15 and 7 >> 2
    // adds one tile of 16, giving 31. With a side of 1 or 0 nothing is interleaved and the index
    // is simply the other coordinate.
    const Case cases[] = {
        {8, 2, 5, 1, 11}, {2, 8, 1, 5, 11}, {1, 4, 0, 3, 3}, {4, 1, 3, 0, 3},
        {1, 1, 0, 0, 0},  {0, 5, 0, 4, 4},  {8, 4, 7, 3, 31}, {4, 8, 3, 7, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::twiddleUV(c.w, c.h, c.x, c.y), c.expected) << c.w << "x" << c.h << " " << c.x << "," << c.y;
}

TEST(PixelFormatTwiddle, PowerOfTwoGridsAreABijectionOntoTheirIndices)
{
    for (uint32_t w = 1; w <= 64; w *= 2) {
        for (uint32_t h = 1; h <= 64; h *= 2) {
            // There are w * h positions and as many indices, so if each index is in range and none
            // repeats, each one is hit exactly once; no separate check for gaps is needed.
            std::vector<bool> seen(w * h, false);
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t i = pf::twiddleUV(w, h, x, y);
                    // Must stay an ASSERT placed before seen[i] is read: with an EXPECT the test
                    // would go on and index the vector past its end.
                    ASSERT_LT(i, w * h) << w << "x" << h;
                    ASSERT_FALSE(seen[i]) << w << "x" << h << " " << x << "," << y;
                    seen[i] = true;
                    ASSERT_EQ(i, referenceTwiddle(w, h, x, y));
                }
            }
        }
    }
}

TEST(PixelFormatTwiddle, LargeGridsNeedNoShiftPastTheWord)
{
    // A side of 65536 needs 16 bits per coordinate, so the last position fills the 32-bit result
    // exactly.
    EXPECT_EQ(pf::twiddleUV(65536, 65536, 65535, 65535), 0xFFFFFFFFu);
    EXPECT_EQ(pf::twiddleUV(1, 0xFFFFFFFF, 0, 0xFFFFFFFE), 0xFFFFFFFEu);
    // A shorter side above 2^31 gives n = 32, where shifting a 32-bit value by n is undefined. The
    // coordinates here are tiny, so the right answers are known without relying on the leftover
    // bits.
    EXPECT_EQ(pf::twiddleUV(0xFFFFFFFF, 0xFFFFFFFF, 0, 0), 0u);
    EXPECT_EQ(pf::twiddleUV(0xFFFFFFFF, 0xFFFFFFFF, 0, 1), 1u);
    // Here n is 31 and the leftover bits would move by 62, again more than a 32-bit word allows.
    // The x bit still has to land on position 1, giving 2.
    EXPECT_EQ(pf::twiddleUV(0x80000000, 0x80000000, 1, 0), 2u);
}

namespace {

// A twiddled image whose every 8-byte block holds its block index in each byte.
std::vector<uint8_t> numberedImage(E_PIXEL_FORMAT f, int w, int h)
{
    std::vector<uint8_t> data(pf::computeSizeInBytes(f, uint32_t(w), uint32_t(h)));
    // Eight bytes is the size of one PVRTC block in both bit rates. The number is cut to a byte,
    // so it identifies a block without repeats up to 256 blocks; the largest image used here has
    // 64.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i / 8);
    return data;
}

uint8_t blockByte(const std::vector<uint8_t>& img, uint32_t index)
{
    // Reads the first byte of the block; at() throws instead of reading past the end if the index
    // is too large.
    return img.at(index * 8);
}

} // namespace

TEST(PixelFormatCopyTwiddling, CopiesTheRectangleRoundedOutwardToWholeBlocks)
{
    struct Case {
        E_PIXEL_FORMAT f;
        // The right and lower edges are exclusive. For a 4 x 4 block, x from 5 to 11 starts in
        // block 1 and ends inside block 2, and y from 9 to 15 covers blocks 2 and 3, the same as
        // the aligned rectangle (4, 8, 12, 16).
        rect<int> r;
        // Rounded down to a block: (7, 3) with 4 x 4 blocks means block (1, 0), just like (4, 0).
        vector2d<int> pos;
    };
    // 4bpp blocks are 4 x 4 pixels, 2bpp blocks 8 x 4; both rectangles of a format cover the same blocks.
    const Case cases[] = {
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, rect<int>(4, 8, 12, 16), vector2d<int>(4, 0)},
        {EPF_COMPRESSED_RGBA_PVRTC_4BPP, rect<int>(5, 9, 11, 15), vector2d<int>(7, 3)},
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, rect<int>(8, 8, 24, 16), vector2d<int>(8, 0)},
        {EPF_COMPRESSED_RGBA_PVRTC_2BPP, rect<int>(9, 11, 17, 13), vector2d<int>(15, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        const auto& d = pf::detail::getDesc(c.f);
        const int bw = d.BlockWidth, bh = d.BlockHeight;
        // The two images have different block grids, 8 x 8 and 4 x 4, so a copy that took offsets
        // in bytes instead of computing the index in each grid would not pass.
        const dimension2d<int> srcSize(8 * bw, 8 * bh), dstSize(4 * bw, 4 * bh);
        const std::vector<uint8_t> src = numberedImage(c.f, srcSize.Width, srcSize.Height);
        // 0xEE is 238, above the highest source block number of 63, so a copied block cannot be
        // mistaken for an untouched one.
        std::vector<uint8_t> dst(pf::computeSizeInBytes(c.f, uint32_t(dstSize.Width), uint32_t(dstSize.Height)), 0xEE);

        pf::copyTwiddling(c.f, src.data(), srcSize, c.r, dst.data(), dstSize, c.pos);

        // Source blocks x 1..2, y 2..3 land on destination blocks x 1..2, y 0..1.
        std::set<uint32_t> written;
        for (uint32_t j = 0; j < 2; ++j) {
            for (uint32_t i = 0; i < 2; ++i) {
                // For i = j = 0 the destination block (1, 0) has index 2 and the source block (1,
                // 2) has index 6, so the eight bytes of block 2 must read 6.
                const uint32_t to = pf::twiddleUV(4, 4, 1 + i, j);
                const uint32_t from = pf::twiddleUV(8, 8, 1 + i, 2 + j);
                for (uint32_t b = 0; b < 8; ++b)
                    EXPECT_EQ(dst[to * 8 + b], from) << i << "," << j;
                written.insert(to);
            }
        }
        // The other twelve destination blocks must still hold the fill value.
        for (uint32_t k = 0; k < 16; ++k)
            if (!written.count(k)) {
                EXPECT_EQ(blockByte(dst, k), 0xEE) << "block " << k << " was touched";
            }
    }
}

TEST(PixelFormatCopyTwiddling, BlocksOutsideEitherImageAreSkipped)
{
    const E_PIXEL_FORMAT f = EPF_COMPRESSED_RGB_PVRTC_4BPP;
    const dimension2d<int> size(16, 16); // 4 x 4 blocks, 128 bytes
    const std::vector<uint8_t> src = numberedImage(f, 16, 16);

    struct Case {
        const char* what;
        rect<int> r;
        vector2d<int> pos;
        int expectedBlocks;
    };
    // Counts follow from clipping on both sides. A destination of (8, 12) starts at block (2, 3)
    // and leaves 2 x 1 blocks; (-4, -8) starts at block (-1, -2) and leaves 3 x 2. In the huge
    // rectangle the corner at INT_MIN maps to the destination origin, which puts source block 0
    // about 2^29 blocks beyond it, so nothing lands. Rounding INT_MAX up to a whole block must not
    // overflow an int.
    const Case cases[] = {
        {"whole image", rect<int>(0, 0, 16, 16), vector2d<int>(0, 0), 16},
        {"inverted rectangle", rect<int>(12, 12, 4, 4), vector2d<int>(0, 0), 0},
        {"empty rectangle", rect<int>(4, 4, 4, 8), vector2d<int>(0, 0), 0},
        {"rectangle past the source", rect<int>(8, 8, 64, 64), vector2d<int>(0, 0), 4},
        {"negative rectangle", rect<int>(-8, -8, 4, 4), vector2d<int>(0, 0), 1},
        {"destination past the image", rect<int>(0, 0, 16, 16), vector2d<int>(8, 12), 2},
        {"negative destination", rect<int>(0, 0, 16, 16), vector2d<int>(-4, -8), 6},
        {"far destination", rect<int>(0, 0, 16, 16), vector2d<int>(INT_MAX, INT_MAX), 0},
        {"huge rectangle", rect<int>(INT_MIN, INT_MIN, INT_MAX, INT_MAX), vector2d<int>(0, 0), 0},
        {"rectangle to the end of the range", rect<int>(0, 0, INT_MAX, INT_MAX), vector2d<int>(0, 0), 16},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(128, 0xEE);
        // The time bound fails a copy that walks the whole requested rectangle and tests block by
        // block: the largest one spans about 2^30 blocks per side. The range has to be clipped
        // before the loops.
        const auto start = std::chrono::steady_clock::now();
        pf::copyTwiddling(f, src.data(), size, c.r, dst.data(), size, c.pos);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
        // Source numbers run from 0 to 15, so a block that differs from 0xEE was written.
        int changed = 0;
        for (uint32_t k = 0; k < 16; ++k)
            changed += blockByte(dst, k) != 0xEE;
        EXPECT_EQ(changed, c.expectedBlocks) << c.what;
    }
}

TEST(PixelFormatCopyTwiddling, GridsThatAreNotPowersOfTwoStayInsideTheirBuffers)
{
    // 12 x 12 pixels is 3 x 3 blocks (72 bytes), yet its twiddled indices run up to 15.
    const E_PIXEL_FORMAT f = EPF_COMPRESSED_RGBA_PVRTC_4BPP;
    const dimension2d<int> size(12, 12);
    const std::vector<uint8_t> src = numberedImage(f, 12, 12);
    ASSERT_EQ(src.size(), 72u);
    std::vector<uint8_t> dst(72, 0xEE);
    pf::copyTwiddling(f, src.data(), size, rect<int>(0, 0, 12, 12), dst.data(), size, vector2d<int>(0, 0));
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            // Both images have the same grid, so source and destination indices agree. Positions
            // (2, 1) and (2, 2) have indices 9 and 12, past the nine blocks held, and are left out
            // of the comparison; the other seven must be copied.
            const uint32_t i = pf::twiddleUV(3, 3, x, y);
            if (i < 9) {
                EXPECT_EQ(blockByte(dst, i), i);
            }
        }
    }
}

TEST(PixelFormatCopyTwiddling, ImagesSmallerThanABlockCopyTheirFirstBlock)
{
    // 4 x 4 pixels of 2bpp PVRTC: no whole 8 x 4 block, one partial block, 32 bytes held.
    const E_PIXEL_FORMAT f = EPF_COMPRESSED_RGB_PVRTC_2BPP;
    const std::vector<uint8_t> src = numberedImage(f, 4, 4);
    std::vector<uint8_t> dst(32, 0xEE);
    pf::copyTwiddling(f, src.data(), dimension2d<int>(4, 4), rect<int>(0, 0, 4, 4), dst.data(),
                      dimension2d<int>(4, 4), vector2d<int>(0, 0));
    // Block 0 carries the number 0, so the change from 0xEE shows that the partial block was
    // rounded up to one block. Block 1 lies in the buffer but outside the image's grid and must
    // keep its fill.
    EXPECT_EQ(blockByte(dst, 0), 0);
    EXPECT_EQ(blockByte(dst, 1), 0xEE);
}

TEST(PixelFormatCopyTwiddling, UnusableArgumentsCopyNothing)
{
    const E_PIXEL_FORMAT f = EPF_COMPRESSED_RGB_PVRTC_4BPP;
    const std::vector<uint8_t> src = numberedImage(f, 16, 16);
    std::vector<uint8_t> dst(128, 0xEE);
    const dimension2d<int> size(16, 16);
    const rect<int> all(0, 0, 16, 16);
    const vector2d<int> origin(0, 0);
    // Each call spoils one argument and leaves the rest usable. They share one destination, so the
    // single comparison at the end catches a write by whichever call had a destination to write
    // to; the call with a null destination has merely to return.
    pf::copyTwiddling(EPF_UNKNOWN, src.data(), size, all, dst.data(), size, origin);
    pf::copyTwiddling(static_cast<E_PIXEL_FORMAT>(99), src.data(), size, all, dst.data(), size, origin);
    pf::copyTwiddling(f, nullptr, size, all, dst.data(), size, origin);
    pf::copyTwiddling(f, src.data(), size, all, nullptr, size, origin);
    pf::copyTwiddling(f, src.data(), dimension2d<int>(-16, 16), all, dst.data(), size, origin);
    pf::copyTwiddling(f, src.data(), size, all, dst.data(), dimension2d<int>(16, 0), origin);
    EXPECT_EQ(dst, std::vector<uint8_t>(128, 0xEE));
}
