// CPU images: construction and level chains, pixel access, fill, clipped copies, blending and
// box-filter scaling.
#include "lumora/video/image/CImage.h"
#include "lumora/video/image/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;
using core::rect;
using core::vector2d;

namespace {

// The image goes straight into a counted pointer, so the tests never delete one themselves.
boost::intrusive_ptr<CImage> image(E_PIXEL_FORMAT format, int w, int h, bool mipmaps = false)
{
    return boost::intrusive_ptr<CImage>(new CImage(format, dimension2d<int>(w, h), mipmaps));
}

// Gives the raw bytes of level 0, for checks of the stored byte order that getPixel would hide by
// converting back.
const unsigned char* bytes(const CImage& i) { return static_cast<const unsigned char*>(i.getData()); }

// The pitch is width times bytes per pixel with no padding: 5 pixels of R8G8B8 give 15, not 16.
// The level count leaves out the base image, so a plain image reports 0.
TEST(Image, SizesPitchAndDataSizeFollowTheFormat)
{
    struct Case {
        E_PIXEL_FORMAT format;
        int w, h;
        std::uint32_t pitch, dataSize;
    } const cases[] = {
        {EPF_R8G8B8A8, 5, 3, 20, 60},
        {EPF_R8G8B8, 5, 2, 15, 30},
        {EPF_R5G6B5, 3, 3, 6, 18},
        {EPF_L8, 7, 1, 7, 7},
    };
    for (const Case& c : cases) {
        auto i = image(c.format, c.w, c.h);
        EXPECT_EQ(i->getPitch(), c.pitch) << c.format;
        EXPECT_EQ(i->getDataSize(), c.dataSize) << c.format;
        EXPECT_NE(i->getData(), nullptr);
        EXPECT_TRUE(i->ownsMemory());
        EXPECT_EQ(i->getMipMapCount(), 0u);
        EXPECT_FALSE(i->hasMipMaps());
    }
}

// The array of level pointers starts at level 1 and ends with a null: entry 0 is level 1, while
// getLevelData takes the level number itself. A 1 x 1 image has nothing below it, yet still gets
// an array that holds just the null.
TEST(Image, LevelChainIsAllocatedAndMarkedPerLevel)
{
    auto one = image(EPF_R8G8B8A8, 1, 1, true);
    EXPECT_EQ(one->getMipMapCount(), 0u);
    ASSERT_NE(one->getMipMapsData(), nullptr);
    EXPECT_EQ(one->getMipMapsData()[0], nullptr);

    auto odd = image(EPF_R8G8B8A8, 5, 3, true);
    ASSERT_EQ(odd->getMipMapCount(), 2u);
    // Each side is halved and rounded down, but never below 1: 5 x 3 gives 2 x 1, then 1 x 1.
    EXPECT_EQ(odd->getDimension(1), dimension2d<int>(2, 1));
    EXPECT_EQ(odd->getDimension(2), dimension2d<int>(1, 1));
    EXPECT_EQ(odd->getMipMapsData()[2], nullptr);
    // Level 1 holds 0x00 and level 2 0x0F.
    EXPECT_EQ(static_cast<unsigned char*>(odd->getMipMapsData()[0])[7], 0x00);
    EXPECT_EQ(static_cast<unsigned char*>(odd->getMipMapsData()[1])[3], 0x0F);

    auto deep = image(EPF_L8, 16, 1, true);
    EXPECT_EQ(deep->getMipMapCount(), 4u);
    // The mark grows by 0x0F a level, so level 3 holds 2 * 0x0F = 0x1E.
    EXPECT_EQ(static_cast<unsigned char*>(deep->getLevelData(3))[0], 0x1E);
}

// The sizes are computed from the base, whether or not the image has levels. At level 7, 256 gives
// 2 and 64 would give 0, which is raised to 1. Levels 32 and 40 are tested because shifting a
// 32-bit int that far is undefined in C++, so they cannot be left to a plain shift.
TEST(Image, DimensionOfDeepLevelsIsOne)
{
    auto i = image(EPF_R8G8B8A8, 256, 64);
    EXPECT_EQ(i->getDimension(7), dimension2d<int>(2, 1));
    EXPECT_EQ(i->getDimension(32), dimension2d<int>(1, 1));
    EXPECT_EQ(i->getDimension(40), dimension2d<int>(1, 1));
}

TEST(Image, PackedLevelsPointIntoTheBlockAndStopAtItsEnd)
{
    // 4 x 4 R8G8B8A8: levels of 64, 16 and 4 bytes.
    auto* block = new unsigned char[84];
    // The last argument hands the new[] block over for deletion, which is why the test does not
    // free it.
    boost::intrusive_ptr<CImage> i(new CImage(EPF_R8G8B8A8, dimension2d<int>(4, 4), block, 84, 2, true, true));
    ASSERT_EQ(i->getMipMapCount(), 2u);
    EXPECT_TRUE(i->hasMipMaps());
    EXPECT_EQ(i->getLevelData(1), block + 64);
    EXPECT_EQ(i->getLevelData(2), block + 80);
    EXPECT_EQ(i->getMipMapsData()[2], nullptr);

    // A block too short for the levels it claims keeps only those that fit.
    unsigned char shortBlock[70] = {};
    // Level 0 takes 64 of the 70 bytes and level 1 would need 16 of the remaining 6, so no level
    // is kept. The block is on the stack, hence the false: the image must not delete it.
    boost::intrusive_ptr<CImage> cut(new CImage(EPF_R8G8B8A8, dimension2d<int>(4, 4), shortBlock, 70, 2, true, false));
    EXPECT_EQ(cut->getMipMapCount(), 0u);
    // More levels than the chain has are not taken either.
    auto* big = new unsigned char[84];
    // A 4 x 4 base has only 2 x 2 and 1 x 1 below it, so the 9 levels claimed are cut to 2.
    boost::intrusive_ptr<CImage> many(new CImage(EPF_R8G8B8A8, dimension2d<int>(4, 4), big, 84, 9, true, true));
    EXPECT_EQ(many->getMipMapCount(), 2u);
}

// The first flag decides between a copy and the caller's own pointer. With a copy the image owns
// its memory; with the caller's pointer it does not, and the array has to outlive the image.
TEST(Image, CopiedAndGivenMemory)
{
    unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    boost::intrusive_ptr<CImage> copied(new CImage(EPF_R8G8B8A8, dimension2d<int>(2, 1), pixels, false, false));
    EXPECT_NE(copied->getData(), pixels);
    EXPECT_EQ(std::memcmp(copied->getData(), pixels, 8), 0);
    EXPECT_TRUE(copied->ownsMemory());
    boost::intrusive_ptr<CImage> kept(new CImage(EPF_R8G8B8A8, dimension2d<int>(2, 1), pixels, true, false));
    EXPECT_EQ(kept->getData(), pixels);
    EXPECT_FALSE(kept->ownsMemory());

    // Separate level blocks are copied level by level.
    unsigned char l1[4] = {9, 9, 9, 9};
    // The list of levels ends with a null, as in getMipMapsData. A 2 x 1 image has a single level
    // of 1 x 1, which is the 4 bytes of l1.
    void* levels[] = {l1, nullptr};
    boost::intrusive_ptr<CImage> withLevels(
        new CImage(EPF_R8G8B8A8, dimension2d<int>(2, 1), pixels, levels, false, false));
    ASSERT_EQ(withLevels->getMipMapCount(), 1u);
    EXPECT_NE(withLevels->getLevelData(1), l1);
    EXPECT_EQ(std::memcmp(withLevels->getLevelData(1), l1, 4), 0);
}

// The pixels would take nearly 2^64 bytes. Instead of a block that is too small, the image ends up
// with no data, no size and an unknown format.
TEST(Image, ImpossibleSizesGiveAnEmptyImage)
{
    auto huge = image(EPF_R8G8B8A8, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(huge->getData(), nullptr);
    EXPECT_EQ(huge->getColorFormat(), EPF_UNKNOWN);
    EXPECT_EQ(huge->getDimension(), dimension2d<int>(0, 0));
    // With no memory behind them, reading must give 0, and setPixel and fill must return without
    // writing.
    EXPECT_EQ(huge->getPixel(0, 0).color, 0u);
    huge->setPixel(0, 0, SColor(0xFFFFFFFF));
    huge->fill(SColor(0xFFFFFFFF));
}

// The format name gives the order of the bytes in memory, so R8G8B8A8 starts with red and A8R8G8B8
// with alpha. Channels a format lacks come back as fixed values: alpha 255 for R8G8B8, black for
// A8.
TEST(Image, PixelsAreStoredInTheFormatsByteOrder)
{
    SColor const c(0x40, 0x11, 0x22, 0x33); // a, r, g, b
    struct Case {
        E_PIXEL_FORMAT format;
        std::vector<int> stored;
        SColor readBack;
    } const cases[] = {
        {EPF_R8G8B8A8, {0x11, 0x22, 0x33, 0x40}, c},
        {EPF_B8G8R8A8, {0x33, 0x22, 0x11, 0x40}, c},
        {EPF_A8R8G8B8, {0x40, 0x11, 0x22, 0x33}, c},
        {EPF_R8G8B8, {0x11, 0x22, 0x33}, SColor(255, 0x11, 0x22, 0x33)},
        {EPF_A8, {0x40}, SColor(0x40, 0, 0, 0)},
    };
    for (const Case& k : cases) {
        auto i = image(k.format, 2, 2);
        i->setPixel(1, 1, c);
        // Pixel (1, 1) lies one row and one pixel in: 8 + 4 = 12 bytes for the 4-byte formats, 6 +
        // 3 = 9 for R8G8B8.
        const unsigned char* p = bytes(*i) + i->getPitch() + i->getBytesPerPixel();
        EXPECT_EQ(std::vector<int>(p, p + k.stored.size()), k.stored) << k.format;
        EXPECT_EQ(i->getPixel(1, 1), k.readBack) << k.format;
    }
}

// When a channel is widened, its top bits are repeated at the bottom, so that full intensity
// becomes 255 and not 248. Green 32 gives (32 << 2) | (32 >> 4) = 130.
TEST(Image, SixteenBitPixelsExpandByReplication)
{
    auto i = image(EPF_R5G6B5, 2, 1);
    auto* p = static_cast<unsigned char*>(i->getData());
    p[0] = 0xE0, p[1] = 0x07; // 0x07E0: green only
    p[2] = 0x00, p[3] = 0x04; // 0x0400: green 32 of 63
    EXPECT_EQ(i->getPixel(0, 0), SColor(255, 0, 255, 0));
    EXPECT_EQ(i->getPixel(1, 0).getGreen(), 130u);
    i->setPixel(0, 0, SColor(0, 0xFF, 0x80, 0x08));
    // Storing drops the low bits: 0xFF becomes 31, green 0x80 becomes 32 and blue 0x08 becomes 1.
    // The low byte comes first in memory, so the value is put together from p[0] and p[1] in that
    // order.
    EXPECT_EQ(p[0] | (p[1] << 8), 0xF800 | (0x80 << 3) | 1);

    auto a = image(EPF_A1R5G5B5, 1, 1);
    // Alpha 0x80 is enough to set the single alpha bit, which then reads back as 255.
    a->setPixel(0, 0, SColor(0x80, 0xFF, 0, 0x08));
    auto* q = static_cast<unsigned char*>(a->getData());
    EXPECT_EQ(q[0] | (q[1] << 8), 0x8000 | 0x7C00 | 1);
    EXPECT_EQ(a->getPixel(0, 0), SColor(255, 255, 0, 8));
}

TEST(Image, PixelsOutsideTheImageOrWithoutAccessAreIgnored)
{
    auto i = image(EPF_R8G8B8A8, 2, 2);
    i->fill(SColor(0x01020304));
    // One step outside on each side; 2 is the first column or row that no longer exists in a 2 x 2
    // image.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(i->getPixel(x, y).color, 0u);
        i->setPixel(x, y, SColor(0xFFFFFFFF));
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(i->getPixel(x, y).color, 0x01020304u);
    // L16 has no pixel access, so even a position inside the image reads as 0.
    auto l = image(EPF_L16, 1, 1);
    EXPECT_EQ(l->getPixel(0, 0).color, 0u);
}

// Filling works in 32-bit words. A 16-bit format therefore gets two pixels a word, and an odd
// pixel at the end keeps its old bytes.
TEST(Image, FillWritesWholeWordsOfSupportedFormats)
{
    auto i = image(EPF_B8G8R8A8, 3, 1);
    i->fill(SColor(0x40, 0x11, 0x22, 0x33));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(std::vector<int>(bytes(*i) + x * 4, bytes(*i) + x * 4 + 4), (std::vector<int>{0x33, 0x22, 0x11, 0x40}));

    // 3 x 1 R5G6B5 is 6 bytes: one word written, the last two bytes left.
    auto s = image(EPF_R5G6B5, 3, 1);
    std::memset(s->getData(), 0xAB, 6);
    s->fill(SColor(255, 255, 0, 0));
    EXPECT_EQ(std::vector<int>(bytes(*s), bytes(*s) + 6), (std::vector<int>{0x00, 0xF8, 0x00, 0xF8, 0xAB, 0xAB}));

    // Both images are whole words long, 12 and 4 bytes, so the untouched bytes show that the
    // format is refused and are not just a remainder.
    for (E_PIXEL_FORMAT f : {EPF_R8G8B8, EPF_A8}) {
        auto u = image(f, 4, 1);
        std::memset(u->getData(), 7, u->getDataSize());
        u->fill(SColor(0xFFFFFFFF));
        EXPECT_EQ(bytes(*u)[0], 7) << f;
    }
}

// At position -10 the first ten source columns fall off, so target column x gets source column x +
// 10. Column 10 would need source column 20, which does not exist, and stays 0.
TEST(Image, CopyToClipsAtTheTargetsLeftEdge)
{
    auto src = image(EPF_R8G8B8A8, 20, 1);
    for (int x = 0; x < 20; ++x)
        src->setPixel(x, 0, SColor(255, static_cast<unsigned>(x), 0, 0));
    auto dst = image(EPF_R8G8B8A8, 100, 1);
    dst->fill(SColor(0));
    src->copyTo(dst.get(), vector2d<int>(-10, 0));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(dst->getPixel(x, 0).getRed(), static_cast<unsigned>(x + 10));
    EXPECT_EQ(dst->getPixel(10, 0).color, 0u);
}

TEST(Image, CopyToClipsAgainstClipRectangleAndConverts)
{
    auto src = image(EPF_R8G8B8A8, 4, 4);
    src->fill(SColor(255, 10, 20, 30));
    auto dst = image(EPF_B8G8R8A8, 4, 4);
    dst->fill(SColor(0));
    // The lower right corner is exclusive, so the clip covers columns and rows 1 and 2.
    rect<int> const clip(1, 1, 3, 3);
    src->copyTo(dst.get(), vector2d<int>(0, 0), rect<int>(0, 0, 4, 4), &clip);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool const inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(dst->getPixel(x, y), inside ? SColor(255, 10, 20, 30) : SColor(0)) << x << "," << y;
        }
}

TEST(Image, CopyToNeverLeavesTheTargetOrTheSource)
{
    // A clip rectangle larger than the target and a source rectangle larger than the source:
    // only the overlapping pixels are written (ASan watches the blocks).
    auto src = image(EPF_R8G8B8A8, 4, 4);
    src->fill(SColor(0xFFFFFFFF));
    auto dst = image(EPF_R8G8B8A8, 3, 3);
    dst->fill(SColor(0));
    rect<int> const clip(-50, -50, 500, 500);
    // The source rectangle keeps its negative start: target (1, 1) belongs to source (-2, -2), and
    // source (0, 0) would land on (3, 3), just past the 3 x 3 target. So nothing is written at
    // all.
    src->copyTo(dst.get(), vector2d<int>(1, 1), rect<int>(-2, -2, 40, 40), &clip);
    EXPECT_EQ(dst->getPixel(0, 0).color, 0u);
    EXPECT_EQ(dst->getPixel(1, 0).color, 0u);
    EXPECT_EQ(dst->getPixel(2, 2).color, 0u); // source pixel (-1, -1) does not exist
    // The same oversized clip with a source rectangle that does overlap, to show that clipping
    // does not simply drop the whole copy.
    auto wide = image(EPF_R8G8B8A8, 2, 2);
    wide->fill(SColor(0));
    src->copyTo(wide.get(), vector2d<int>(0, 0), rect<int>(0, 0, 4, 4), &clip);
    EXPECT_EQ(wide->getPixel(1, 1).color, 0xFFFFFFFFu);
}

TEST(Image, CopyToALevelUsesThatLevelsPitch)
{
    auto src = image(EPF_R8G8B8A8, 2, 2);
    src->fill(SColor(0xFF0000FF));
    auto dst = image(EPF_R8G8B8A8, 8, 8, true);
    src->copyTo(dst.get(), vector2d<int>(2, 2), 1); // level 1 is 4 x 4
    const auto* level = static_cast<const unsigned char*>(dst->getLevelData(1));
    // Pixel (3, 3) is at byte (3 * 4 + 3) * 4 = 60 of the 64-byte level. With the 32-byte pitch of
    // level 0, row 3 would start at byte 96, outside the level.
    EXPECT_EQ(level[(3 * 4 + 3) * 4], 0xFF);
    // Pixel (1, 1) lies before the copy's start at (2, 2) and still holds the 0x00 that level 1
    // was created with.
    EXPECT_EQ(level[(1 * 4 + 1) * 4], 0x00);
    src->copyTo(dst.get(), vector2d<int>(0, 0), 9); // beyond the chain: nothing
}

TEST(Image, PVRTCImagesCopyOnlyIntoTheirOwnFormat)
{
    // 8 x 8 PVRTC 4 bpp: 2 x 2 blocks of 8 bytes (32 bytes, the minimum).
    std::vector<unsigned char> blocks(32);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<unsigned char>(i + 1);
    boost::intrusive_ptr<CImage> src(
        new CImage(EPF_COMPRESSED_RGBA_PVRTC_4BPP, dimension2d<int>(8, 8), blocks.data(), 32, 0, false, true));
    auto other = image(EPF_R8G8B8A8, 8, 8);
    other->fill(SColor(0x12345678));
    src->copyTo(other.get(), vector2d<int>(0, 0));
    EXPECT_EQ(other->getPixel(3, 3).color, 0x12345678u);

    boost::intrusive_ptr<CImage> same(new CImage(EPF_COMPRESSED_RGBA_PVRTC_4BPP, dimension2d<int>(8, 8)));
    // The source bytes run from 1 to 32 with no zero among them, so after clearing the target a
    // match can only come from the copy.
    std::memset(same->getData(), 0, same->getDataSize());
    src->copyTo(same.get(), vector2d<int>(0, 0));
    EXPECT_EQ(std::memcmp(same->getData(), blocks.data(), 32), 0);
}

// A conversion that cannot be done, here into PVRTC, leaves an image with no format, size or
// memory, not one with undefined pixels. Callers have to check the result, since the constructor
// returns normally.
TEST(Image, ConvertingConstructorConvertsOrEndsEmpty)
{
    auto src = image(EPF_R8G8B8A8, 2, 1);
    src->setPixel(0, 0, SColor(0x40, 0x11, 0x22, 0x33));
    boost::intrusive_ptr<CImage> bgra(new CImage(EPF_B8G8R8A8, src.get()));
    EXPECT_EQ(bgra->getPixel(0, 0), SColor(0x40, 0x11, 0x22, 0x33));
    EXPECT_EQ(bytes(*bgra)[0], 0x33);

    boost::intrusive_ptr<CImage> refused(new CImage(EPF_COMPRESSED_RGBA_PVRTC_4BPP, src.get()));
    EXPECT_EQ(refused->getColorFormat(), EPF_UNKNOWN);
    EXPECT_EQ(refused->getData(), nullptr);
    EXPECT_EQ(refused->getDimension(), dimension2d<int>(0, 0));
    EXPECT_EQ(refused->getDataSize(), 0u);
    EXPECT_FALSE(refused->ownsMemory());
}

// Pixel (x, y) of the new image is source pixel (x + 2, y + 1). Red and green hold the source
// coordinates, so a wrong offset can be read from the value.
TEST(Image, SubImageTakesTheSourceRegionAndZeroesWhatLiesOutside)
{
    auto src = image(EPF_R8G8B8A8, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src->setPixel(x, y, SColor(255, static_cast<unsigned>(x), static_cast<unsigned>(y), 0));
    boost::intrusive_ptr<CImage> sub(new CImage(src.get(), vector2d<int>(2, 1), dimension2d<int>(3, 2)));
    EXPECT_EQ(sub->getColorFormat(), EPF_R8G8B8A8);
    EXPECT_EQ(sub->getPixel(0, 0), SColor(255, 2, 1, 0));
    EXPECT_EQ(sub->getPixel(1, 1), SColor(255, 3, 2, 0));
    EXPECT_EQ(sub->getPixel(2, 0).color, 0u); // column 4 is outside the source
}

// One row of the blending table: alpha belongs to the source pixels, and color is the modulation
// passed to copyToWithAlpha.
struct BlendCase {
    E_PIXEL_FORMAT format;
    int alpha;
    SColor color;
    int expectedRed; // destination red 0, source red 200
};

// Alpha is widened by its top bit so that 255 counts as 256 and copies exactly: 128 becomes 129,
// and the modulated 254 becomes 255, which gives (100 * 255) >> 8 = 99. White must bypass the
// modulation, since 200 * 255 >> 8 would already lose one and give 199.
TEST(Image, BlendingTable)
{
    BlendCase const cases[] = {
        {EPF_R8G8B8A8, 0, SColor(0xFFFFFFFF), 0},
        {EPF_R8G8B8A8, 255, SColor(0xFFFFFFFF), 200},
        {EPF_R8G8B8A8, 128, SColor(0xFFFFFFFF), (200 * 129) >> 8},
        {EPF_B8G8R8A8, 128, SColor(0xFFFFFFFF), (200 * 129) >> 8},
        {EPF_A8R8G8B8, 255, SColor(0xFFFFFFFF), 200},
        {EPF_A8R8G8B8, 128, SColor(0xFFFFFFFF), (200 * 129) >> 8},
        // Colour modulation: red 200 * 128 >> 8 = 100, alpha 255 * 255 >> 8 = 254.
        {EPF_R8G8B8A8, 255, SColor(255, 128, 255, 255), (100 * 255) >> 8},
        {EPF_R8G8B8A8, 255, SColor(0, 255, 255, 255), 0},
    };
    for (const BlendCase& c : cases) {
        auto src = image(c.format, 2, 2);
        auto dst = image(c.format, 2, 2);
        src->fill(SColor(static_cast<unsigned>(c.alpha), 200, 50, 0));
        // The target starts with alpha 0, yet each case expects 255 afterwards, even where the
        // source is fully transparent.
        dst->fill(SColor(0, 0, 50, 0));
        src->copyToWithAlpha(dst.get(), vector2d<int>(0, 0), rect<int>(0, 0, 2, 2), c.color);
        EXPECT_EQ(dst->getPixel(1, 1).getRed(), static_cast<unsigned>(c.expectedRed)) << c.format << " " << c.alpha;
        EXPECT_EQ(dst->getPixel(1, 1).getAlpha(), 255u);
    }
}

TEST(Image, BlendingClipsAndSkipsOtherFormats)
{
    auto src = image(EPF_R8G8B8A8, 4, 4);
    src->fill(SColor(255, 200, 0, 0));
    auto dst = image(EPF_R8G8B8A8, 4, 4);
    dst->fill(SColor(0));
    // Only columns 2 and 3 of row 3 lie inside the target. The pixels checked at (1, 3) and (3, 2)
    // are direct neighbours of that strip.
    src->copyToWithAlpha(dst.get(), vector2d<int>(2, 3), rect<int>(0, 0, 4, 4), SColor(0xFFFFFFFF));
    EXPECT_EQ(dst->getPixel(1, 3).color, 0u);
    EXPECT_EQ(dst->getPixel(2, 3).getRed(), 200u);
    EXPECT_EQ(dst->getPixel(3, 2).color, 0u);

    // Unlike copyTo, blending does not convert: with different formats the target stays as it was.
    auto other = image(EPF_B8G8R8A8, 4, 4);
    other->fill(SColor(0));
    src->copyToWithAlpha(other.get(), vector2d<int>(0, 0), rect<int>(0, 0, 4, 4), SColor(0xFFFFFFFF));
    EXPECT_EQ(other->getPixel(0, 0).color, 0u);
}

// With one alpha bit there is nothing to mix: a source pixel either replaces the target or leaves
// it alone. The transparent pixel is blue, so that it would be seen if it were written.
TEST(Image, SixteenBitBlendKeepsDestinationUnderTransparentPixels)
{
    auto src = image(EPF_A1R5G5B5, 2, 1);
    auto dst = image(EPF_A1R5G5B5, 2, 1);
    src->setPixel(0, 0, SColor(255, 255, 0, 0));
    src->setPixel(1, 0, SColor(0, 0, 0, 255));
    dst->fill(SColor(255, 0, 255, 0));
    src->copyToWithAlpha(dst.get(), vector2d<int>(0, 0), rect<int>(0, 0, 2, 1), SColor(0xFFFFFFFF));
    EXPECT_EQ(dst->getPixel(0, 0), SColor(255, 255, 0, 0));
    EXPECT_EQ(dst->getPixel(1, 0), SColor(255, 0, 255, 0));

    // Modulated by half-intensity red: 31 * 16 >> 5 = 15.
    dst->fill(SColor(255, 0, 255, 0));
    // Red 128 is cut to 5 bits, 128 >> 3 = 16. The modulation keeps the alpha bit, so the second
    // pixel is still skipped.
    src->copyToWithAlpha(dst.get(), vector2d<int>(0, 0), rect<int>(0, 0, 2, 1), SColor(255, 128, 0, 0));
    auto* p = static_cast<const unsigned char*>(dst->getData());
    EXPECT_EQ(p[0] | (p[1] << 8), 0x8000 | (15 << 10));
    EXPECT_EQ(dst->getPixel(1, 0), SColor(255, 0, 255, 0));
}

// Red is x * 10 + y, so each source pixel has its own value. The last square sums to 110 and gives
// 27, cut from 27.5.
TEST(Image, ScalingAveragesSquares)
{
    auto src = image(EPF_R8G8B8A8, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src->setPixel(x, y, SColor(255, static_cast<unsigned>(x * 10 + y), 0, 0));
    auto dst = image(EPF_R8G8B8A8, 2, 2);
    src->copyToScaling(dst.get());
    // Top-left square: 0, 1, 10, 11 → 5 (truncated from 5.5).
    EXPECT_EQ(dst->getPixel(0, 0).getRed(), 5u);
    EXPECT_EQ(dst->getPixel(1, 1).getRed(), (22 + 23 + 32 + 33) / 4u);
    EXPECT_EQ(dst->getPixel(1, 1).getAlpha(), 255u);
}

// Going from 3 to 2 pixels, each target pixel covers 1.5 source pixels, and the middle one counts
// half on both sides.
TEST(Image, ScalingWeightsSharedPixels)
{
    auto src = image(EPF_R8G8B8A8, 3, 1);
    src->setPixel(0, 0, SColor(255, 0, 0, 0));
    src->setPixel(1, 0, SColor(255, 90, 0, 0));
    src->setPixel(2, 0, SColor(255, 180, 0, 0));
    std::vector<unsigned char> out(8);
    src->copyToScaling(out.data(), 2, 1, EPF_R8G8B8A8);
    // (0 + 0.5 * 90) / 1.5 = 30 and (0.5 * 90 + 180) / 1.5 = 150.
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[4], 150);
    // Bias is added before the division.
    src->copyToScaling(out.data(), 2, 1, EPF_R8G8B8A8, 0, 3);
    // (45 + 3) / 1.5 = 32; adding the bias after the division would give 33.
    EXPECT_EQ(out[0], 32);
}

TEST(Image, EnlargingStaysInsideTheSource)
{
    // 3 -> 21 puts the last edge at 3.0000002: the loops must not read row or column 3.
    auto src = image(EPF_R8G8B8A8, 3, 3);
    // With a single colour throughout, the average has to be that colour again, so a larger
    // difference points to wrong weights or to pixels from outside the source.
    src->fill(SColor(255, 77, 77, 77));
    auto dst = image(EPF_R8G8B8A8, 21, 21);
    src->copyToScaling(dst.get());
    // Single-precision weights may truncate a channel by one.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            SColor const c = dst->getPixel(x, y);
            ASSERT_NEAR(c.getRed(), 77, 1) << x << "," << y;
            ASSERT_NEAR(c.getAlpha(), 255, 1) << x << "," << y;
        }
}

// Full red is 31 in 5 bits and must survive unpacking, averaging and packing without dropping to
// 30, which would read back as 247.
TEST(Image, ScalingThroughPackedFormats)
{
    auto src = image(EPF_R5G6B5, 4, 2);
    src->fill(SColor(255, 255, 0, 0));
    auto dst = image(EPF_R5G6B5, 2, 1);
    src->copyToScaling(dst.get());
    EXPECT_EQ(dst->getPixel(0, 0), SColor(255, 255, 0, 0));
    EXPECT_EQ(dst->getPixel(1, 0), SColor(255, 255, 0, 0));
}

// With equal sizes there is nothing to filter, but the formats differ, so the copy still has to
// convert.
TEST(Image, EqualSizesCopy)
{
    auto src = image(EPF_R8G8B8A8, 2, 2);
    src->fill(SColor(0x11223344));
    auto dst = image(EPF_B8G8R8A8, 2, 2);
    src->copyToScalingBoxFilter(dst.get());
    EXPECT_EQ(dst->getPixel(1, 1), SColor(0x11223344));
    // A null target must be ignored without a crash; there is no result to check.
    src->copyToScaling(nullptr);
}

} // namespace
