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
#include "vntools/PixelFont.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// A HUD movie whose texts are in a device font ("Sans", the sample's pixel font),
// so that a preload renders their glyphs into the glyph texture. Each screen has one field
// with its own letters; a field with a glyph base shows that base's glyph text for the
// preload.
struct GlyphField {
    char const* screen;
    char const* field;
    char const* text;
    char const* glyphBase; // null: no glyph text
    char const* glyphText;
};

constexpr GlyphField kGlyphFields[] = {
    {"menu_newHUD", "text_ammo", "30", nullptr, nullptr},
    {"MultiMessages", "lbl_message", "a", "messages", "K"},
    {"menu_deathInterface", "lbl_killer", "D", nullptr, nullptr},
    {"menu_weaponsSelector", "lbl_weapon", "b", "armory", "Q"},
    {"menu_matchLobby", "lbl_players", "c", "lobby", "Z"},
    {"DIALOG", "lbl_dialog", "W", nullptr, nullptr},
};

std::string FontScreensMovie()
{
    using swfwriter::Bytes;
    using swfwriter::concat;
    constexpr std::uint16_t kFont = 1;
    std::vector<Bytes> tags;
    swfwriter::FontDefinition font;
    font.id = kFont;
    font.name = "Sans";
    tags.push_back(swfwriter::defineFont(font));
    int id = kFont + 1;
    std::vector<Bytes> places;
    int depth = 1;
    for (GlyphField const& g : kGlyphFields) {
        int const shape = id++;
        tags.push_back(menutest::RectShape(shape, 0, 0, 960, 640, {0, 0, 0, 0}));
        swfwriter::EditText e;
        e.id = static_cast<std::uint16_t>(id++);
        e.bounds = {0, 400 * 20, 0, 40 * 20};
        e.fontId = kFont;
        e.height = 24 * 20;
        e.html = true;
        e.hasText = true;
        e.text = g.text;
        tags.push_back(swfwriter::defineEditText(e));
        Bytes content = concat({swfwriter::placeObject2(menutest::Place(1, shape)),
                                swfwriter::placeObject2(menutest::Place(2, e.id, g.field))});
        int const clip = id++;
        tags.push_back(swfwriter::defineSprite(static_cast<std::uint16_t>(clip),
                                               static_cast<std::uint16_t>(menutest::ScreenFrames(false)),
                                               menutest::ScreenTimeline(content, false)));
        places.push_back(swfwriter::placeObject2(menutest::Place(depth++, clip, g.screen)));
    }
    for (Bytes const& p : places)
        tags.push_back(p);
    tags.push_back(swfwriter::showFrame());
    tags.push_back(swfwriter::endTag());
    swfwriter::MovieHeader h;
    h.frame = {0, 960 * 20, 0, 640 * 20};
    return menutest::Text(swfwriter::movie(h, concat(tags), false));
}

class HudGlyphSetsMesaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = lumora::video::createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        env.driver = driver.get();
        env.paths[kHudMovie] = dir.Write("hud.swf", FontScreensMovie());
        // Every font of the movies is the default font resource.
        env.paths[9] = dir.Write("sans.ttf", vntools::fonts::WriteTrueType(vntools::fonts::SamplePixelFont()));
        int resource = 900;
        for (GlyphField const& g : kGlyphFields) {
            if (!g.glyphBase)
                continue;
            env.ids[std::string(g.glyphBase) + "_en_glyph"] = resource;
            env.resources[resource++] = g.glyphText;
        }
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver;
    vntest::TempDir dir;
    menutest::FakeEnvironment env;
};

// The codes whose glyphs the FreeType glyph texture holds.
std::string CachedCodes(vecta::RuzoDA& movie)
{
    vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(movie.getPlayerObject()->getContext());
    vecta::TextureCache* cache = glyphs ? glyphs->getTextureCache() : nullptr;
    std::string codes;
    if (!cache)
        return codes;
    for (auto it = cache->usedRegions.begin(); it != cache->usedRegions.end(); ++it)
        codes += static_cast<char>(it.key().bytes[8] | (it.key().bytes[9] << 8));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

} // namespace

// In a match the overlays of play preload their glyphs: the message overlay (its glyph text)
// and the death screen among them; the armory and the lobby lend their glyph texts for the
// preload but fill no glyph. Outside a match the dialog overlay preloads instead. Every
// field shows its own text again afterwards.
TEST_F(HudGlyphSetsMesaTest, ThePreloadFillsTheGlyphsOfTheOverlaysOfPlay)
{
    struct Case {
        bool match;
        char const* preloaded; // letters whose glyphs are there after the preload
        char const* absent;    // letters whose glyphs are not
    };
    Case const cases[] = {
        {true, "KD0123456789+", "QZabcW"},
        {false, "W0123456789+", "KDQZabc"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.match ? "match" : "campaign");
        MenuManager manager(&env);
        Hud hud{hudtest::ReferenceScreen()};
        hud.SetMenuManager(&manager);
        hud.m_multiplayer = c.match;
        hud.LoadBeforeWorld(c.match);
        vecta::RuzoDA* movie = manager.GetRoot(kHudMovie);
        ASSERT_TRUE(movie && movie->getPlayerObject());
        for (GlyphField const& g : kGlyphFields)
            if (g.glyphBase)
                movie->find(g.field, movie->getRootHandle()).setMember("glyph", vecta::ASValue(g.glyphBase));

        hud.PreloadGameplayGlyphs();
        std::string const codes = CachedCodes(*movie);
        for (char const* p = c.preloaded; *p; ++p)
            EXPECT_NE(codes.find(*p), std::string::npos) << "'" << *p << "' preloaded; cached: " << codes;
        for (char const* p = c.absent; *p; ++p)
            EXPECT_EQ(codes.find(*p), std::string::npos) << "'" << *p << "' not preloaded; cached: " << codes;
        for (GlyphField const& g : kGlyphFields)
            EXPECT_EQ(movie->find(g.field, movie->getRootHandle()).getText().c_str(), std::string(g.text)) << g.field;
        hud.SetMenuManager(nullptr);
    }
}
