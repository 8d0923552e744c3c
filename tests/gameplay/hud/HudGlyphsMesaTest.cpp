// On Mesa (a real driver: the null one preloads nothing): the HUD's glyph preload before play
// leaves the HUD movie's texts as they were, the ammunition count included, after it has
// shown every digit for the preload.
#include "HudTestSupport.h"

#include "gameplay/menus/MenuTestSupport.h"
#include "Menus/MenuManager.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
