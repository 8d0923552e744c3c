// TGA files: the writer's layout, reading uncompressed, grey and run-length files as images and
// into textures, row order, skipped ID fields and colour maps, and malformed files.
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/CImageLoaderTGA.h"
#include "lumora/video/image/CImageWriterTGA.h"
#include "vnf/base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

// The defaults describe a 2 × 2 uncompressed true-colour file of 32 bits per pixel, top row first,
// with a footer and with neither ID nor colour map. A test changes just the fields it is about, so
// 16 pixel bytes fit an otherwise untouched spec.
struct TgaSpec {
    std::uint8_t type = 2;
    std::uint8_t depth = 32;
    std::uint8_t descriptor = 0x20;
    std::uint16_t width = 2;
    std::uint16_t height = 2;
    std::string id;
    std::uint16_t colorMapLength = 0;
    bool footer = true;
};

// A TGA file assembled field by field around the given pixel bytes.
std::vector<std::uint8_t> tga(const TgaSpec& s, const std::vector<std::uint8_t>& pixels)
{
    std::vector<std::uint8_t> out;
    vnf::ByteWriter w(out);
    // ID length, colour map flag and image type. The length is a single byte, so an ID must stay
    // below 256 characters or the header no longer matches what follows it.
    w.u8(static_cast<std::uint8_t>(s.id.size())).u8(s.colorMapLength ? 1 : 0).u8(s.type);
    // First colour map entry, number of entries and bits per entry. 24 bits per entry is why three
    // bytes per entry are written after the ID.
    w.u16(0).u16(s.colorMapLength).u8(s.colorMapLength ? 24 : 0);
    // The image origin x and y, the size, the depth and the descriptor close the header: 3 + 5 +
    // 10 = 18 bytes in all. Depth therefore sits at byte 16 and the descriptor at byte 17.
    w.u16(0).u16(0).u16(s.width).u16(s.height).u8(s.depth).u8(s.descriptor);
    w.bytes(s.id);
    w.zeros(static_cast<std::size_t>(s.colorMapLength) * 3);
    w.bytes(pixels.data(), pixels.size());
    // Two empty 32-bit offsets, then the 17-character signature and its terminating zero: 8 + 18 =
    // 26 bytes.
    if (s.footer)
        w.u32(0).u32(0).cstr("TRUEVISION-XFILE.");
    return out;
}

boost::intrusive_ptr<CImage> load(const std::vector<std::uint8_t>& bytes, const char* name = "t.tga")
{
    // The name matters only to tests that look for it in the log; a failed load comes back as a
    // null pointer, which the callers test for.
    auto file = imagetest::readFile(bytes, name);
    return CImageLoaderTGA().loadImage(file.get());
}

std::vector<std::uint8_t> pixelBytes(const CImage& image)
{
    // Copies the raw storage without converting it, so a comparison also covers channel order, row
    // order and the absence of row padding.
    const auto* p = static_cast<const std::uint8_t*>(image.getData());
    return std::vector<std::uint8_t>(p, p + image.getDataSize());
}

TEST(Tga, WriterLayoutForARGBAImage)
{
    boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8A8, dimension2d<int>(2, 2)));
    // SColor takes alpha, red, green, blue, so this pixel has red 1, green 2, blue 3 and alpha 4.
    // The file stores blue first, which makes it 3, 2, 1, 4.
    image->setPixel(0, 0, SColor(4, 1, 2, 3));
    image->setPixel(1, 0, SColor(8, 5, 6, 7));
    image->setPixel(0, 1, SColor(12, 9, 10, 11));
    image->setPixel(1, 1, SColor(16, 13, 14, 15));
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    ASSERT_TRUE(CImageWriterTGA().writeImage(out.get(), image.get()));
    // An untouched spec is exactly what the writer must produce for this image, so the comparison
    // covers header, pixel data and footer byte for byte.
    TgaSpec spec;
    std::vector<std::uint8_t> const expected =
        tga(spec, {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16});
    EXPECT_EQ(out->bytes, expected);
}

TEST(Tga, WriterChoosesDepthByBitsPerPixel)
{
    // Descriptor 0x21 is the top-to-bottom bit 0x20 plus an alpha depth of one bit, and both
    // 16-bit formats get it. Grey L8 images are not written at 8 bits but widened to 32.
    struct Case {
        E_PIXEL_FORMAT format;
        std::uint8_t depth, descriptor;
    } const cases[] = {
        {EPF_R5G6B5, 16, 0x21}, {EPF_A1R5G5B5, 16, 0x21}, {EPF_R8G8B8, 24, 0x20},
        {EPF_B8G8R8A8, 32, 0x20}, {EPF_L8, 32, 0x20},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<CImage> image(new CImage(c.format, dimension2d<int>(3, 1)));
        std::memset(image->getData(), 0xFF, image->getDataSize());
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        ASSERT_TRUE(CImageWriterTGA().writeImage(out.get(), image.get())) << c.format;
        // Header, three pixels and footer: 18 + 6 + 26 = 50 bytes at depth 16, 53 at depth 24 and
        // 56 at depth 32. This must be an ASSERT, as the next two checks index into the bytes.
        ASSERT_EQ(out->bytes.size(), 18u + 3u * c.depth / 8 + 26u) << c.format;
        EXPECT_EQ(out->bytes[16], c.depth) << c.format;
        EXPECT_EQ(out->bytes[17], c.descriptor) << c.format;
    }
}

TEST(Tga, WriterReportsShortWritesAndEmptyImages)
{
    boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8A8, dimension2d<int>(4, 4)));
    std::memset(image->getData(), 1, image->getDataSize());
    // The 4 × 4 image needs 18 + 64 + 26 = 108 bytes. The limits 10, 38 and 87 end the output
    // inside the header, the pixels and the footer in turn, so a short write has to be noticed in
    // each part.
    for (std::size_t limit : {10u, 18u + 20u, 18u + 64u + 5u}) {
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile(limit));
        EXPECT_FALSE(CImageWriterTGA().writeImage(out.get(), image.get())) << limit;
    }
    boost::intrusive_ptr<CImage> empty(new CImage(EPF_COMPRESSED_RGBA_PVRTC_4BPP, image.get()));
    // This output has no limit, so the refusal has to come from the image and not from a failed
    // write.
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    EXPECT_FALSE(CImageWriterTGA().writeImage(out.get(), empty.get()));
}

TEST(Tga, WrittenImagesReadBack)
{
    for (E_PIXEL_FORMAT format : {EPF_B8G8R8A8, EPF_A1R5G5B5}) {
        boost::intrusive_ptr<CImage> image(new CImage(format, dimension2d<int>(5, 3)));
        // Red grows with x and green with y in steps that survive the cut to five bits (40 becomes
        // 5, 80 becomes 10). All 15 pixels therefore differ in both formats, and a swapped row or
        // column would show. Alpha 255 also fits the single alpha bit of A1R5G5B5.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                image->setPixel(x, y, SColor(255, static_cast<unsigned>(x * 40), static_cast<unsigned>(y * 80), 8));
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        ASSERT_TRUE(CImageWriterTGA().writeImage(out.get(), image.get()));
        auto back = load(out->bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getColorFormat(), format);
        EXPECT_EQ(pixelBytes(*back), pixelBytes(*image)) << format;
    }
}

TEST(Tga, TwentyFourBitFilesBecomeRGBImages)
{
    TgaSpec spec;
    spec.depth = 24;
    spec.width = 1;
    spec.height = 1;
    auto image = load(tga(spec, {3, 2, 1}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_R8G8B8);
    // loadImage swaps the outer bytes of a 24-bit pixel, turning blue 3, green 2, red 1 into red,
    // green, blue. Files of 32 bits keep their stored order instead and come back as B8G8R8A8.
    EXPECT_EQ(pixelBytes(*image), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(Tga, GreyFileWithIdAndColorMapReadsBottomUp)
{
    TgaSpec spec;
    spec.type = 3;
    spec.depth = 8;
    spec.descriptor = 0; // bottom row first
    spec.width = 2;
    spec.height = 3;
    // These 14 characters and the 4 × 3 = 12 bytes of colour map lie between header and pixels.
    // The loader must skip all 26 bytes although a grey image uses neither, or the pixel values
    // would be shifted.
    spec.id = "made by a test";
    spec.colorMapLength = 4;
    auto image = load(tga(spec, {1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_L8);
    // The stored rows are {1, 2}, {3, 4} and {5, 6} from the bottom up, so the last one comes
    // first in the image.
    EXPECT_EQ(pixelBytes(*image), (std::vector<std::uint8_t>{5, 6, 3, 4, 1, 2}));
}

TEST(Tga, RunLengthPackets)
{
    TgaSpec spec;
    // In the first byte of a packet the high bit marks a run and the low seven bits hold the pixel
    // count less one. 0x83 thus repeats the 9 four times and 0x01 announces two raw pixels, which
    // together fill the row of six.
    spec.type = 10;
    spec.depth = 8;
    spec.width = 6;
    spec.height = 1;
    // A run of 4 (0x83) and a raw packet of 2.
    auto image = load(tga(spec, {0x83, 9, 0x01, 1, 2}));
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelBytes(*image), (std::vector<std::uint8_t>{9, 9, 9, 9, 1, 2}));
}

TEST(Tga, RunLengthPacketsRunningPastTheImageAreCut)
{
    // Excess pixels do not make the file corrupt: the image is returned with its 8 bytes filled.
    // Uncut, the run would write 128 × 4 = 512 bytes and the raw packet 12.
    TgaSpec spec;
    spec.type = 10;
    spec.depth = 32;
    spec.width = 2;
    spec.height = 1;
    // A run of 128 pixels and a raw packet of 3 for a 2-pixel image: cut at its end (ASan).
    auto run = load(tga(spec, {0xFF, 1, 2, 3, 4}));
    ASSERT_TRUE(run);
    EXPECT_EQ(pixelBytes(*run), (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
    auto raw = load(tga(spec, {0x02, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
    ASSERT_TRUE(raw);
    EXPECT_EQ(pixelBytes(*raw), (std::vector<std::uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST(Tga, MalformedFilesGiveNoImageAndALine)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* line;
    };
    TgaSpec palette;
    palette.type = 1;
    TgaSpec depth12;
    depth12.depth = 12;
    TgaSpec truncated;
    // Without a footer the data really ends early. With one, its 26 bytes would follow the 15
    // pixel bytes and could pass for the missing sixteenth.
    truncated.footer = false;
    TgaSpec rleShort;
    rleShort.type = 10;
    // Left out for the same reason: footer bytes could be read as further packets.
    rleShort.footer = false;
    TgaSpec rleHuge;
    rleHuge.type = 10;
    // 65535 × 65535 pixels of 4 bytes come to almost 16 GiB, while a run packet of 5 bytes yields
    // at most 128 pixels. A file this small cannot hold such an image, however well it is packed.
    rleHuge.width = 0xFFFF;
    rleHuge.height = 0xFFFF;
    TgaSpec empty;
    empty.width = 0;
    TgaSpec bigId;
    // The file ends right after the ID, at 18 + 200 bytes, so no pixel data is left once the ID
    // has been skipped.
    bigId.id = std::string(200, 'x');
    bigId.footer = false;
    // The short cases by number: 15 of the 16 pixel bytes are present, run 0x81 covers two of four
    // pixels, and 10 of the 18 header bytes exist.
    std::vector<Case> const cases = {
        {"colour-mapped type", tga(palette, std::vector<std::uint8_t>(16)), "Unsupported TGA file type: bad.tga"},
        {"12-bit pixels", tga(depth12, std::vector<std::uint8_t>(16)), "Unsupported TGA format: bad.tga"},
        {"pixels cut short", tga(truncated, std::vector<std::uint8_t>(15)), "corrupt TGA file: bad.tga"},
        {"run-length data cut short", tga(rleShort, {0x81, 1, 2, 3, 4}), "corrupt TGA file: bad.tga"},
        {"run-length size beyond any packing", tga(rleHuge, {0xFF, 1, 2, 3, 4}), "corrupt TGA file: bad.tga"},
        {"no pixels", tga(empty, {}), "corrupt TGA file: bad.tga"},
        {"header cut short", std::vector<std::uint8_t>(10, 2), "corrupt TGA file: bad.tga"},
    };
    for (const Case& c : cases) {
        // A collector of its own for each case keeps the expected line from being matched by the
        // output of an earlier case; several cases share the same text.
        videotest::LogLines log;
        EXPECT_FALSE(load(c.bytes, "bad.tga")) << c.what;
        EXPECT_TRUE(log.contains(c.line, ELL_ERROR)) << c.what;
    }
    // An ID field longer than the file leaves nothing to read.
    EXPECT_FALSE(load(tga(bigId, {}), "bad.tga"));
}

TEST(Tga, ContentAndNameTests)
{
    CImageLoaderTGA loader;
    TgaSpec spec;
    auto withFooter = imagetest::readFile(tga(spec, std::vector<std::uint8_t>(16)));
    EXPECT_TRUE(loader.isALoadableFileFormat(withFooter.get()));
    // Header and pixels stay the same, so the different answer shows that the content test depends
    // on the footer. A file without one is still read by loadImage, as the content test is not
    // part of loading.
    spec.footer = false;
    auto without = imagetest::readFile(tga(spec, std::vector<std::uint8_t>(16)));
    EXPECT_FALSE(loader.isALoadableFileFormat(without.get()));
    // One byte less than the 26-byte footer, so there is no room for the signature.
    auto tiny = imagetest::readFile(std::vector<std::uint8_t>(25));
    EXPECT_FALSE(loader.isALoadableFileFormat(tiny.get()));
    EXPECT_FALSE(loader.isALoadableFileFormat(nullptr));
    EXPECT_TRUE(loader.isALoadableFileExtension("a/b.tga"));
    EXPECT_TRUE(loader.isALoadableFileExtension("B.TGA"));
    // All lower case and all upper case are accepted, but a mixture is not.
    EXPECT_FALSE(loader.isALoadableFileExtension("b.Tga"));
    EXPECT_TRUE(loader.hasTextureLoadInterface());
    CImageWriterTGA writer;
    EXPECT_TRUE(writer.isAWriteableFileExtension("x.tga"));
    EXPECT_FALSE(writer.isAWriteableFileExtension("x.png"));
}

// The texture tests use sizes such as 3 × 2 and 1 × 2, which are not square and in the first case
// not a power of two, so these features are switched on beforehand.
boost::intrusive_ptr<videotest::TestDriver> driver()
{
    auto d = videotest::makeDriver();
    for (auto f : {EVDF_TEXTURE_2D, EVDF_TEXTURE_NPOT, EVDF_TEXTURE_NON_SQUARE})
        d->enable(f);
    return d;
}

TEST(Tga, TextureHeaderKeepsTheFileOrder)
{
    TgaSpec spec;
    spec.depth = 24;
    spec.width = 3;
    spec.height = 5;
    auto file = imagetest::readFile(tga(spec, std::vector<std::uint8_t>(45)));
    STextureDesc desc;
    ASSERT_TRUE(CImageLoaderTGA().loadTextureHeader(file.get(), desc));
    // The header reports the order in the file, blue first, whereas loadImage returns R8G8B8 for
    // the same depth. The 3 × 5 × 3 = 45 pixel bytes are zeros because their values play no part
    // here.
    EXPECT_EQ(desc.Format, EPF_B8G8R8);
    EXPECT_EQ(desc.Size, dimension2d<int>(3, 5));
}

TEST(Tga, TextureRoadConvertsAndFlips)
{
    auto d = driver();
    // Both rounds describe the same two pixels, once plain and once in raw packets of one pixel
    // each (header byte 0x00), so they must give the same texture.
    for (std::uint8_t type : {std::uint8_t(2), std::uint8_t(10)}) {
        TgaSpec spec;
        spec.type = type;
        spec.descriptor = 0; // bottom-up
        spec.width = 1;
        spec.height = 2;
        std::vector<std::uint8_t> const pixels =
            type == 2 ? std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}
                      : std::vector<std::uint8_t>{0x00, 3, 2, 1, 4, 0x00, 7, 6, 5, 8};
        auto file = imagetest::readFile(tga(spec, pixels), "t.tga");
        CImageLoaderTGA loader;
        STextureDesc desc;
        ASSERT_TRUE(loader.loadTextureHeader(file.get(), desc));
        EXPECT_EQ(desc.Format, EPF_B8G8R8A8);
        // desc goes on describing the file and is what loadTextureData receives, while the texture
        // is created from this copy with another format. The difference between the two is what
        // calls for a conversion.
        STextureDesc texDesc = desc;
        texDesc.Format = EPF_R8G8B8A8;
        auto texture = d->createTexture("t", texDesc);
        ASSERT_TRUE(texture);
        ASSERT_TRUE(loader.loadTextureData(file.get(), texture, desc)) << int(type);
        const auto* p = static_cast<const std::uint8_t*>(texture->getData());
        // The second stored pixel is the top row: 7, 6, 5, 8 in blue, green, red, alpha order
        // becomes 5, 6, 7, 8.
        EXPECT_EQ(std::vector<std::uint8_t>(p, p + 8), (std::vector<std::uint8_t>{5, 6, 7, 8, 1, 2, 3, 4})) << int(type);
    }
}

TEST(Tga, TextureOfAnotherSizeIsRefused)
{
    videotest::LogLines log;
    TgaSpec spec;
    auto file = imagetest::readFile(tga(spec, std::vector<std::uint8_t>(16)), "big.tga");
    // The file holds 2 × 2 pixels, but the texture and the description passed along are both 1 ×
    // 1. The loader does not scale; it refuses and logs the file's name.
    auto texture = driver()->createTexture("t", videotest::desc2D(1, 1, EPF_B8G8R8A8, false));
    STextureDesc desc = videotest::desc2D(1, 1, EPF_B8G8R8A8, false);
    EXPECT_FALSE(CImageLoaderTGA().loadTextureData(file.get(), texture, desc));
    EXPECT_TRUE(log.contains("TGA Format does not support loading of low res mipmap: big.tga", ELL_ERROR));
}

// The bytes of a width × height file of bytesPerPixel-byte pixels numbered in storage order.
std::vector<std::uint8_t> numbered(int width, int height, int bytesPerPixel)
{
    std::vector<std::uint8_t> bytes;
    // The pixel number goes into the high four bits and the byte within the pixel into the low
    // four: byte 2 of pixel 4 is 66. Values stay unique up to 16 pixels, so a misplaced byte can
    // be traced to its source.
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < bytesPerPixel; ++k)
            bytes.push_back(static_cast<std::uint8_t>(i * 16 + k));
    return bytes;
}

// The same pixels rearranged to top row first, left pixel first, as the descriptor's origin
// bits (0x10 right to left, 0x20 top to bottom) say they were stored.
std::vector<std::uint8_t> upright(const std::vector<std::uint8_t>& stored, int width, int height, int bytesPerPixel,
                                  std::uint8_t descriptor)
{
    std::vector<std::uint8_t> out(stored.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // fx and fy are the place in the file of the pixel wanted at x, y. For a 3 × 2 image
            // with descriptor 0x10, the top left pixel has fx = 2 and fy = 1, which is stored
            // pixel 5, the last one.
            int const fx = (descriptor & 0x10) ? width - 1 - x : x;
            int const fy = (descriptor & 0x20) ? y : height - 1 - y;
            std::memcpy(&out[(y * width + x) * bytesPerPixel], &stored[(fy * width + fx) * bytesPerPixel],
                        bytesPerPixel);
        }
    return out;
}

// Run-length data of the same pixels: every pixel in a raw packet of its own.
std::vector<std::uint8_t> rawPackets(const std::vector<std::uint8_t>& stored, int bytesPerPixel)
{
    std::vector<std::uint8_t> out;
    // The size of stored must be a multiple of bytesPerPixel, or the last insert would read past
    // its end. Six 3-byte pixels grow from 18 to 24 bytes.
    for (std::size_t i = 0; i < stored.size(); i += bytesPerPixel) {
        out.push_back(0x00);
        out.insert(out.end(), stored.begin() + i, stored.begin() + i + bytesPerPixel);
    }
    return out;
}

struct OriginCase {
    std::uint8_t type;
    std::uint8_t depth;
    std::uint8_t descriptor;
};

std::vector<OriginCase> originCases()
{
    std::vector<OriginCase> cases;
    // Two types, two depths and four origins make 16 cases; the two grey ones below bring the
    // total to 18. Both origin tests run through this list.
    for (std::uint8_t type : {2, 10})
        for (std::uint8_t depth : {24, 32})
            for (std::uint8_t descriptor : {0x00, 0x10, 0x20, 0x30})
                cases.push_back({type, depth, descriptor});
    cases.push_back({3, 8, 0x10});
    cases.push_back({3, 16, 0x30});
    return cases;
}

TEST(Tga, EveryOriginComesOutTopLeftFirst)
{
    // Unequal sides above one make a mirrored row, a flipped column and a mix-up of width and
    // height all visible.
    int const width = 3, height = 2;
    for (const OriginCase& c : originCases()) {
        int const bpp = c.depth / 8;
        TgaSpec spec;
        spec.type = c.type;
        spec.depth = c.depth;
        spec.descriptor = c.descriptor;
        spec.width = width;
        spec.height = height;
        auto const stored = numbered(width, height, bpp);
        auto image = load(tga(spec, c.type == 10 ? rawPackets(stored, bpp) : stored));
        ASSERT_TRUE(image) << int(c.type) << "/" << int(c.depth) << "/" << int(c.descriptor);
        auto expected = upright(stored, width, height, bpp, c.descriptor);
        if (c.depth == 24) // B, G, R in the file; R, G, B in the image
            for (std::size_t i = 0; i < expected.size(); i += 3)
                std::swap(expected[i], expected[i + 2]);
        EXPECT_EQ(pixelBytes(*image), expected) << int(c.type) << "/" << int(c.depth) << "/" << int(c.descriptor);
    }
}

TEST(Tga, TextureRoadHonoursEveryOrigin)
{
    auto d = driver();
    int const width = 3, height = 2;
    for (const OriginCase& c : originCases()) {
        int const bpp = c.depth / 8;
        TgaSpec spec;
        spec.type = c.type;
        spec.depth = c.depth;
        spec.descriptor = c.descriptor;
        spec.width = width;
        spec.height = height;
        auto const stored = numbered(width, height, bpp);
        auto file = imagetest::readFile(tga(spec, c.type == 10 ? rawPackets(stored, bpp) : stored), "t.tga");
        CImageLoaderTGA loader;
        STextureDesc desc;
        ASSERT_TRUE(loader.loadTextureHeader(file.get(), desc));
        // The texture takes the format reported by the header, so no channels are converted. That
        // is why the expected bytes need no red and blue swap here, unlike those for loadImage.
        auto texture = d->createTexture("t", desc);
        ASSERT_TRUE(texture);
        ASSERT_TRUE(loader.loadTextureData(file.get(), texture, desc))
            << int(c.type) << "/" << int(c.depth) << "/" << int(c.descriptor);
        const auto* p = static_cast<const std::uint8_t*>(texture->getData());
        EXPECT_EQ(std::vector<std::uint8_t>(p, p + stored.size()), upright(stored, width, height, bpp, c.descriptor))
            << int(c.type) << "/" << int(c.depth) << "/" << int(c.descriptor);
    }
}

TEST(Tga, SixteenBitGreyIsGreyAndAlpha)
{
    TgaSpec spec;
    spec.type = 3;
    spec.depth = 16;
    spec.width = 2;
    spec.height = 1;
    // Grey byte, then alpha byte.
    std::vector<std::uint8_t> const stored = {0x80, 0xFF, 0x20, 0x40};
    auto image = load(tga(spec, stored));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_L8A8);
    // The default descriptor means top row first, and L8A8 has the same byte order as the file, so
    // nothing moves.
    EXPECT_EQ(pixelBytes(*image), stored);

    auto file = imagetest::readFile(tga(spec, stored), "grey.tga");
    CImageLoaderTGA loader;
    STextureDesc desc;
    ASSERT_TRUE(loader.loadTextureHeader(file.get(), desc));
    EXPECT_EQ(desc.Format, EPF_L8A8);
    // Into a colour texture: the grey in each of red, green and blue, alpha as stored.
    STextureDesc rgba = desc;
    rgba.Format = EPF_R8G8B8A8;
    auto texture = driver()->createTexture("grey", rgba);
    ASSERT_TRUE(texture);
    // desc still says L8A8 while the texture is R8G8B8A8, so each 2-byte pixel has to grow to 4
    // bytes.
    ASSERT_TRUE(loader.loadTextureData(file.get(), texture, desc));
    const auto* p = static_cast<const std::uint8_t*>(texture->getData());
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 8), (std::vector<std::uint8_t>{0x80, 0x80, 0x80, 0xFF, 0x20, 0x20, 0x20, 0x40}));

    // True-colour 16-bit files stay A1R5G5B5.
    spec.type = 2;
    // Depth 16 alone does not settle the format: the same bytes are L8A8 under type 3 and A1R5G5B5
    // under type 2.
    auto colour = load(tga(spec, stored));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->getColorFormat(), EPF_A1R5G5B5);
}

} // namespace
