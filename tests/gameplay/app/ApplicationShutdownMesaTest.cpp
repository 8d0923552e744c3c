// The program taken down with its menus up, on Mesa: the menus' movies unbind their textures
// through the video driver as they unload, so they must go while the driver is there (under
// AddressSanitizer a driver destroyed first is a use after free).
#include "gameplay/sample/SampleMesaRun.h"

#include "Menus/MenuManager.h"
#include "vecta/Library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ApplicationShutdownMesa, TheMenusGoBeforeTheDriverTheyDrewWith)
{
    // Taken down from the main menus and from the level, whose in-game movie stays loaded.
    for (bool const inLevel : {false, true}) {
        SCOPED_TRACE(inLevel ? "in the level" : "in the main menus");
        struct Seen {
            std::string why;
            bool menusLoaded = false;
            bool drawn = false;
        } seen;
        bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
            sampletest::MesaFrame().clear();
            if (inLevel ? !game.PlayFirstMission(seen.why) : !game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
                seen.why += " (no menu state or level)";
                return;
            }
            for (int i = 0; i < 6; ++i)
                game.Frame();
            MenuManager* menus = MenuManager::s_instance;
            seen.menusLoaded = menus && menus->GetRoot(MenuManager::kCurrentMovie) && vecta::isInitialized();
            seen.drawn = sampletest::HasMesaFrame();
        });
        if (!ready)
            GTEST_SKIP() << "no OpenGL ES 2 context";
        ASSERT_EQ(seen.why, "");
        EXPECT_TRUE(seen.menusLoaded) << "the program's own menus had a movie up";
        EXPECT_TRUE(seen.drawn);
        EXPECT_EQ(MenuManager::s_instance, nullptr) << "the menus went with the program";
        EXPECT_FALSE(vecta::isInitialized()) << "the Flash player went with the menus";
    }
}

} // namespace
