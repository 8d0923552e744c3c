// PNG files: reading every colour type into R8G8B8 or R8G8B8A8 (fixtures written by libpng in
// the test), the writer's colour types per image format, and failures.
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/CImageLoaderPng.h"
#include "lumora/video/image/CImageWriterPNG.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

// Write callback for libpng, which hands over the file in pieces. The io pointer is the vector
// given to png_set_write_fn in encode(), so the pieces are joined there in order.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The tests fill this by position, so the order of the fields is part of its use: colour type,
// depth, width, height, rows, palette, alphas.
struct Fixture {
    int colorType;
    int depth;
    int width;
    int height;
    // The rows must be equally long, since encode() divides the size by the height to find the row
    // length. Depths below 8 pack several pixels into a byte, and 16-bit samples come high byte
    // first.
    std::vector<std::uint8_t> rows; // packed rows as libpng takes them
    std::vector<png_color> palette;
    // May be shorter than the palette; PNG treats the entries without a value as opaque. Empty
    // means that no tRNS chunk is written.
    std::vector<png_byte> alphas; // tRNS for a palette
};

// Encodes with libpng directly, independent of the engine's writer.
std::vector<std::uint8_t> encode(const Fixture& f)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it has to be set before the calls
    // that can fail. The empty vector returned then makes the following load fail in the test.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, f.width, f.height, f.depth, f.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes them out ahead
    // of the pixel data.
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    if (!f.alphas.empty())
        png_set_tRNS(png, info, f.alphas.data(), static_cast<int>(f.alphas.size()), nullptr);
    png_write_info(png, info);
    std::size_t const rowBytes = f.rows.size() / f.height;
    for (int y = 0; y < f.height; ++y)
        png_write_row(png, const_cast<png_bytep>(f.rows.data() + y * rowBytes));
    // Finishes the compressed data and adds the closing chunk; without it the file would be
    // incomplete.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

boost::intrusive_ptr<CImage> load(const std::vector<std::uint8_t>& bytes, const char* name = "t.png")
{
    // The loader puts this name into its log lines, which is why the failure tests pass their own.
    // The variable keeps the file alive while the loader works on the raw pointer.
    auto file = imagetest::readFile(bytes, name);
    return CImageLoaderPng().loadImage(file.get());
}

// Copies the image's whole data block, so a comparison with an expected list checks the size as
// well as the bytes.
std::vector<std::uint8_t> pixels(const CImage& image)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getData());
    return std::vector<std::uint8_t>(p, p + image.getDataSize());
}

TEST(Png, PaletteWithTransparencyLoadsWithAlpha)
{
    // Two pixels with the palette indices 0 and 1, but a single alpha value: the first pixel gets
    // 128, the second falls back to 255.
    Fixture f{PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {128}};
    auto image = load(encode(f));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), EPF_R8G8B8A8);
    EXPECT_EQ(pixels(*image), (std::vector<std::uint8_t>{10, 20, 30, 128, 40, 50, 60, 255}));

    // The same picture without a tRNS chunk has no alpha to keep, so the loader must pick the
    // three-byte format.
    f.alphas.clear();
    auto opaque = load(encode(f));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->getColorFormat(), EPF_R8G8B8);
    EXPECT_EQ(pixels(*opaque), (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
}

TEST(Png, GreyOfEveryDepthBecomesRGB)
{
    // 2-bit grey 0..3 expands to 0, 85, 170, 255.
    auto two = load(encode({PNG_COLOR_TYPE_GRAY, 2, 4, 1, {0x1B}, {}, {}}));
    ASSERT_TRUE(two);
    // The byte 0x1B is 00 01 10 11 in binary, four pixels with the values 0 to 3. A step is worth
    // 255 / 3 = 85, and the result is repeated in the three channels.
    EXPECT_EQ(pixels(*two), (std::vector<std::uint8_t>{0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}));
    // 16-bit grey keeps the high byte.
    auto sixteen = load(encode({PNG_COLOR_TYPE_GRAY, 16, 2, 1, {0x12, 0x34, 0xAB, 0xCD}, {}, {}}));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->getColorFormat(), EPF_R8G8B8);
    // PNG stores 16-bit samples high byte first, so the fixture holds 0x1234 and 0xABCD.
    EXPECT_EQ(pixels(*sixteen), (std::vector<std::uint8_t>{0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}));
    auto greyAlpha = load(encode({PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, {7, 9}, {}, {}}));
    ASSERT_TRUE(greyAlpha);
    EXPECT_EQ(pixels(*greyAlpha), (std::vector<std::uint8_t>{7, 7, 7, 9}));
}

TEST(Png, RowsLandAtTheImagePitch)
{
    auto image = load(encode({PNG_COLOR_TYPE_RGB, 8, 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
                              {}, {}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getDimension(), dimension2d<int>(3, 2));
    // The last pixel of the second row is the one that shifts if the loader places rows at a
    // distance other than the one getPixel uses. SColor takes alpha first, and an image without
    // alpha reads back as 255.
    EXPECT_EQ(image->getPixel(2, 1), SColor(255, 16, 17, 18));
}

TEST(Png, TruncatedAndForeignFilesGiveNoImage)
{
    auto good = encode({PNG_COLOR_TYPE_RGB, 8, 4, 4, std::vector<std::uint8_t>(48, 7), {}, {}});
    {
        videotest::LogLines log;
        // The closing chunk takes 12 bytes, so cutting 20 also removes the checksum and the last 4
        // data bytes of the chunk before it. The header is still intact and the failure comes
        // while the pixels are being read.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() - 20));
        EXPECT_FALSE(load(cut));
        EXPECT_TRUE(log.contains("PNG FATAL ERROR: Read Error", ELL_ERROR));
    }
    {
        videotest::LogLines log;
        // Three bytes are fewer than the 8-byte signature, which gives a different message from a
        // file that is long enough but has the wrong signature, as in the next block.
        EXPECT_FALSE(load({1, 2, 3}, "tiny.png"));
        EXPECT_TRUE(log.contains("LOAD PNG: can't read file\n: tiny.png", ELL_ERROR));
    }
    {
        videotest::LogLines log;
        EXPECT_FALSE(load(std::vector<std::uint8_t>(40, 'x'), "x.png"));
        EXPECT_TRUE(log.contains("LOAD PNG: not really a png\n: x.png", ELL_ERROR));
    }
    {
        // A corrupt header chunk is a library error.
        videotest::LogLines log;
        auto bad = good;
        // Offset 20 follows the 8-byte signature, the chunk's length and type, and the 4-byte
        // width, so this flips the first byte of the height.
        bad[20] ^= 0xFF; // inside IHDR: its checksum no longer matches
        EXPECT_FALSE(load(bad));
        // Stops the test before front() is called on an empty list.
        ASSERT_FALSE(log.lines().empty());
        // rfind with position 0 is a test for a prefix. The rest of the line is left open because
        // its wording comes from libpng.
        EXPECT_EQ(log.lines().front().text.rfind("PNG FATAL ERROR", 0), 0u);
    }
    EXPECT_FALSE(CImageLoaderPng().loadImage(nullptr));
}

TEST(Png, ContentAndNameTests)
{
    CImageLoaderPng loader;
    auto png = imagetest::readFile(encode({PNG_COLOR_TYPE_GRAY, 8, 1, 1, {0}, {}, {}}));
    EXPECT_TRUE(loader.isALoadableFileFormat(png.get()));
    // The first signature byte is right and the other seven are wrong, so a check of the first
    // byte alone would not pass.
    auto other = imagetest::readFile(std::vector<std::uint8_t>(8, 0x89));
    EXPECT_FALSE(loader.isALoadableFileFormat(other.get()));
    // A correct but cut-off start must be refused too.
    auto tiny = imagetest::readFile({0x89, 'P'});
    EXPECT_FALSE(loader.isALoadableFileFormat(tiny.get()));
    EXPECT_FALSE(loader.isALoadableFileFormat(nullptr));
    EXPECT_TRUE(loader.isALoadableFileExtension("a.b/c.png"));
    EXPECT_TRUE(loader.isALoadableFileExtension("C.PNG"));
    // The loader looks at the end of the name and needs the dot, but ignores case. The writer's
    // test below differs: it accepts this same name.
    EXPECT_FALSE(loader.isALoadableFileExtension("c.png.bak"));
    EXPECT_FALSE(loader.isALoadableFileExtension("png"));
    EXPECT_FALSE(loader.hasTextureLoadInterface());
    CImageWriterPNG writer;
    EXPECT_TRUE(writer.isAWriteableFileExtension("c.png.bak"));
    EXPECT_FALSE(writer.isAWriteableFileExtension("c.tga"));
}

struct WriteCase {
    E_PIXEL_FORMAT format;
    int depth;
    int colorType;
    // Used both as the colour set and as the colour expected back, so it must be exactly
    // representable in the format. That is why the 16-bit formats use full red and full green
    // rather than 10, 20, 30.
    SColor read; // what the image's pixel (1, 0) reads back as after a round trip
};

TEST(Png, WriterColourTypesAndRoundTrips)
{
    // Each image holds one pixel colour set through its own format; A8 and the luminance
    // formats are filled by bytes.
    WriteCase const cases[] = {
        {EPF_R8G8B8A8, 8, PNG_COLOR_TYPE_RGB_ALPHA, SColor(0x80, 10, 20, 30)},
        {EPF_B8G8R8A8, 8, PNG_COLOR_TYPE_RGB_ALPHA, SColor(0x80, 10, 20, 30)},
        {EPF_A8R8G8B8, 8, PNG_COLOR_TYPE_RGB_ALPHA, SColor(0x80, 10, 20, 30)},
        {EPF_R8G8B8, 8, PNG_COLOR_TYPE_RGB, SColor(255, 10, 20, 30)},
        {EPF_A1R5G5B5, 8, PNG_COLOR_TYPE_RGB_ALPHA, SColor(255, 255, 0, 0)},
        {EPF_R5G6B5, 8, PNG_COLOR_TYPE_RGB, SColor(255, 0, 255, 0)},
    };
    for (const WriteCase& c : cases) {
        boost::intrusive_ptr<CImage> image(new CImage(c.format, dimension2d<int>(3, 2)));
        // One pixel is set below, so the others are cleared to give the writer defined bytes.
        std::memset(image->getData(), 0, image->getDataSize());
        image->setPixel(1, 0, c.read);
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        ASSERT_TRUE(CImageWriterPNG().writeImage(out.get(), image.get())) << c.format;
        // Offsets 24 and 25 are the bit depth and colour type: 8 bytes of signature, 8 of chunk
        // length and type, then width and height at 4 bytes each. The size is asserted first so
        // that indexing them is valid.
        ASSERT_GT(out->bytes.size(), 26u);
        EXPECT_EQ(out->bytes[24], c.depth) << c.format;
        EXPECT_EQ(out->bytes[25], c.colorType) << c.format;
        auto back = load(out->bytes);
        ASSERT_TRUE(back) << c.format;
        EXPECT_EQ(back->getPixel(1, 0), c.read) << c.format;
    }
}

TEST(Png, WriterConvertsFormatsWithoutAMatchingColourType)
{
    struct Case {
        E_PIXEL_FORMAT format;
        // Given in memory order, which shows the conversion needed: A8L8 holds alpha first and has
        // to be swapped, and L16 holds 0x1234 low byte first while PNG wants the high byte first.
        std::vector<std::uint8_t> pixel; // one pixel's bytes
        int depth;
        int colorType;
        // Can differ from what the file holds: the loader widens grey to RGB and cuts 16-bit
        // samples to the high byte, so L16 0x1234 comes back as 0x12 three times. For A8 the one
        // value returns in all four channels.
        std::vector<std::uint8_t> loaded; // the pixel as the loader gives it
    } const cases[] = {
        {EPF_L8, {90}, 8, PNG_COLOR_TYPE_GRAY, {90, 90, 90}},
        {EPF_L8A8, {90, 7}, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {90, 90, 90, 7}},
        {EPF_A8L8, {7, 90}, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {90, 90, 90, 7}},
        {EPF_B8G8R8, {3, 2, 1}, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3}},
        {EPF_A8B8G8R8, {4, 3, 2, 1}, 8, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 4}},
        {EPF_L16, {0x34, 0x12}, 16, PNG_COLOR_TYPE_GRAY, {0x12, 0x12, 0x12}},
        {EPF_A8, {200}, 8, PNG_COLOR_TYPE_RGB_ALPHA, {200, 200, 200, 200}},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<CImage> image(new CImage(c.format, dimension2d<int>(1, 1)));
        // The image is 1 x 1, so the bytes of one pixel fill it without regard to row pitch.
        std::memcpy(image->getData(), c.pixel.data(), c.pixel.size());
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        ASSERT_TRUE(CImageWriterPNG().writeImage(out.get(), image.get())) << c.format;
        EXPECT_EQ(out->bytes[24], c.depth) << c.format;
        EXPECT_EQ(out->bytes[25], c.colorType) << c.format;
        auto back = load(out->bytes);
        ASSERT_TRUE(back) << c.format;
        EXPECT_EQ(pixels(*back), c.loaded) << c.format;
    }
}

TEST(Png, WriterRefusalsAndFailures)
{
    {
        videotest::LogLines log;
        boost::intrusive_ptr<CImage> image(new CImage(EPF_RGBA16F, dimension2d<int>(2, 2)));
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        EXPECT_FALSE(CImageWriterPNG().writeImage(out.get(), image.get()));
        EXPECT_TRUE(log.contains("PGNWriter: can only handle fixed bit width RGB/L+A formats", ELL_ERROR));
        // The format has to be checked before the signature is written, or a refused image would
        // leave a started file behind.
        EXPECT_TRUE(out->bytes.empty());
    }
    {
        videotest::LogLines log;
        boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8, dimension2d<int>(64, 64)));
        std::memset(image->getData(), 3, image->getDataSize());
        // With a limit of 30 bytes the file fills up inside the header chunk, since signature and
        // header together take 8 + 25 = 33 bytes. The failed write must come out of libpng as a
        // logged error and a false result.
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile(30));
        EXPECT_FALSE(CImageWriterPNG().writeImage(out.get(), image.get()));
        EXPECT_TRUE(log.contains("PNG FATAL ERROR: Write Error", ELL_ERROR));
    }
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    // Null arguments are tried one at a time, each with a valid partner, so both checks are needed
    // for the test to pass.
    EXPECT_FALSE(CImageWriterPNG().writeImage(out.get(), nullptr));
    boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8, dimension2d<int>(1, 1)));
    EXPECT_FALSE(CImageWriterPNG().writeImage(nullptr, image.get()));
}

} // namespace
