// On Mesa (a real driver: the null one preloads nothing): the HUD's glyph preload before play
// leaves the HUD movie's texts as they were, the ammunition count included, after it has
// shown every digit for the preload.
#include "HudTestSupport.h"

#include "gameplay/menus/MenuTestSupport.h"
#include "Menus/MenuManager.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "support/GLTestContext.h"
#include "vecta/front/RuzoDA.h"
#include "vecta/render/TextureCache.h"
#include "vecta/script/Player.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kHudMovie = 11219;

class HudGlyphsMesaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = lumora::video::createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        env.driver = driver.get();
        manager = std::make_unique<MenuManager>(&env);
        menutest::Screen screen{"menu_newHUD", {0, 0, 0, 255}};
        screen.fields = {{"text_ammo", "30"}, {"text_objective", "Find the radio"}};
        env.paths[kHudMovie] = dir.Write("hud.swf", menutest::Text(menutest::ScreensMovie({screen})));
        hud.SetMenuManager(manager.get());
    }
    void TearDown() override
    {
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    std::string Text(char const* name)
    {
        vecta::RuzoDA* movie = manager->GetRoot(kHudMovie);
        return movie ? movie->find(name, movie->getRootHandle()).getText().c_str() : "";
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver;
    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudGlyphsMesaTest, ThePreloadGivesTheTextsBack)
{
    hud.LoadBeforeWorld(false);
    ASSERT_EQ(Text("text_ammo"), "30");
    hud.PreloadGameplayGlyphs();
    EXPECT_EQ(Text("text_ammo"), "30");
    EXPECT_EQ(Text("text_objective"), "Find the radio");
}

// The preload starts from empty glyph textures (a glyph of the menus before play is gone) and
// leaves them unlocked for the movie to draw with.
TEST_F(HudGlyphsMesaTest, ThePreloadFillsEmptiedTexturesAndReleasesThem)
{
    hud.LoadBeforeWorld(false);
    vecta::RuzoDA* movie = manager->GetRoot(kHudMovie);
    ASSERT_TRUE(movie && movie->getPlayerObject());
    vecta::PlayerContext* context = movie->getPlayerObject()->getContext();
    std::vector<vecta::TextureCache*> caches;
    if (vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(context); glyphs && glyphs->getTextureCache())
        caches.push_back(glyphs->getTextureCache());
    if (vecta::BitmapGlyphProvider* bitmaps = vecta::getBitmapGlyphProvider(context); bitmaps && bitmaps->getTextureCache())
        caches.push_back(bitmaps->getTextureCache());
    ASSERT_FALSE(caches.empty());
    vecta::TextureCache::key earlier;
    earlier.bytes[0] = 0xEE;
    earlier.bytes[15] = 0xEE;
    for (vecta::TextureCache* cache : caches) {
        vecta::TextureCache::region* r = cache->findAvailableRegion(16, 16);
        ASSERT_NE(r, nullptr);
        cache->usedRegions.set(earlier, r);
        // Left locked by the glyphs written before, as a preload leaves it.
        ASSERT_NE(cache->lock(), nullptr);
    }

    hud.PreloadGameplayGlyphs();
    for (vecta::TextureCache* cache : caches) {
        vecta::TextureCache::region* r = nullptr;
        EXPECT_FALSE(cache->usedRegions.get(earlier, &r)) << "emptied before the preload";
        EXPECT_EQ(cache->lockedPixels, nullptr) << "released after the preload";
    }
    EXPECT_EQ(Text("text_ammo"), "30");
}
