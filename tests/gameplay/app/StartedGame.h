#pragma once
// The game started in a sandbox whose data is the writer's defaults, its first frames run, for a
// test to look at; the working folder and DISPLAY are put back afterwards.
#include "support/TempDir.h"

#include "App/Application.h"
#include "App/iZul.h"

#include "vnf/app/Globals.h"
#include "vntools/GameData.h"
#include "vntools/LsdbDefaultEffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace apptest {

inline void NoSleep(unsigned) {}

// Runs `body` inside the game `make` makes (a plain one by default) once it has started and run
// ten frames. Without DISPLAY the context is a pbuffer the tests read back: a window's front
// buffer is not theirs to read. False when the game did not start (no GL context for it).
inline bool WithStartedGame(std::function<void(iZul&)> const& body, std::function<iZul*()> const& make = {})
{
    char cwd[4096];
    std::string const oldCwd = getcwd(cwd, sizeof cwd) ? cwd : "";
    char const* display = std::getenv("DISPLAY");
    std::string const oldDisplay = display ? display : "";
    unsetenv("DISPLAY");
    bool ready = false;
    {
        vntest::ScopedSandboxHome home;
        EXPECT_TRUE(vntools::gamedata::WriteGameData(home.DataFolder(), vntools::gamedata::DefaultGameData()));
        EXPECT_TRUE(vntools::lsdb::WriteDefaultEffects(home.DataFolder()));
        Application::SleepFunction const oldSleep = Application::SetSleepFunction(&NoSleep);
        Application::g_enableRender = true;
        Application::g_ResumeRenderSkip = 3;
        vnf::init();
        iZul* game = make ? make() : new iZul;
        ready = game->MyInit();
        if (ready) {
            for (int i = 0; i < 10; ++i)
                game->Update();
            body(*game);
        }
        game->Destroy();
        vnf::DestroyGlobals();
        Application::SetSleepFunction(oldSleep);
    }
    if (!oldDisplay.empty())
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    if (!oldCwd.empty()) {
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
    return ready;
}

} // namespace apptest
