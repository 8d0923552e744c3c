// The program taken down with its menus up, on Mesa: the menus' movies unbind their textures
// through the video driver as they unload, so they must go while the driver is there.
#include "gameplay/sample/SampleMesaRun.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "vecta/Library.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include <string>

namespace {

using DriverLife = std::shared_ptr<std::atomic<lumora::video::COpenGLES2Driver*>>;

// A screen of the current movie that notes, as the menus delete it with their movie, whether
// the driver was still there.
class DriverWatch : public MenuBase {
public:
    DriverWatch(char const* name, DriverLife life, int* seen) : MenuBase(name), m_life(std::move(life)), m_seen(seen) {}
    ~DriverWatch() override { *m_seen = m_life && m_life->load() ? 1 : 0; }

private:
    DriverLife m_life;
    int* m_seen;
};

TEST(ApplicationShutdownMesa, TheMenusGoBeforeTheDriverTheyDrewWith)
{
    // Taken down from the main menus and from the level, whose in-game movie stays loaded.
    for (bool const inLevel : {false, true}) {
        SCOPED_TRACE(inLevel ? "in the level" : "in the main menus");
        struct Seen {
            std::string why;
            bool menusLoaded = false;
            bool drawn = false;
            int driverWhenMenusWent = -1;  // 1 there, 0 gone, -1 the menus never went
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
            auto* driver = dynamic_cast<lumora::video::COpenGLES2Driver*>(game.GetDriver());
            // The screen on top, or in play the pause menu waiting in the level's movie.
            MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
            if (!top && menus)
                top = menus->GetMenuByName("menu_IGM", MenuManager::kAllMovies);
            if (!driver || !top) {
                seen.why = "no driver or no screen up";
                return;
            }
            auto* watch = new DriverWatch(top->getName().c_str(), driver->getLifeToken(), &seen.driverWhenMenusWent);
            menus->RegisterMenu(watch, MenuManager::kAllMovies);
            if (!watch->IsRegistered()) {
                delete watch;
                seen.why = "the watch did not register";
            }
        });
        if (!ready)
            GTEST_SKIP() << "no OpenGL ES 2 context";
        ASSERT_EQ(seen.why, "");
        EXPECT_TRUE(seen.menusLoaded) << "the program's own menus had a movie up";
        EXPECT_TRUE(seen.drawn);
        EXPECT_EQ(seen.driverWhenMenusWent, 1) << "the menus went while the video driver was there";
        EXPECT_EQ(MenuManager::s_instance, nullptr) << "the menus went with the program";
        EXPECT_FALSE(vecta::isInitialized()) << "the Flash player went with the menus";
    }
}

} // namespace
