// The shared glyph texture: regions per face, code, size and filter, glyphs FreeType cannot
// render, metrics in cache mode, and the recordings that a reset invalidates.
#include "TextFixture.h"
#include "vecta/Library.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/text/GlyphRenderCache.h"
#include "vecta/text/GlyphTextureCache.h"

using namespace vectatest;

// Glyphs are requested from the shared texture, and the tests watch where they land, how much ink
// is there, and which counters move. The fixture makes a provider with a texture of 1024 x 512 and
// keeps plain pointers to its cache and to one face. The cache hands out whole cells of 16 texels
// and lists them in usedRegions. Its timestamp moves when a glyph is rendered, and its resetStamp
// when the texture is emptied, which is how recordings learn that they are stale. The tests
// outside the fixture start and finalize the library themselves.
class GlyphCacheTest : public TextFixture {
protected:
    // The cache and the face belong to the provider made here. A test that calls makeProviders
    // again must fetch both anew, as the eviction test does.
    void SetUp() override
    {
        TextFixture::SetUp();
        makeProviders(1024, 512, 1.0f);
        cache = provider()->getTextureCache();
        face = provider()->get_face_entity("DejaVu Sans", false, false);
    }
    // The rectangle starts at -1 because 0 is a valid corner. If the cache finds no room it leaves
    // the rectangle alone, and the caller can tell by a negative x_min.
    vecta::Rect region(std::uint16_t code, int size, vecta::glyph_texture_cache::filter_info f = {})
    {
        vecta::Rect r{-1, -1, -1, -1};
        cache->get_glyph_region(code, face, size, f, r);
        return r;
    }
    // Coverage of the texture inside a texel rectangle.
    int ink(vecta::Rect const& r)
    {
        std::uint8_t const* p = cache->lockedPixels;
        // Rows are as far apart as the texture is wide inside, not as wide as the rectangle. Each
        // texel is one byte of coverage.
        int stride = cache->bitmap->getInternalWidth();
        int sum = 0;
        for (int y = static_cast<int>(r.y_min); y < static_cast<int>(r.y_max); ++y)
            for (int x = static_cast<int>(r.x_min); x < static_cast<int>(r.x_max); ++x)
                sum += p[y * stride + x];
        return sum;
    }
    vecta::glyph_texture_cache* cache = nullptr;
    vecta::face_entity* face = nullptr;
};

// Regions are rounded up to whole cells, and a second request for the same code, face and size is
// answered from usedRegions.
TEST_F(GlyphCacheTest, GlyphsGetRegionsOfWholeCellsOnce)
{
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(face, nullptr);
    vecta::Rect a = region('W', 20);
    EXPECT_EQ(a.x_min, 0);
    EXPECT_EQ(a.y_min, 0);
    EXPECT_EQ(a.x_max, 32) << "a W of 20 pixels with its clear border takes 2 x 2 cells";
    EXPECT_EQ(a.y_max, 32);
    EXPECT_GT(ink(a), 0);
    // The stamp is read after the first request, so any change would come from rendering the same
    // glyph twice.
    std::uint64_t stamp = cache->timestamp;
    vecta::Rect again = region('W', 20);
    EXPECT_EQ(again.x_min, a.x_min);
    EXPECT_EQ(cache->timestamp, stamp) << "a region found again is not rendered again";
    // The space has no ink but still a region of one cell.
    vecta::Rect space = region(' ', 20);
    EXPECT_EQ(space.x_max - space.x_min, 16);
    EXPECT_EQ(ink(space), 0);
}

// The filter is part of what identifies a region, so one letter at one size takes three regions
// when drawn plain, with glow and with blur.
TEST_F(GlyphCacheTest, PlainGlowAndBlurAreThreeRegionsAndSizesAbove255AreApart)
{
    vecta::glyph_texture_cache::filter_info glow;
    glow.glowSize = 3;
    vecta::glyph_texture_cache::filter_info blur;
    blur.blurX = 2;
    blur.blurY = 2;
    vecta::Rect plain = region('W', 20);
    vecta::Rect glowed = region('W', 20, glow);
    vecta::Rect blurred = region('W', 20, blur);
    EXPECT_NE(plain.x_min, glowed.x_min);
    EXPECT_NE(glowed.x_min, blurred.x_min);
    EXPECT_EQ(cache->usedRegions.size(), 3);
    EXPECT_GT(ink(glowed), ink(plain)) << "the glow spreads coverage around the glyph";
    // Blurring moves coverage about rather than adding to it, so the sum stays near the plain
    // glyph's; a quarter is allowed for rounding and lost edges.
    EXPECT_NEAR(static_cast<double>(ink(blurred)), static_cast<double>(ink(plain)), ink(plain) * 0.25);
    // 20 and 276 pixels have the same low byte; each keeps its own region.
    vecta::Rect big = region('W', 276);
    // A width above 200 shows that the letter was rendered at 276 pixels. Had the size been cut to
    // a byte, 276 - 256 = 20 would have found the small W of 32 texels.
    EXPECT_GT(big.x_max - big.x_min, 200);
    EXPECT_EQ(cache->usedRegions.size(), 4);
}

// Two kinds of trouble are kept apart. A glyph larger than the texture is given up without
// touching the others, since emptying the texture could never make room for it. A code without a
// glyph in the face is rendered as usual with the face's substitute.
TEST_F(GlyphCacheTest, GlyphFreeTypeCannotRenderKeepsTheTexture)
{
    vecta::Rect a = region('A', 20);
    std::uint64_t reset = cache->resetStamp;
    vecta::Rect nothing = region('A', 2000); // larger than the whole texture
    EXPECT_EQ(nothing.x_min, -1) << "no region: the rectangle is left as it was";
    // Asked a second time, the oversized glyph must still not cause a reset.
    region('A', 2000);
    EXPECT_EQ(cache->resetStamp, reset) << "the texture is not emptied for a glyph that can never fit";
    EXPECT_EQ(region('A', 20).x_min, a.x_min) << "the other glyphs stay";
    EXPECT_GE(region(0xFFFE, 20).x_min, 0) << "a code the face lacks renders its missing-glyph box";
}

TEST_F(GlyphCacheTest, FullTextureEvictsTheOldestRegionFirst)
{
    // The new providers replace those from SetUp, so the old cache and face pointers are not used
    // past this point.
    makeProviders(64, 32, 1.0f);
    cache = provider()->getTextureCache();
    face = provider()->get_face_entity("DejaVu Sans", false, false);
    vecta::Rect first = region('W', 24); // 2 x 2 cells of the 4 x 2 texture
    // Two glyphs of 2 x 2 cells fill all 4 x 2 cells, so the next one has to push something out.
    vecta::Rect second = region('M', 24);
    vecta::Rect third = region('Q', 24); // evicts the W
    EXPECT_EQ(third.x_min, first.x_min);
    EXPECT_NE(second.x_min, first.x_min);
    // The evicted glyph leaves the table too: W is gone, and M and Q remain.
    EXPECT_EQ(cache->usedRegions.size(), 2);
}

// With a texture cache, the glyph's bitmap is the shared texture itself and not a picture of its
// own. Its bounds are fractions, not pixels: an H of 20 pixels stays at or below 1.
TEST_F(GlyphCacheTest, CacheModeMetricsAndTheCacheTexture)
{
    vecta::Glyph glyph;
    ASSERT_TRUE(deviceFont("DejaVu Sans")->getGlyph(&glyph, 'H', 20));
    EXPECT_EQ(glyph.bitmap.get_ptr(), cache->bitmap.get_ptr());
    EXPECT_GT(glyph.bounds.x_max, 0.3f);
    EXPECT_LE(glyph.bounds.x_max, 1.0f);
    EXPECT_LE(glyph.bounds.x_min, 0.0f) << "the pen origin lies at or left of the cell";
    EXPECT_GT(glyph.bounds.y_min, 0.0f) << "the baseline lies inside the cell";
    EXPECT_LE(glyph.bounds.y_min, glyph.bounds.y_max);
}

// isValid compares the stamps kept in the recording with the current ones and then stores the
// current ones. It therefore answers false once after each reset and true from then on. A caller
// must record again on that first false, because the next call no longer reports the change.
TEST_F(GlyphCacheTest, ResetInvalidatesRecordingsOnce)
{
    vecta::GlyphRenderCache recording;
    EXPECT_FALSE(recording.isValid(context.get_ptr())) << "a new recording learns the stamps";
    EXPECT_TRUE(recording.isValid(context.get_ptr()));
    cache->resetGlyphs();
    EXPECT_FALSE(recording.isValid(context.get_ptr()));
    EXPECT_TRUE(recording.isValid(context.get_ptr()));
}

// Preloading renders the codes ahead of drawing and returns how many it handled. Each of the four
// distinct codes takes a region of its own.
TEST_F(GlyphCacheTest, PreloadFillsTheTextureForAFieldsText)
{
    vecta::smart_ptr<vecta::Font> font = deviceFont("DejaVu Sans");
    std::uint16_t const codes[] = {'x', 'y', 'z', 0x2603};
    EXPECT_EQ(vecta::preloadGlyphCodes(context.get_ptr(), codes, 4, font.get_ptr(), 16), 4);
    EXPECT_EQ(cache->usedRegions.size(), 4);
}

TEST(GlyphLibraryTest, InitialisationGivesTheDefaultContextBothProviders)
{
    // The two textures get different sizes, so the checks below would notice if their parameters
    // were swapped.
    vecta::InitializationParameters p;
    p.glyphCacheWidth = 512;
    p.glyphCacheHeight = 512;
    p.glyphScale = 0.5f;
    p.bitmapGlyphCacheWidth = 256;
    p.bitmapGlyphCacheHeight = 128;
    vecta::initialize(p);
    vecta::PlayerContext* context = vecta::getDefaultContext();
    ASSERT_NE(context, nullptr);
    vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(context);
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->getScale(), 0.5f);
    ASSERT_NE(glyphs->getTextureCache(), nullptr);
    EXPECT_EQ(glyphs->getTextureCache()->bitmap->getWidth(), 512);
    vecta::BitmapGlyphProvider* bitmaps = vecta::getBitmapGlyphProvider(context);
    ASSERT_NE(bitmaps, nullptr);
    ASSERT_TRUE(bitmaps->hasTextureCache());
    EXPECT_EQ(bitmaps->getTextureCache()->bitmap->getHeight(), 128);
    // The library is finalized before it is started again; pointers taken from the first context
    // are not used afterwards.
    vecta::finalize();

    // The game's parameters: no bitmap-font texture.
    vecta::initialize(vecta::InitializationParameters{});
    EXPECT_FALSE(vecta::getBitmapGlyphProvider(vecta::getDefaultContext())->hasTextureCache());
    EXPECT_NE(vecta::getGlyphProvider(vecta::getDefaultContext())->getTextureCache(), nullptr);
    vecta::finalize();
}

// Clearing the glyph textures empties the texture of rendered glyphs; the face stays and the next
// request renders the glyph again.
TEST_F(GlyphCacheTest, ClearingTheGlyphTexturesKeepsTheFaces)
{
    region('W', 20);
    region('M', 20);
    ASSERT_EQ(cache->usedRegions.size(), 2);
    // Both stamps are read before the step they guard: this one before the clearing, and the
    // timestamp before the new request.
    std::uint64_t const reset = cache->resetStamp;
    vecta::clearGlyphTextureCaches(context.get_ptr());
    EXPECT_EQ(cache->usedRegions.size(), 0);
    EXPECT_NE(cache->resetStamp, reset);
    EXPECT_EQ(provider()->get_face_entity("DejaVu Sans", false, false), face) << "the face is not opened again";
    std::uint64_t const stamp = cache->timestamp;
    vecta::Rect again = region('W', 20);
    // In the emptied texture the first request starts at the first cell again.
    EXPECT_EQ(again.x_min, 0);
    EXPECT_GT(ink(again), 0);
    EXPECT_GT(cache->timestamp, stamp) << "rendered again";
}

// Null means the default context: both of its textures are emptied; without a bitmap-font
// texture, or without a library, there is nothing to empty.
TEST(GlyphLibraryTest, ClearingTheGlyphTexturesOfTheDefaultContext)
{
    // Puts one entry into a texture without rendering anything: it takes a free region and files
    // it under a made-up key. Both textures can use the same key because each has its own table. A
    // failed assertion in here leaves just the lambda, not the test.
    auto occupy = [](vecta::TextureCache& cache) {
        vecta::TextureCache::region* r = cache.findAvailableRegion(16, 16);
        ASSERT_NE(r, nullptr);
        vecta::TextureCache::key k;
        k.bytes[0] = 1;
        cache.usedRegions.set(k, r);
    };
    vecta::InitializationParameters p;
    p.bitmapGlyphCacheWidth = 256;
    p.bitmapGlyphCacheHeight = 128;
    vecta::initialize(p);
    vecta::PlayerContext* context = vecta::getDefaultContext();
    ASSERT_NE(context, nullptr);
    vecta::TextureCache& glyphs = *vecta::getGlyphProvider(context)->getTextureCache();
    vecta::TextureCache& bitmaps = *vecta::getBitmapGlyphProvider(context)->getTextureCache();
    occupy(glyphs);
    occupy(bitmaps);
    vecta::clearGlyphTextureCaches(nullptr);
    EXPECT_EQ(glyphs.usedRegions.size(), 0);
    EXPECT_EQ(bitmaps.usedRegions.size(), 0);
    // Clearing must also give the cells back, not merely empty the table.
    EXPECT_NE(glyphs.findAvailableRegion(16, 16), nullptr);
    vecta::finalize();

    // Default parameters make no bitmap-font texture, so clearing has to skip that one and still
    // empty the other.
    vecta::initialize(vecta::InitializationParameters{});
    vecta::TextureCache& only = *vecta::getGlyphProvider(vecta::getDefaultContext())->getTextureCache();
    occupy(only);
    vecta::clearGlyphTextureCaches(nullptr);
    EXPECT_EQ(only.usedRegions.size(), 0);
    vecta::finalize();
    // With the library finalized there is no default context; the call has to return without
    // touching anything.
    vecta::clearGlyphTextureCaches(nullptr);
}
