/*
 * Loads small movies assembled in memory and checks the kind, size, pixels and log lines of the
 * bitmaps they define. bitmap() wraps the given tags in a whole movie, loads it and returns the
 * info of one character, while lossless() encodes raw pixel data and pixel() reads decoded bytes
 * back. The returned info is a plain pointer reached through the movie in mMovie. Since each
 * bitmap() call replaces that movie, an info should not be used after the next call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MovieFixture.h"
#include "vecta/core/Rect.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/BitmapLoaders.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class BitmapTagsTest : public vectatest::MovieFixture {
protected:
    // The movie is released before the base fixture tears down, so it does not outlive what it was
    // loaded with.
    void TearDown() override
    {
        mMovie = nullptr;
        MovieFixture::TearDown();
    }
    BitmapInfo* bitmap(Bytes const& tags, int id)
    {
        mFile = swf(concat({tags, showFrame(), endTag()}));
        mMovie = load(mFile);
        // An id without a bitmap character yields null instead of a crash, which is why the tests
        // assert on the result before reading it.
        BitmapCharacterDef* b = mMovie->getBitmapCharacter(id);
        return b ? b->getBitmapInfo() : nullptr;
    }
    Bytes mFile;
    smart_ptr<MovieDefImpl> mMovie;
};

// A lossless tag from raw (uncompressed) pixel data of the given format.
Bytes lossless(int code, int format, int width, int height, Bytes const& raw, int colours = -1)
{
    BitWriter w;
    // The character id is always 1, so callers ask bitmap() for id 1.
    w.u16(1);
    w.u8(static_cast<std::uint8_t>(format));
    w.u16(static_cast<std::uint16_t>(width));
    w.u16(static_cast<std::uint16_t>(height));
    // Format 3 alone has a colour table, and its size is stored less one: 2 colours are written as
    // 1. The default of -1 suits only the other formats, where this byte is left out.
    if (format == 3)
        w.u8(static_cast<std::uint8_t>(colours - 1));
    w.bytes(zlibCompress(raw));
    return tag(code, w.data(), true);
}

Bytes pixel(BitmapInfo const* info, int x, int y)
{
    Image const& image = info->getImage();
    // Decoded rows follow each other without padding, so in a 3 pixel wide RGBA image pixel (1, 0)
    // starts at byte 4. The coordinates are not checked and must lie inside the image.
    std::uint8_t const* p = image.pixels.data() + (y * image.width + x) * image.bytesPerPixel;
    return Bytes(p, p + image.bytesPerPixel);
}

TEST_F(BitmapTagsTest, PremultipliedPixelsBecomeStraightColour)
{
    // Bytes come as alpha, red, green, blue with the colours already scaled by alpha. Undoing that
    // gives 64 * 255 / 128 = 127 and 32 * 255 / 128 = 63, both cut down. With alpha 0 there is
    // nothing to divide by, and the stray colour bytes become 0.
    Bytes argb{0x80, 0x40, 0x20, 0x00, 0x00, 0x11, 0x22, 0x33, 0xFF, 0x01, 0x02, 0x03};
    BitmapInfo* info = bitmap(lossless(kDefineBitsLossless2, 5, 3, 1, argb), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getKind(), BitmapInfo::kRGBA);
    EXPECT_EQ(pixel(info, 0, 0), (Bytes{127, 63, 0, 0x80}));
    EXPECT_EQ(pixel(info, 1, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixel(info, 2, 0), (Bytes{1, 2, 3, 255}));
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(BitmapTagsTest, OpaquePixelsDropTheirFirstByte)
{
    // The leading bytes 0x99 and 0x00 differ on purpose: neither may reach the result or be taken
    // for alpha.
    Bytes xrgb{0x99, 10, 20, 30, 0x00, 40, 50, 60};
    BitmapInfo* info = bitmap(lossless(kDefineBitsLossless, 5, 1, 2, xrgb), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getKind(), BitmapInfo::kRGB);
    EXPECT_EQ(pixel(info, 0, 0), (Bytes{10, 20, 30}));
    EXPECT_EQ(pixel(info, 0, 1), (Bytes{40, 50, 60}));
}

TEST_F(BitmapTagsTest, ColourMappedRowsArePaddedToFourBytes)
{
    // Width 5: rows of 8 index bytes, of which the first 5 are pixels.
    std::vector<std::uint8_t> rgba;
    // The index cycles through three colours, with v being 0, 100 and 200, so the ten pixels
    // repeat table entries and a row read at the wrong offset shows up as a wrong colour.
    for (int i = 0; i < 10; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>(i % 3 * 100);
        rgba.insert(rgba.end(), {v, static_cast<std::uint8_t>(v / 2), 7, 255});
    }
    for (int code : {kDefineBitsLossless, kDefineBitsLossless2}) {
        BitmapInfo* info = bitmap(defineBitsLossless(code, 1, 3, 5, 2, rgba), 1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getWidth(), 5);
        for (int i = 0; i < 10; ++i) {
            // The second lossless code keeps alpha and so has 4 bytes a pixel, the first only 3.
            // Comparing whole Bytes checks that length too.
            Bytes want(rgba.begin() + 4 * i, rgba.begin() + 4 * i + (code == kDefineBitsLossless2 ? 4 : 3));
            EXPECT_EQ(pixel(info, i % 5, i / 5), want) << code << " pixel " << i;
        }
    }
}

TEST_F(BitmapTagsTest, IndexPastTheColourTableIsTransparentBlack)
{
    // The first 8 bytes are a table of two RGBA entries, and the row after them holds indexes 0, 1
    // and 9 plus one padding byte. Index 9 has no entry.
    Bytes raw{1, 2, 3, 4, 5, 6, 7, 8, /* indexes */ 0, 1, 9, 0};
    BitmapInfo* info = bitmap(lossless(kDefineBitsLossless2, 3, 3, 1, raw, 2), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(pixel(info, 1, 0), (Bytes{5, 6, 7, 8}));
    EXPECT_EQ(pixel(info, 2, 0), (Bytes{0, 0, 0, 0}));
}

TEST_F(BitmapTagsTest, FifteenBitPixelsWidenToBytes)
{
    // Rows of (2 x 2 + 3) & ~3 = 4 bytes: red, then a mixed grey.
    Bytes raw{0x7C, 0x00, 0x42, 0x10};
    // Each pixel is a big-endian word with five bits per channel. 0x7C00 has red at 31, which
    // widens to 255; 0x4210 has 16 in each channel, which widens to 16 * 8 + 16 / 4 = 132.
    BitmapInfo* info = bitmap(lossless(kDefineBitsLossless2, 4, 2, 1, raw), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(pixel(info, 0, 0), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(pixel(info, 1, 0), (Bytes{132, 132, 132, 255}));
}

TEST_F(BitmapTagsTest, EmptyBodiesUnknownFormatsAndHugeSizesGiveEmptyBitmaps)
{
    // A tag that stops after its size fields is not an error: the bitmap is empty but still
    // reports 7 by 3, and nothing is logged.
    BitWriter header;
    header.u16(1);
    header.u8(5);
    header.u16(7);
    header.u16(3);
    BitmapInfo* info = bitmap(tag(kDefineBitsLossless, header.data()), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getKind(), BitmapInfo::kEmpty);
    EXPECT_EQ(info->getWidth(), 7);
    EXPECT_EQ(info->getHeight(), 3);
    EXPECT_EQ(host.lines.size(), 0u);

    // Three ways to fail: a format outside 3 to 5, a size whose byte count of about 17 thousand
    // million overflows 32 bits, and a size that needs 64,000,000 bytes when only 64 are supplied.
    for (Bytes const& t : {lossless(kDefineBitsLossless2, 6, 2, 2, Bytes(16, 1)),
                           lossless(kDefineBitsLossless2, 5, 65535, 65535, Bytes(64, 0)),
                           lossless(kDefineBitsLossless, 5, 4000, 4000, Bytes(64, 0))}) {
        // Without clearing, lines from the earlier tags would be counted, and each tag must add
        // exactly one error.
        host.lines.clear();
        info = bitmap(t, 1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getKind(), BitmapInfo::kEmpty);
        EXPECT_EQ(host.errorCount(), 1);
    }
}

TEST_F(BitmapTagsTest, BitmapsWithoutPixelsAreEmptyInEveryFormat)
{
    struct Case {
        int code, format, width, height;
    };
    // Sixteen data bytes are supplied although a zero width or height needs none of them. The
    // sizes must still come back as written, also when only one of them is zero.
    for (Case c : {Case{kDefineBitsLossless2, 5, 0, 3}, Case{kDefineBitsLossless, 5, 4, 0},
                   Case{kDefineBitsLossless2, 4, 0, 2}, Case{kDefineBitsLossless, 3, 0, 0},
                   Case{kDefineBitsLossless2, 3, 6, 0}}) {
        BitmapInfo* info = bitmap(lossless(c.code, c.format, c.width, c.height, Bytes(16, 7), 2), 1);
        ASSERT_NE(info, nullptr) << c.code << " format " << c.format;
        EXPECT_EQ(info->getKind(), BitmapInfo::kEmpty) << c.code << " format " << c.format;
        EXPECT_EQ(info->getWidth(), c.width);
        EXPECT_EQ(info->getHeight(), c.height);
    }
}

TEST_F(BitmapTagsTest, CorruptPixelDataStillEnds)
{
    BitWriter w;
    w.u16(1);
    w.u8(5);
    w.u16(16);
    w.u16(16);
    Bytes packed = zlibCompress(Bytes(16 * 16 * 4, 0x55));
    // The first four bytes stay intact so that decompression starts and fails later, inside the
    // data. No byte maps to itself under this formula, so everything after them really changes.
    for (std::size_t i = 4; i < packed.size(); ++i)
        packed[i] = static_cast<std::uint8_t>(packed[i] * 7 + 3);
    w.bytes(packed);
    // The background tag follows the broken bitmap to show that loading resumes at the next tag:
    // frame 0 must still receive its one record.
    BitmapInfo* info = bitmap(concat({tag(kDefineBitsLossless2, w.data(), true), setBackgroundColor(1, 2, 3)}), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getWidth(), 16);
    EXPECT_GE(host.errorCount(), 1);
    EXPECT_EQ(mMovie->getPlaylist(0)->size(), 1);
}

TEST_F(BitmapTagsTest, JpegTagsArePlaceholders)
{
    BitmapInfo* info = bitmap(concat({jpegTables(Bytes(10, 1)), defineBitsJpeg(21, 1, Bytes(30, 0xD8))}), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getWidth(), 1);
    EXPECT_EQ(info->getHeight(), 1);
    vecta::Rect bound;
    mMovie->getBitmapCharacter(1)->getBound(&bound);
    // Bounds are in twips, 20 to a pixel, so the 1 by 1 placeholder measures 20.
    EXPECT_FLOAT_EQ(bound.x_max, 20.0f);
    EXPECT_FLOAT_EQ(bound.y_max, 20.0f);
    EXPECT_EQ(countLogged("vecta is not linked to jpeglib -- can't load jpeg image data!\n"), 1);
    bitmap(defineBitsJpeg(35, 2, Bytes(30, 0xD8)), 2);
    EXPECT_TRUE(logged("vecta is not linked to jpeglib/zlib -- can't load jpeg/zipped image data!\n"));
}

TEST_F(BitmapTagsTest, NativeImageKeepsItsFileBytes)
{
    Bytes file(1234);
    // The byte pattern changes with position, so a shifted or damaged copy would fail the
    // comparison below.
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 31);
    // Stored plainly or compressed, the image must come back as the same 1234 bytes, so the size
    // checked is that of the unpacked file.
    for (bool compressed : {false, true}) {
        BitmapInfo* info = bitmap(nativeImage(1, 64, 16, compressed, file), 1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getKind(), BitmapInfo::kNative);
        ASSERT_NE(info->getNativeData(), nullptr);
        ASSERT_EQ(info->getNativeData()->size(), 1234);
        EXPECT_EQ(std::memcmp(info->getNativeData()->data(), file.data(), file.size()), 0);
        vecta::Rect bound;
        mMovie->getBitmapCharacter(1)->getBound(&bound);
        EXPECT_FLOAT_EQ(bound.x_max, 64 * 20.0f);
        EXPECT_FLOAT_EQ(bound.y_max, 16 * 20.0f);
        EXPECT_EQ(mMovie->getBitmapInfoCount(), 1);
        EXPECT_EQ(mMovie->getBitmapInfo(0), info);
    }
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(BitmapTagsTest, NativeImageLongerThanItsTagIsRefused)
{
    // The declared length 0x80000000 goes far beyond the 20 bytes that follow, and as a signed
    // 32-bit number it would be negative, so a signed comparison could let it pass.
    BitWriter w;
    w.u16(1);
    w.u16(4);
    w.u16(4);
    w.u8(0);
    w.u32(0x80000000u);
    w.bytes(Bytes(20, 1));
    BitmapInfo* info = bitmap(tag(kNativeImage, w.data(), true), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getKind(), BitmapInfo::kEmpty);
    EXPECT_EQ(host.errorCount(), 1);
}

class Texture : public HostTexture {};

TEST_F(BitmapTagsTest, ExportedBitmapTakesTheHostsTexture)
{
    // The finder answers only to "Logo" and fills in the size only then; an empty pointer tells
    // the loader to keep the bitmap's own pixels and size.
    host.textureFinder = [](char const* name, Size& size) -> smart_ptr<HostTexture> {
        if (std::strcmp(name, "Logo") != 0)
            return {};
        size = {256, 128};
        return smart_ptr<HostTexture>(create<Texture>());
    };
    std::vector<std::uint8_t> pixels(4 * 4, 0x10);
    mFile = swf(concat({defineBitsLossless(kDefineBitsLossless2, 1, 5, 2, 2, pixels),
                        defineBitsLossless(kDefineBitsLossless2, 2, 5, 2, 2, pixels),
                        exportAssets({{1, "Logo"}, {2, "Plain"}}), endTag()}));
    mMovie = load(mFile);
    BitmapInfo* logo = mMovie->getBitmapCharacter(1)->getBitmapInfo();
    EXPECT_NE(logo->getTexture(), nullptr);
    EXPECT_EQ(logo->getWidth(), 256);
    EXPECT_EQ(logo->getHeight(), 128);
    vecta::Rect bound;
    mMovie->getBitmapCharacter(1)->getBound(&bound);
    // The info now reports the texture's 256 by 128, but the bound stays at the tag's 2 pixels, 2
    // * 20 = 40 twips, so a larger texture does not enlarge the character on stage.
    EXPECT_FLOAT_EQ(bound.x_max, 40.0f);
    BitmapInfo* plain = mMovie->getBitmapCharacter(2)->getBitmapInfo();
    EXPECT_EQ(plain->getTexture(), nullptr);
    EXPECT_EQ(plain->getWidth(), 2);
    EXPECT_EQ(mMovie->getExportedResource("logo"), mMovie->getBitmapCharacter(1));
}

} // namespace
