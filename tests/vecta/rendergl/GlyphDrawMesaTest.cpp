// What text draws with, through Mesa: glyph images written into a region of a locked glyph
// texture and drawn as coloured quads in the same frame (the flush sends the texture first),
// and a recorded cache of quads replayed through a character's matrix and colour transform.
#include "FlashMesaFixture.h"
#include "vecta/display/GenericCharacter.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/RenderCache.h"
#include "vecta/render/TextureCache.h"
#include "vecta/swf/CharacterDef.h"

using namespace vectatest;

namespace {

// begin and end bracket one frame: begin clears the screen and opens the handler's display, and
// end closes it and copies the screen into pixels. The near(at(x, y)) checks look at that copy, so
// they mean something only after end.
class GlyphDrawMesa : public FlashMesaFixture {
protected:
    void begin()
    {
        glViewport(0, 0, kScreenW, kScreenH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        handler->setPixelScale(1.0f);
        // The frame's extent is given in twips, 20 to a pixel, so one movie pixel falls on one
        // screen pixel and the tests can place quads as pixels * 20.
        handler->beginDisplay(vecta::Color(), 0, 0, kScreenW, kScreenH, 0, kScreenW * 20, 0, kScreenH * 20);
    }
    void end()
    {
        handler->endDisplay();
        glFinish();
        pixels.assign(static_cast<std::size_t>(kScreenW) * kScreenH * 4, 0);
        glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
};

TEST_F(GlyphDrawMesa, GlyphsWrittenThisFrameShowInTheirColour)
{
    vecta::TextureCache cache(256, 256, 1, false);
    begin();
    // Two "glyphs": a filled 16 x 16 block and its left half.
    for (int g = 0; g < 2; ++g) {
        // The region is claimed and written inside the frame, after begin, while the first glyph's
        // quad may still be waiting to be drawn.
        vecta::TextureCache::region* r = cache.findAvailableRegion(16, 16);
        ASSERT_NE(r, nullptr);
        std::uint8_t* p = cache.lock();
        ASSERT_NE(p, nullptr);
        // lock gives the start of the whole 256 x 256 texture, not of the region, so every write
        // adds the region's corner and steps rows by 256 bytes, one byte per texel.
        int const x0 = cache.regionX(r), y0 = cache.regionY(r);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                p[(y0 + y) * 256 + x0 + x] = g == 1 && x >= 8 ? 0 : 255;
        // 16 texels * 20 twips * 4 gives a quad 64 pixels wide and high, so each texel is
        // magnified four times.
        vecta::Rect rect{0, 16 * 20 * 4, 0, 16 * 20 * 4};
        vecta::Matrix m;
        // The glyphs start at x 100 and x 300, which leaves a gap between their 64 pixel quads.
        m.m02 = static_cast<float>(100 + g * 200) * 20;
        m.m12 = 100 * 20;
        // Texel positions become fractions of the 256 texel texture: a region at x 16 would get u
        // from 0.0625 to 0.125.
        vecta::Rect uv{x0 / 256.0f, (x0 + 16) / 256.0f, y0 / 256.0f, (y0 + 16) / 256.0f};
        handler->drawBitmap(m, cache.bitmap.get_ptr(), rect, uv, g ? vecta::Color(255, 255, 0) : vecta::Color(0, 255, 255));
    }
    end();
    // Each texel covers 4 x 4 pixels; sample texel centres away from filtered edges.
    EXPECT_TRUE(near(at(132, 132), {0, 255, 255}, 2));
    // x 310 is 10 pixels into the second glyph: 10 / 4 = 2.5, the centre of texel 2, in the filled
    // half.
    EXPECT_TRUE(near(at(310, 132), {255, 255, 0}, 2));
    // 54 / 4 = 13.5 is the centre of texel 13, past the cut at 8.
    EXPECT_TRUE(near(at(354, 132), {0, 0, 0}, 2)) << "the glyph's empty half";
    EXPECT_TRUE(near(at(90, 90), {0, 0, 0}, 0));
    EXPECT_EQ(cache.lockedPixels, nullptr) << "the flush unlocked the cache";
}

TEST_F(GlyphDrawMesa, RecordedQuadsReplayThroughTheCharacter)
{
    std::uint8_t white[64];
    std::memset(white, 255, sizeof white);
    vecta::smart_ptr<vecta::BitmapInfo> bitmap = vecta::createBitmapInfoAlpha(8, 8, white);
    vecta::RenderCache cache;
    // Corners run top left, top right, bottom left, bottom right, in twips: 100 x 50 pixels. The
    // indices make two triangles that share the edge from corner 1 to corner 2.
    vecta::vector3df quad[4] = {{0, 0, 0}, {2000, 0, 0}, {0, 1000, 0}, {2000, 1000, 0}};
    vecta::vector2df uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    unsigned short const idx[6] = {0, 1, 2, 1, 2, 3};
    cache.record(bitmap.get_ptr(), quad, uv, vecta::Color(255, 0, 0), 4, idx, 6);
    // The same array is moved 100 pixels down for the second quad. The check for red at the first
    // place holds only if record no longer depends on the array by now.
    for (auto& p : quad)
        p.y += 2000;
    cache.record(bitmap.get_ptr(), quad, uv, vecta::Color(0, 255, 0), 4, idx, 6);
    vecta::smart_ptr<vecta::CharacterDef> def(vecta::create<vecta::CharacterDef>(player.get_ptr()));
    vecta::smart_ptr<vecta::Character> text(vecta::create<vecta::GenericCharacter>(def.get_ptr(), player.get_ptr(), nullptr, 1));
    vecta::Matrix m;
    m.m02 = 4000; // 200 pixels right
    m.m12 = 2000; // 100 down
    text->setMatrix(m);
    vecta::CxForm half;
    // Only green's multiplier changes: the green quad becomes 255 * 0.5, about 128, while the red
    // one must come out untouched.
    half.m[1][0] = 0.5f; // green halved
    text->setCxForm(half);
    begin();
    handler->draw(&cache, text.get_ptr());
    end();
    // After the matrix the red quad covers x 200 to 300, y 100 to 150, and the green one y 200 to
    // 250. The point at y 175 is in the gap between them.
    EXPECT_TRUE(near(at(250, 125), {255, 0, 0}, 2));
    EXPECT_TRUE(near(at(250, 225), {0, 128, 0}, 2));
    EXPECT_TRUE(near(at(250, 175), {0, 0, 0}, 0));
    EXPECT_TRUE(near(at(150, 125), {0, 0, 0}, 0));
}

} // namespace

#include "vecta/Library.h"

namespace {

// The library's start makes the engine handler over an OpenGL ES 2.0 driver and its stop
// deletes it; without a driver there is none.
TEST(LibraryRenderHandler, StartMakesAndStopDeletesTheEngineHandler)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver =
        lumora::video::createOpenGLES2Driver(context.Device());
    ASSERT_TRUE(driver);
    vecta::InitializationParameters p;
    vecta::initialize(p);
    EXPECT_EQ(vecta::getRenderHandler(), nullptr);
    // The first start is closed before the driver is given, so the handler found after the second
    // start belongs to that start alone.
    vecta::finalize();
    p.videoDriver = driver.get();
    vecta::initialize(p);
    EXPECT_NE(dynamic_cast<vecta::render_handler_lumora*>(vecta::getRenderHandler()), nullptr);
    vecta::finalize();
    EXPECT_EQ(vecta::getRenderHandler(), nullptr);
}

} // namespace

#include "lumora/video/image/CImage.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vecta/render/EngineTexture.h"

namespace {

TEST_F(GlyphDrawMesa, HostTexturesStandInForPixels)
{
    boost::intrusive_ptr<lumora::video::CImage> image(
        new lumora::video::CImage(lumora::video::EPF_R8G8B8A8, lumora::core::dimension2d<int>(2, 1)));
    auto* p = static_cast<std::uint8_t*>(image->getData());
    std::uint8_t const texels[8] = {255, 0, 255, 255, 0, 255, 0, 255};
    std::memcpy(p, texels, sizeof texels);
    boost::intrusive_ptr<lumora::video::ITexture> texture =
        driver->getTextureManager()->addTexture("flash_host_texture", image, false, lumora::video::ETL_LINEAR);
    ASSERT_TRUE(texture);
    // Only a size is given here, no pixels, so the magenta and green read back must come from the
    // engine texture set next.
    vecta::smart_ptr<vecta::BitmapInfo> bitmap = vecta::createBitmapInfoEmpty(2, 1);
    bitmap->setTexture(vecta::create<vecta::EngineTexture>(texture));
    begin();
    vecta::Matrix m;
    m.m02 = 100 * 20;
    m.m12 = 100 * 20;
    handler->drawBitmap(m, bitmap.get_ptr(), vecta::Rect{0, 200 * 20, 0, 50 * 20}, vecta::Rect{0, 1, 0, 1},
                        vecta::Color(255, 255, 255));
    end();
    // The two texels cover x 100 to 300. x 120 lies near u 0.1 and x 280 near u 0.9, outside the
    // texel centres at 0.25 and 0.75, so with clamped edges linear filtering does not mix the
    // colours.
    EXPECT_TRUE(near(at(120, 125), {255, 0, 255}, 2));
    EXPECT_TRUE(near(at(280, 125), {0, 255, 0}, 2));
}

} // namespace

namespace {

TEST_F(GlyphDrawMesa, TheHandlerHoldsNoBitmapPastItsFrame)
{
    std::uint8_t white[16];
    std::memset(white, 255, sizeof white);
    vecta::smart_ptr<vecta::BitmapInfo> bitmap = vecta::createBitmapInfoAlpha(4, 4, white);
    vecta::Matrix identity;
    begin();
    // The bitmap is handed over in two ways, as a fill style that no shape uses and as a drawn
    // quad, and both references must be gone once the frame ends.
    handler->fillStyleBitmap(0, bitmap.get_ptr(), identity, vecta::RenderHandler::kWrapClamp);
    handler->drawBitmap(identity, bitmap.get_ptr(), vecta::Rect{0, 200, 0, 200}, vecta::Rect{0, 1, 0, 1},
                        vecta::Color(255, 255, 255));
    end();
    EXPECT_EQ(bitmap->getRefCount(), 1) << "only the test's reference is left";
}

} // namespace

#include "vecta/render/ImageBase.h"

namespace {

// A red and a green texel stretched over 200 pixels: linear magnification blends them across
// the middle, nearest keeps each half one colour.
TEST_F(GlyphDrawMesa, BitmapsSampleWithTheirFilters)
{
    vecta::ImageRGBA twoTexels(2, 1);
    twoTexels.set_pixel(0, 0, 255, 0, 0, 255);
    twoTexels.set_pixel(1, 0, 0, 255, 0, 255);
    vecta::smart_ptr<vecta::BitmapInfo> bitmap = vecta::render::createBitmapInfoRGBA(&twoTexels);
    EXPECT_EQ(bitmap->getMagFilter(), vecta::BitmapInfo::kFilterLinear);
    vecta::Matrix m;
    m.m02 = 100 * 20;
    m.m12 = 100 * 20;
    // Each call draws a whole frame and samples it at once, so a filter changed between calls
    // shows in the next sample. y 110 is the middle of the 20 pixel high strip.
    auto drawn = [&](int x) {
        begin();
        handler->drawBitmap(m, bitmap.get_ptr(), vecta::Rect{0, 200 * 20, 0, 20 * 20}, vecta::Rect{0, 1, 0, 1},
                            vecta::Color(255, 255, 255));
        end();
        return at(x, 110);
    };
    // The quad spans x 100..300: x 160 lies at u 0.3, x 240 at u 0.7 (texel centres 0.25, 0.75).
    vectatest::Rgb const linear = drawn(240);
    // At u 0.7 the blend is (0.7 - 0.25) / 0.5 = 0.9 green, so red is about 25 and green about
    // 230. x 160 mirrors this.
    EXPECT_GT(linear[0], 10) << "some red blended in";
    EXPECT_GT(linear[1], 200);
    EXPECT_GT(drawn(160)[1], 10) << "some green blended in";
    // At 100 pixels per texel the quad is magnified, so this filter decides the result, and u 0.7
    // and 0.3 fall wholly in the green and the red texel.
    bitmap->setMagFilter(vecta::BitmapInfo::kFilterNearest);
    bitmap->setMinFilter(vecta::BitmapInfo::kFilterNearestMipmapNearest);
    EXPECT_TRUE(near(drawn(240), {0, 255, 0}, 2));
    EXPECT_TRUE(near(drawn(160), {255, 0, 0}, 2));
}

} // namespace
