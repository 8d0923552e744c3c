/*
 * Checks the raw image types (row padding, halving, hashing, TGA output) and the render facade
 * that turns them into BitmapInfo objects. Images come from the create functions and are given
 * back with destroy, even when they have no pixels. The facade's result depends on a global
 * handler: with one installed it copies the pixels into a bitmap, without one it returns an empty
 * bitmap that ignores each setter tried here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/VectaHost.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/ImageBase.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/swf/File.h"

using namespace vecta;

namespace {

class ImageTest : public vectatest::VectaTest {};

// Installed for the test's life: the facade makes bitmaps only through a handler.
class InstalledHandler : public RenderHandler {
public:
    InstalledHandler() { setRenderHandler(this); }
    // The handler lives on a test's stack, so the global pointer has to be cleared before the
    // object is gone.
    ~InstalledHandler() override { setRenderHandler(nullptr); }
    void drawBitmap(Matrix const&, BitmapInfo*, Rect const&, Rect const&, Color) override {}
    bool isVisible(Rect const&) override { return true; }
};

TEST_F(ImageTest, RgbRowsArePaddedToFourBytes)
{
    struct Case {
        int width, pitch;
    };
    // Three bytes a pixel, rounded up to a multiple of four: 15 becomes 16, 12 stays, 3 becomes 4.
    for (Case c : {Case{5, 16}, Case{4, 12}, Case{1, 4}}) {
        ImageRGB* image = createRGB(c.width, 2);
        EXPECT_EQ(image->pitch, c.pitch) << c.width;
        destroy(image);
    }
    // The block would take 2^42 bytes. The image object is still returned, with null pixels, and
    // still has to be destroyed.
    ImageRGBA* huge = createRGBA(1 << 20, 1 << 20);
    EXPECT_EQ(huge->pixels, nullptr) << "no huge block";
    huge->set_pixel(0, 0, 1, 2, 3, 4); // ignored, not a crash
    destroy(huge);
}

TEST_F(ImageTest, MipLevelsAverageEvenImagesOnly)
{
    ImageRGBA* a = createRGBA(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            a->set_pixel(x, y, static_cast<std::uint8_t>(x * 10 + y), 0, 0, 255);
    makeNextMipLevel(a);
    EXPECT_EQ(a->width, 2);
    EXPECT_EQ(a->height, 1);
    EXPECT_EQ(a->pitch, 8);
    // Each new pixel averages a 2 x 2 block and drops the fraction: 22 >> 2 = 5 here, and 102 >> 2
    // = 25 for the second pixel, whose red is at byte 4.
    EXPECT_EQ(a->pixels[0], (0 + 1 + 10 + 11) >> 2);
    EXPECT_EQ(a->pixels[4], (20 + 21 + 30 + 31) >> 2);
    destroy(a);
    // An odd size is shrunk without averaging: the width goes from 3 to 1, the pitch to 4, and the
    // first byte stays as it was.
    ImageRGB* odd = createRGB(3, 3);
    odd->pixels[0] = 77;
    makeNextMipLevel(odd);
    EXPECT_EQ(odd->width, 1);
    EXPECT_EQ(odd->pitch, 4);
    EXPECT_EQ(odd->pixels[0], 77);
    destroy(odd);
}

TEST_F(ImageTest, AlphaHashAndComparison)
{
    ImageAlpha* empty = createAlpha(0, 0);
    // An empty image still goes through eight rounds of times 33 to which its data adds nothing,
    // so its hash differs from the seed. Unsigned arithmetic makes the overflow wrap.
    std::uint32_t h = 5381;
    for (int i = 0; i < 8; ++i)
        h *= 33u;
    EXPECT_EQ(static_cast<std::uint32_t>(empty->compute_hash()), h);
    ImageAlpha* a = createAlpha(3, 2);
    ImageAlpha* b = createAlpha(3, 2);
    for (int i = 0; i < 6; ++i)
        a->pixels[i] = b->pixels[i] = static_cast<std::uint8_t>(i);
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(a->compute_hash(), b->compute_hash());
    // Changes the last pixel alone. Just the comparison is checked, since unequal images may share
    // a hash.
    b->set_pixel(2, 1, 99);
    EXPECT_FALSE(*a == *b);
    destroy(empty);
    destroy(a);
    destroy(b);
}

TEST_F(ImageTest, TgaHeaderAndPixels)
{
    ImageRGBA* image = createRGBA(2, 1);
    image->set_pixel(0, 0, 1, 2, 3, 4);
    image->set_pixel(1, 0, 5, 6, 7, 8);
    File out(File::memory_buffer);
    writeTGA(&out, image);
    EXPECT_EQ(out.tell(), 18 + 8);
    std::uint8_t bytes[26] = {};
    // Writing left the position at the end, so it must go back before the 18 header bytes and 8
    // pixel bytes can be read.
    out.seek(0);
    ASSERT_EQ(out.read(bytes, 26), 26);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[12], 2);
    EXPECT_EQ(bytes[14], 1);
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17], 0x28) << "rows from the top, 8 alpha bits";
    EXPECT_EQ(bytes[18], 3) << "blue first, as the format stores it";
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes[25], 8);
    destroy(image);
}

TEST_F(ImageTest, FacadeCopiesImagesIntoBitmaps)
{
    InstalledHandler handler;
    ImageRGB* rgb = createRGB(3, 2);
    // Rows are 12 bytes apart but hold 9 bytes of pixels, hence scanline. Each value equals its
    // index in a tightly packed copy, so byte 9 of the bitmap must be the start of row 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x)
            scanline(rgb, y)[x] = static_cast<std::uint8_t>(y * 9 + x);
    smart_ptr<BitmapInfo> b = render::createBitmapInfoRGB(rgb);
    // The image goes before the bitmap is looked at: the bitmap must hold its own pixels.
    destroy(rgb);
    EXPECT_EQ(b->getKind(), BitmapInfo::kRGB);
    EXPECT_EQ(b->getWidth(), 3);
    // The padding byte of each row is left behind.
    EXPECT_EQ(b->getImage().pixels[9], 9);
    EXPECT_EQ(b->getImage().pixels.size(), 18);
}

TEST_F(ImageTest, FacadeWithoutHandlerGivesInertBitmaps)
{
    ImageRGB* rgb = createRGB(3, 2);
    ImageRGBA* rgba = createRGBA(4, 5);
    std::uint8_t const alpha[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        char const* name;
        BitmapInfo* made;
    } const cases[] = {
        {"rgb", render::createBitmapInfoRGB(rgb)},
        {"rgba", render::createBitmapInfoRGBA(rgba)},
        {"rgba of no image", render::createBitmapInfoRGBA(nullptr)},
        {"alpha", render::createBitmapInfoAlpha(3, 2, alpha)},
    };
    destroy(rgb);
    destroy(rgba);
    smart_ptr<HostTexture> texture(create<HostTexture>());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds raw pointers; this smart pointer takes hold of the bitmap and releases
        // it at the end of the round.
        smart_ptr<BitmapInfo> b = c.made;
        EXPECT_EQ(b->getKind(), BitmapInfo::kEmpty);
        EXPECT_EQ(b->getWidth(), 0);
        EXPECT_EQ(b->getHeight(), 0);
        EXPECT_EQ(b->getImage().pixels.size(), 0);
        // Whatever is asked of it changes nothing.
        b->setSize(7, 9);
        b->setWritable(true);
        EXPECT_EQ(b->lock(), nullptr);
        b->unlock();
        b->setTexture(texture.get_ptr());
        b->setMinFilter(BitmapInfo::kFilterNearest);
        b->setMagFilter(BitmapInfo::kFilterNearest);
        b->setRendererData(texture.get_ptr());
        EXPECT_EQ(b->getWidth(), 0);
        EXPECT_EQ(b->getHeight(), 0);
        EXPECT_EQ(b->getVersion(), 0u);
        EXPECT_EQ(b->getTexture(), nullptr);
        EXPECT_EQ(b->getRendererData(), nullptr);
        EXPECT_EQ(b->getMinFilter(), BitmapInfo::kFilterLinear);
        EXPECT_EQ(b->getMagFilter(), BitmapInfo::kFilterLinear);
    }
}

} // namespace
