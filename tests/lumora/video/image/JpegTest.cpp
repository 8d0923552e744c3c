// JPEG files: writer and reader round trip, quality, content and name tests, and bad data that
// must end in a logged error rather than a crash, an overread or a process exit.
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/image/CImageLoaderJPG.h"
#include "lumora/video/image/CImageWriterJPG.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

// Round-trips JPEG images in memory and feeds the reader damaged bytes. gradient draws a picture
// whose pixel values are known, write encodes it to a byte vector, and load decodes such a vector,
// so a test can alter the bytes in between. Tests that expect an error open a LogLines object
// before the failing call and then read the captured lines. A null image is how the loader reports
// failure.
boost::intrusive_ptr<CImage> gradient(E_PIXEL_FORMAT format, int w, int h)
{
    boost::intrusive_ptr<CImage> image(new CImage(format, dimension2d<int>(w, h)));
    // Red runs from 0 to 255 across and green does so downwards. The divisors are w - 1 and h - 1,
    // so both sizes must be at least 2. At width 32, x = 31 gives 31 * 255 / 31 = 255.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel(x, y, SColor(255, static_cast<unsigned>(x * 255 / (w - 1)),
                                         static_cast<unsigned>(y * 255 / (h - 1)), 128));
    return image;
}

std::vector<std::uint8_t> write(CImage* image, std::uint32_t quality = 0)
{
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    // This check does not stop the helper, so a failed write still returns whatever bytes were
    // stored.
    EXPECT_TRUE(CImageWriterJPG().writeImage(out.get(), image, quality));
    return out->bytes;
}

boost::intrusive_ptr<CImage> load(const std::vector<std::uint8_t>& bytes, const char* name = "t.jpg")
{
    auto file = imagetest::readFile(bytes, name);
    return CImageLoaderJPG().loadImage(file.get());
}

TEST(Jpeg, GradientSurvivesARoundTrip)
{
    for (E_PIXEL_FORMAT format : {EPF_R8G8B8, EPF_R8G8B8A8, EPF_B8G8R8A8}) {
        auto image = gradient(format, 32, 16);
        auto back = load(write(image.get(), 95));
        ASSERT_TRUE(back) << format;
        // JPEG holds no alpha, so the four-channel sources come back as three-channel images too.
        EXPECT_EQ(back->getColorFormat(), EPF_R8G8B8);
        ASSERT_EQ(back->getDimension(), dimension2d<int>(32, 16));
        for (int y = 0; y < 16; y += 3)
            for (int x = 0; x < 32; x += 5) {
                SColor const a = image->getPixel(x, y), b = back->getPixel(x, y);
                // JPEG is lossy even at quality 95, so channels are compared within 12 steps
                // rather than exactly.
                EXPECT_NEAR(a.getRed(), b.getRed(), 12) << format << " " << x << "," << y;
                EXPECT_NEAR(a.getGreen(), b.getGreen(), 12);
                EXPECT_NEAR(a.getBlue(), b.getBlue(), 12);
            }
    }
}

TEST(Jpeg, QualityZeroMeansSeventyFive)
{
    auto image = gradient(EPF_R8G8B8, 16, 16);
    EXPECT_EQ(write(image.get(), 0), write(image.get(), 75));
    // Without this line the equality above would also pass if the writer ignored quality
    // altogether.
    EXPECT_NE(write(image.get(), 100), write(image.get(), 75));
}

TEST(Jpeg, WriterRefusesCompressedImagesAndReportsShortWrites)
{
    boost::intrusive_ptr<CImage> dxt(new CImage(EPF_COMPRESSED_RGBA_S3TC_DXT5, dimension2d<int>(4, 4)));
    boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
    EXPECT_FALSE(CImageWriterJPG().writeImage(out.get(), dxt.get()));
    // The refusal has to come before any header byte goes out.
    EXPECT_TRUE(out->bytes.empty());

    // A full disk ends the write with false; the process goes on.
    videotest::LogLines log;
    auto image = gradient(EPF_R8G8B8, 64, 64);
    boost::intrusive_ptr<imagetest::MemoryWriteFile> full(new imagetest::MemoryWriteFile(100));
    EXPECT_FALSE(CImageWriterJPG().writeImage(full.get(), image.get()));
    // back() on an empty vector is undefined, so the test must stop here if nothing was logged.
    ASSERT_FALSE(log.lines().empty());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(log.lines().back().text.rfind("JPEG FATAL ERROR", 0), 0u);
}

TEST(Jpeg, CorruptHeaderGivesNoImageAndOneLine)
{
    videotest::LogLines log;
    auto bytes = write(gradient(EPF_R8G8B8, 8, 8).get());
    bytes[0] = 0x00; // no start-of-image marker
    EXPECT_FALSE(load(bytes));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text.rfind("JPEG FATAL ERROR: ", 0), 0u);
    EXPECT_EQ(log.lines()[0].level, ELL_ERROR);
}

TEST(Jpeg, TruncatedFilesEndAtAnEndMarker)
{
    auto bytes = write(gradient(EPF_R8G8B8, 64, 64).get());
    // Cut in the scan data, in the headers, and to a few bytes: never read past the block.
    for (std::size_t keep : {bytes.size() / 2, std::size_t(200), std::size_t(30), std::size_t(3)}) {
        // A new capture for each cut keeps one length's lines from satisfying the check for the
        // next.
        videotest::LogLines log;
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        auto image = load(cut);
        // Both outcomes are accepted: no image, or one of the full size given in the header. The
        // log line is required either way.
        if (image) {
            EXPECT_EQ(image->getDimension(), dimension2d<int>(64, 64)) << keep;
        }
        EXPECT_FALSE(log.lines().empty()) << keep;
    }
}

TEST(Jpeg, ExifFileIsDecodedButNotRecognisedByContent)
{
    auto bytes = write(gradient(EPF_R8G8B8, 8, 8).get());
    CImageLoaderJPG loader;
    auto jfif = imagetest::readFile(bytes);
    EXPECT_TRUE(loader.isALoadableFileFormat(jfif.get()));
    // The identifier starts at byte 6, after the two-byte start marker, the two-byte APP0 marker
    // and the two-byte segment length.
    ASSERT_EQ(std::memcmp(bytes.data() + 6, "JFIF", 4), 0);
    std::memcpy(bytes.data() + 6, "Exif", 4);
    auto exif = imagetest::readFile(bytes);
    EXPECT_FALSE(loader.isALoadableFileFormat(exif.get()));
    // Decoding does not depend on the identifier that the content test looks for.
    EXPECT_TRUE(load(bytes));
    // The content test also accepts the four letters in reverse order.
    auto reversed = imagetest::readFile({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'F', 'I', 'F', 'J'});
    EXPECT_TRUE(loader.isALoadableFileFormat(reversed.get()));
    // Five bytes end before the identifier begins, so the answer must be false.
    auto tiny = imagetest::readFile({0xFF, 0xD8, 0xFF, 0xE0, 0});
    EXPECT_FALSE(loader.isALoadableFileFormat(tiny.get()));
    EXPECT_FALSE(loader.isALoadableFileFormat(nullptr));
}

TEST(Jpeg, NameTests)
{
    CImageLoaderJPG loader;
    EXPECT_TRUE(loader.isALoadableFileExtension("a.jpg"));
    EXPECT_TRUE(loader.isALoadableFileExtension("A.JPG"));
    // The loader refuses the longer extension although the writer below accepts it.
    EXPECT_FALSE(loader.isALoadableFileExtension("a.jpeg"));
    EXPECT_FALSE(loader.hasTextureLoadInterface());
    CImageWriterJPG writer;
    for (const char* yes : {"a.jpg", "b.jpeg", "C.JPG", "d.JPEG", "x.y/z.jpg"})
        EXPECT_TRUE(writer.isAWriteableFileExtension(yes)) << yes;
    // The last extension decides, the dot is required, and mixed case such as Jpg is refused.
    for (const char* no : {"a.jpg.png", "jpg", "a.Jpg", "a.jpgx"})
        EXPECT_FALSE(writer.isAWriteableFileExtension(no)) << no;
}

} // namespace
