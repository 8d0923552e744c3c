// BMP files, assembled field by field: every bit depth, palettes, bit-field masks, run-length
// streams, row order, and malformed headers.
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/CImageLoaderBMP.h"
#include "vnf/base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

struct Bmp {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> entries; // palette or masks
    std::vector<std::uint8_t> pixels;
    std::uint32_t imageSize = 0;
    std::int64_t dataOffset = -1; // default: right after the entries
};

std::vector<std::uint8_t> bmp(const Bmp& b)
{
    std::vector<std::uint8_t> out;
    vnf::ByteWriter w(out);
    std::uint32_t const offset =
        b.dataOffset >= 0 ? static_cast<std::uint32_t>(b.dataOffset) : 54 + static_cast<std::uint32_t>(b.entries.size()) * 4;
    w.bytes("BM").u32(0).u32(0).u32(offset).u32(40).i32(b.width).i32(b.height).u16(1).u16(b.bpp);
    w.u32(b.compression).u32(b.imageSize).zeros(16);
    for (std::uint32_t e : b.entries)
        w.u32(e);
    w.bytes(b.pixels.data(), b.pixels.size());
    return out;
}

boost::intrusive_ptr<CImage> load(const Bmp& b, const char* name = "t.bmp")
{
    auto file = imagetest::readFile(bmp(b), name);
    return CImageLoaderBMP().loadImage(file.get());
}

std::vector<std::uint8_t> pixels(const CImage& image)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getData());
    return std::vector<std::uint8_t>(p, p + image.getDataSize());
}

TEST(Bmp, TwentyFourBitRowsArePaddedAndStoredBottomUp)
{
    Bmp b;
    b.width = 3;
    b.height = 2;
    // Rows of 9 bytes padded to 12; the bottom row comes first.
    b.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    auto image = load(b);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_R8G8B8);
    EXPECT_EQ(pixels(*image), (std::vector<std::uint8_t>{13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
    // A negative height stores rows top first.
    b.height = -2;
    auto topDown = load(b);
    ASSERT_TRUE(topDown);
    EXPECT_EQ(topDown->getPixel(0, 0), SColor(255, 3, 2, 1));
}

TEST(Bmp, EightBitPaletteSkipsRowPadding)
{
    Bmp b;
    b.width = 3;
    b.height = 1;
    b.bpp = 8;
    b.entries = {0x000000FF, 0x0000FF00, 0x00FF0000}; // blue, green, red (B, G, R, reserved)
    b.pixels = {2, 1, 0, 0xEE};
    auto image = load(b);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_R5G5B5A1);
    EXPECT_EQ(image->getPixel(0, 0).color, 0u); // no pixel access for R5G5B5A1; check the words
    const auto* p = static_cast<const std::uint8_t*>(image->getData());
    auto word = [&](int x) { return p[x * 2] | (p[x * 2 + 1] << 8); };
    EXPECT_EQ(word(0), 0xF801); // red, opaque
    EXPECT_EQ(word(1), 0x07C1); // green
    EXPECT_EQ(word(2), 0x003F); // blue
}

TEST(Bmp, OneBitFilesAreBlackAndWhite)
{
    Bmp b;
    b.width = 10;
    b.height = 1;
    b.bpp = 1;
    b.entries = {0x00FF0000, 0x0000FF00}; // ignored
    b.pixels = {0xA0, 0x40, 0, 0};
    auto image = load(b);
    ASSERT_TRUE(image);
    const auto* p = static_cast<const std::uint8_t*>(image->getData());
    auto word = [&](int x) { return p[x * 2] | (p[x * 2 + 1] << 8); };
    EXPECT_EQ(word(0), 0xFFFF);
    EXPECT_EQ(word(1), 0x0001);
    EXPECT_EQ(word(2), 0xFFFF);
    EXPECT_EQ(word(9), 0xFFFF);
    EXPECT_EQ(word(8), 0x0001);
}

TEST(Bmp, PaletteShorterThanItsIndicesGivesOpaqueBlack)
{
    Bmp b;
    b.width = 2;
    b.bpp = 4;
    b.entries = {0x00FFFFFF};
    b.pixels = {0x0F, 0, 0, 0};
    auto image = load(b);
    ASSERT_TRUE(image);
    const auto* p = static_cast<const std::uint8_t*>(image->getData());
    EXPECT_EQ(p[0] | (p[1] << 8), 0xFFFF);
    EXPECT_EQ(p[2] | (p[3] << 8), 0x0001);
}

TEST(Bmp, SixteenBitFilesWithAndWithoutMasks)
{
    Bmp plain;
    plain.width = 2;
    plain.bpp = 16;
    plain.pixels = {0x00, 0x7C, 0x1F, 0x00}; // red, blue; alpha bit clear
    auto image = load(plain);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_R5G5B5A1);
    const auto* p = static_cast<const std::uint8_t*>(image->getData());
    EXPECT_EQ(p[0] | (p[1] << 8), 0xF801);
    EXPECT_EQ(p[2] | (p[3] << 8), 0x003F);

    Bmp masks = plain;
    masks.compression = 3;
    masks.entries = {0xF800, 0x07E0, 0x001F};
    masks.pixels = {0x34, 0x12, 0xFF, 0xFF};
    auto rgb = load(masks);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->getColorFormat(), EPF_R5G6B5);
    EXPECT_EQ(pixels(*rgb), (std::vector<std::uint8_t>{0x34, 0x12, 0xFF, 0xFF}));

    // 4-4-4 masks leave the top bits for alpha: without a fourth mask they are set.
    masks.entries = {0x0F00, 0x00F0, 0x000F};
    masks.pixels = {0x21, 0x03, 0x00, 0x00};
    auto argb = load(masks);
    ASSERT_TRUE(argb);
    EXPECT_EQ(argb->getColorFormat(), EPF_R4G4B4A4);
    const auto* q = static_cast<const std::uint8_t*>(argb->getData());
    EXPECT_EQ(q[0] | (q[1] << 8), 0x321F);
}

TEST(Bmp, ThirtyTwoBitAlpha)
{
    Bmp b;
    b.width = 1;
    b.bpp = 32;
    b.pixels = {1, 2, 3, 4};
    auto plain = load(b);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getColorFormat(), EPF_B8G8R8A8);
    EXPECT_EQ(plain->getPixel(0, 0), SColor(4, 3, 2, 1));

    b.compression = 3;
    b.entries = {0x00FF0000, 0x0000FF00, 0x000000FF};
    auto three = load(b);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->getPixel(0, 0).getAlpha(), 4u); // alpha as stored
    b.entries.push_back(0);
    auto four = load(b);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->getPixel(0, 0).getAlpha(), 255u); // opaque
}

TEST(Bmp, RunLengthEightStream)
{
    Bmp b;
    b.width = 4;
    b.height = 2;
    b.bpp = 8;
    b.compression = 1;
    b.entries.resize(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        b.entries[i] = i; // blue = index
    b.pixels = {0x03, 0x41, 0x00, 0x00, 0x02, 0x42, 0x00, 0x01};
    auto image = load(b);
    ASSERT_TRUE(image);
    const auto* p = static_cast<const std::uint8_t*>(image->getData());
    auto blue = [&](int x, int y) { return ((p[(y * 4 + x) * 2] | (p[(y * 4 + x) * 2 + 1] << 8)) >> 1) & 0x1F; };
    // Stored bottom-up: the first decoded row (41 41 41) is the image's bottom row.
    EXPECT_EQ(blue(0, 1), 0x41 >> 3);
    EXPECT_EQ(blue(2, 1), 0x41 >> 3);
    EXPECT_EQ(blue(3, 1), 0);
    EXPECT_EQ(blue(1, 0), 0x42 >> 3);
    EXPECT_EQ(blue(2, 0), 0);
}

TEST(Bmp, RunLengthFourStreamAndMoves)
{
    Bmp b;
    b.width = 6;
    b.height = 2;
    b.bpp = 4;
    b.compression = 2;
    for (std::uint32_t i = 0; i < 16; ++i)
        b.entries.push_back(i * 16); // blue = index * 16
    // Row 0: a run of 3 of 0x12 (1, 2, 1), an absolute run of 3 nibbles 3, 4, 5 (two bytes, padded
    // to even); row 1: move right by 1 and a run of 2 of 0x77.
    b.pixels = {0x03, 0x12, 0x00, 0x03, 0x34, 0x50, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x02, 0x77, 0x00, 0x01};
    auto image = load(b);
    ASSERT_TRUE(image);
    const auto* p = static_cast<const std::uint8_t*>(image->getData());
    auto index = [&](int x, int y) {
        int const v = p[(y * 6 + x) * 2] | (p[(y * 6 + x) * 2 + 1] << 8);
        return ((v >> 1) & 0x1F) >> 1; // blue 5 bits back to the index
    };
    EXPECT_EQ(index(0, 1), 1);
    EXPECT_EQ(index(1, 1), 2);
    EXPECT_EQ(index(2, 1), 1);
    EXPECT_EQ(index(3, 1), 3);
    EXPECT_EQ(index(4, 1), 4);
    EXPECT_EQ(index(5, 1), 5);
    EXPECT_EQ(index(0, 0), 0);
    EXPECT_EQ(index(1, 0), 7);
    EXPECT_EQ(index(2, 0), 7);
}

TEST(Bmp, MalformedFilesGiveNoImage)
{
    struct Case {
        const char* what;
        Bmp file;
        const char* line; // null: no image and no line
    };
    auto with = [](auto change) {
        Bmp b;
        b.pixels = {1, 2, 3, 0};
        change(b);
        return b;
    };
    std::vector<Case> const cases = {
        {"2-bit", with([](Bmp& b) { b.bpp = 2; }), nullptr},
        {"compression 4", with([](Bmp& b) { b.compression = 4; }), "Compression mode not supported."},
        {"data offset inside the header", with([](Bmp& b) { b.dataOffset = 20; }), "corrupt BMP file: bad.bmp"},
        {"data offset past the end", with([](Bmp& b) { b.dataOffset = 5000; }), "corrupt BMP file: bad.bmp"},
        {"rows missing", with([](Bmp& b) { b.height = 3; }), "corrupt BMP file: bad.bmp"},
        {"image size beyond the file", with([](Bmp& b) { b.height = 2; b.imageSize = 1000; }), "corrupt BMP file: bad.bmp"},
        {"zero width", with([](Bmp& b) { b.width = 0; }), "corrupt BMP file: bad.bmp"},
        {"huge", with([](Bmp& b) { b.width = 100000; b.height = 100000; }), "corrupt BMP file: bad.bmp"},
        {"masks of no format", with([](Bmp& b) { b.bpp = 32; b.compression = 3; b.entries = {1, 2, 4}; }),
         "BMP format not supported"},
        {"run-length 8 on 24 bits", with([](Bmp& b) { b.compression = 1; }), "corrupt BMP file: bad.bmp"},
    };
    for (const Case& c : cases) {
        videotest::LogLines log;
        EXPECT_FALSE(load(c.file, "bad.bmp")) << c.what;
        if (c.line)
            EXPECT_TRUE(log.contains(c.line, ELL_ERROR)) << c.what;
        else
            EXPECT_TRUE(log.lines().empty()) << c.what;
    }
    std::vector<std::uint8_t> notBmp(60, 'x');
    EXPECT_FALSE(CImageLoaderBMP().loadImage(imagetest::readFile(notBmp).get()));
    std::vector<std::uint8_t> shortHeader = {'B', 'M', 0, 0};
    EXPECT_FALSE(CImageLoaderBMP().loadImage(imagetest::readFile(shortHeader).get()));
}

TEST(Bmp, RunLengthStreamsNeverWritePastTheImage)
{
    Bmp b;
    b.width = 2;
    b.height = 2;
    b.bpp = 8;
    b.compression = 1;
    b.entries.resize(4);
    // Runs and moves far beyond the image, then an absolute run cut short by the file end.
    b.pixels = {0xFF, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 2, 0x00, 0x09, 1, 2};
    EXPECT_TRUE(load(b));
    b.bpp = 4;
    b.compression = 2;
    b.entries.resize(16);
    EXPECT_TRUE(load(b));
}

TEST(Bmp, ContentAndNameTests)
{
    CImageLoaderBMP loader;
    EXPECT_TRUE(loader.isALoadableFileFormat(imagetest::readFile(bmp(Bmp{})).get()));
    EXPECT_FALSE(loader.isALoadableFileFormat(imagetest::readFile({'M', 'B'}).get()));
    EXPECT_FALSE(loader.isALoadableFileFormat(nullptr));
    EXPECT_TRUE(loader.isALoadableFileExtension("a.bmp"));
    EXPECT_TRUE(loader.isALoadableFileExtension("A.BMP"));
    EXPECT_FALSE(loader.isALoadableFileExtension("a.Bmp"));
    EXPECT_FALSE(loader.hasTextureLoadInterface());
}

} // namespace
