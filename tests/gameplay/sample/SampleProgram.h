#pragma once
// The real program started on the sample data in a sandbox, headless into the pbuffer (a
// window's front buffer is not ours to read), with the test's clock and no pauses between the
// start-up steps; each frame handed to the swap observer before it is presented. The test plays
// through it and the program is taken down afterwards, the process left as it was.
#include "gameplay/sample/SampleGame.h"
#include "support/TempDir.h"

#include "GameStart.h"

#include "vnf/app/Globals.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace sampletest {

// False when this machine has no OpenGL ES 2 context (the test then skips). With movies the
// program makes its own menu manager, which loads the sample's menu movies; without, menus that
// load nothing.
// damage, when given, changes the written data folder before the program starts.
inline bool RunSampleProgram(bool withMovies, Application::SwapObserver observer,
                             std::function<void(SampleGame&)> const& play,
                             std::function<void(std::string const&)> const& damage = {})
{
    char cwd[4096];
    std::string const oldCwd = getcwd(cwd, sizeof cwd) ? cwd : "";
    char const* display = std::getenv("DISPLAY");
    std::string const oldDisplay = display ? display : "";
    unsetenv("DISPLAY");
    bool ready = false;
    {
        vntest::ScopedSandboxHome home;
        std::string error;
        EXPECT_TRUE(vntools::sample::WriteSampleData(home.DataFolder(), &error)) << error;
        EXPECT_TRUE(vntools::lsdb::WriteDefaultEffects(home.DataFolder()));
        if (damage)
            damage(home.DataFolder());
        GameStart::Install();
        NoMovies noMovies;
        IMenuManager::s_instance = withMovies ? nullptr : &noMovies;
        Application::SleepFunction const oldSleep = Application::SetSleepFunction([](unsigned) {});
        Application::SwapObserver const oldObserver = Application::SetSwapObserver(observer);
        Application::g_enableRender = true;
        Application::g_ResumeRenderSkip = 3;
        vnf::init();
        auto* game = new SampleGame;
        ready = game->MyInit();
        if (ready) {
            for (int i = 0; i < 9; ++i)
                game->Update();
            play(*game);
        }
        game->Destroy();
        vnf::DestroyGlobals();
        IMenuManager::s_instance = nullptr;
        Application::SetSwapObserver(oldObserver);
        Application::SetSleepFunction(oldSleep);
    }
    if (!oldDisplay.empty())
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    if (!oldCwd.empty()) {
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
    return ready;
}

} // namespace sampletest
