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
    std::vector<std::uint32_t> infoTail; // words of a header longer than 40 bytes, after the first 40
    std::vector<std::uint32_t> entries;  // palette or masks, after the header
    std::vector<std::uint8_t> pixels;
    std::uint32_t imageSize = 0;
    std::int64_t dataOffset = -1; // default: right after the entries
    std::int64_t headerSize = -1; // default: 40 and the tail
};

std::vector<std::uint8_t> bmp(const Bmp& b)
{
    std::vector<std::uint8_t> out;
    vnf::ByteWriter w(out);
    auto const tail = static_cast<std::uint32_t>(b.infoTail.size()) * 4;
    std::uint32_t const offset = b.dataOffset >= 0 ? static_cast<std::uint32_t>(b.dataOffset)
                                                   : 54 + tail + static_cast<std::uint32_t>(b.entries.size()) * 4;
    std::uint32_t const headerSize = b.headerSize >= 0 ? static_cast<std::uint32_t>(b.headerSize) : 40 + tail;
    w.bytes("BM").u32(0).u32(0).u32(offset).u32(headerSize).i32(b.width).i32(b.height).u16(1).u16(b.bpp);
    w.u32(b.compression).u32(b.imageSize).zeros(16);
    for (std::uint32_t e : b.infoTail)
        w.u32(e);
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

// A palette whose every index has its own R5G5B5A1 word: blue holds the low five bits of the
// index, green the high three.
std::vector<std::uint32_t> indexPalette(std::uint32_t count)
{
    std::vector<std::uint32_t> palette(count);
    for (std::uint32_t i = 0; i < count; ++i)
        palette[i] = ((i >> 5) << 11) | ((i & 31) << 3);
    return palette;
}

// The palette index behind a pixel of an image read with indexPalette.
int indexAt(const CImage& image, int x, int y)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getData()) + y * image.getPitch() + x * 2;
    int const word = p[0] | (p[1] << 8);
    return (((word >> 6) & 31) << 5) | ((word >> 1) & 31);
}

std::vector<int> indexRow(const CImage& image, int y)
{
    std::vector<int> row;
    for (int x = 0; x < image.getDimension().Width; ++x)
        row.push_back(indexAt(image, x, y));
    return row;
}

TEST(Bmp, RunLengthRowsFilledUpToThePitchKeepEveryRow)
{
    // Encoders commonly code each row to its padded width, then "end of line": the next row is
    // the one after the row just filled.
    struct Case {
        const char* what;
        std::uint16_t bpp;
        std::int32_t width;
        int pitchPixels;
    } const cases[] = {
        {"run-length 8, width a multiple of 4", 8, 4, 4},
        {"run-length 8, 3 pixels coded to the pitch of 4", 8, 3, 4},
        {"run-length 4, width a multiple of 8", 4, 8, 8},
        {"run-length 4, 5 pixels coded to the pitch of 8", 4, 5, 8},
    };
    for (const Case& c : cases) {
        int const height = 4;
        Bmp b;
        b.width = c.width;
        b.height = height;
        b.bpp = c.bpp;
        b.compression = c.bpp == 8 ? 1 : 2;
        b.entries = indexPalette(1u << c.bpp);
        for (int y = 0; y < height; ++y) {
            auto const v = static_cast<std::uint8_t>(y + 1);
            b.pixels.insert(b.pixels.end(), {static_cast<std::uint8_t>(c.pitchPixels),
                                             c.bpp == 8 ? v : static_cast<std::uint8_t>(v << 4 | v), 0x00, 0x00});
        }
        b.pixels.insert(b.pixels.end(), {0x00, 0x01});
        auto image = load(b);
        ASSERT_TRUE(image) << c.what;
        for (int y = 0; y < height; ++y) // stored bottom row first
            EXPECT_EQ(indexRow(*image, height - 1 - y), std::vector<int>(c.width, y + 1)) << c.what << ", row " << y;
    }
}

TEST(Bmp, RunLengthFourRunsAndMovesAtOddPixels)
{
    Bmp b;
    b.width = 9; // rows of 8 bytes: no row is filled up to its pitch
    b.height = 2;
    b.bpp = 4;
    b.compression = 2;
    b.entries = indexPalette(16);
    b.pixels = {
        // First stored row: three absolute pixels 1 2 3 leave x odd; a run of 4 of 0x45 starts
        // with its high nibble there (4 5 4 5), and a run of 1 of 0x67 gives 6.
        0x00, 0x03, 0x12, 0x30, 0x04, 0x45, 0x01, 0x67, 0x00, 0x00,
        // Second: a 9 leaves x at 1, a move of 2 lands on x 3, a run of 3 of 0xBC gives B C B.
        0x01, 0x9A, 0x00, 0x02, 0x02, 0x00, 0x03, 0xBC, 0x00, 0x01};
    auto image = load(b);
    ASSERT_TRUE(image);
    EXPECT_EQ(indexRow(*image, 1), (std::vector<int>{1, 2, 3, 4, 5, 4, 5, 6, 0}));
    EXPECT_EQ(indexRow(*image, 0), (std::vector<int>{9, 0, 0, 0xB, 0xC, 0xB, 0, 0, 0}));
}

// The rest of a header longer than 40 bytes: bit-field masks, colour space "sRGB", and zeros
// (end points, gamma; for 124 bytes also intent and profile).
std::vector<std::uint32_t> longHeaderTail(std::uint32_t size, std::vector<std::uint32_t> masks)
{
    std::vector<std::uint32_t> tail = std::move(masks);
    tail.push_back(0x73524742);
    tail.resize((size - 40) / 4, 0);
    return tail;
}

TEST(Bmp, PaletteFollowsTheDeclaredHeader)
{
    struct Case {
        std::uint32_t headerSize;
        std::uint16_t bpp;
    } const cases[] = {{108, 8}, {124, 8}, {124, 4}, {40, 8}};
    for (const Case& c : cases) {
        Bmp b;
        b.width = 4;
        b.bpp = c.bpp;
        b.infoTail = longHeaderTail(c.headerSize, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
        b.entries = indexPalette(1u << c.bpp);
        b.pixels = c.bpp == 8 ? std::vector<std::uint8_t>{5, 1, 15, 2} : std::vector<std::uint8_t>{0x51, 0xF2, 0, 0};
        auto image = load(b);
        ASSERT_TRUE(image) << c.headerSize << "/" << c.bpp;
        EXPECT_EQ(indexRow(*image, 0), (std::vector<int>{5, 1, 15, 2})) << c.headerSize << "/" << c.bpp;
    }
    // Sizes that fit no header leave the palette right after the first 40 bytes.
    for (std::uint32_t declared : {0u, 12u, 42u, 2000u, 0xFFFFFFF0u}) {
        Bmp b;
        b.width = 4;
        b.bpp = 8;
        b.headerSize = declared;
        b.entries = indexPalette(256);
        b.pixels = {5, 1, 15, 2};
        auto image = load(b);
        ASSERT_TRUE(image) << declared;
        EXPECT_EQ(indexRow(*image, 0), (std::vector<int>{5, 1, 15, 2})) << declared;
    }
}

TEST(Bmp, BitFieldsInsideALongHeader)
{
    // Headers of 108 and 124 bytes hold the masks (alpha included) right after the first 40.
    for (std::uint32_t size : {108u, 124u}) {
        Bmp b;
        b.bpp = 32;
        b.compression = 3;
        b.infoTail = longHeaderTail(size, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000});
        b.pixels = {1, 2, 3, 4};
        auto rgba = load(b);
        ASSERT_TRUE(rgba) << size;
        EXPECT_EQ(rgba->getColorFormat(), EPF_R8G8B8A8) << size;
        EXPECT_EQ(rgba->getPixel(0, 0), SColor(4, 1, 2, 3)) << size;

        b.bpp = 16;
        b.infoTail = longHeaderTail(size, {0xF800, 0x07E0, 0x001F, 0});
        b.pixels = {0x34, 0x12, 0, 0};
        auto rgb = load(b);
        ASSERT_TRUE(rgb) << size;
        EXPECT_EQ(rgb->getColorFormat(), EPF_R5G6B5) << size;
        EXPECT_EQ(pixels(*rgb), (std::vector<std::uint8_t>{0x34, 0x12})) << size;
    }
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
