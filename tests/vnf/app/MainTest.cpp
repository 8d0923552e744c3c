// main's whole sequence with a test application on Mesa: context creation, frames until Stop,
// tear-down, and a cleared colour read back from the surface.
#include "AppTestSupport.h"

#include "vnf/app/Globals.h"

#include "platform/Screen.h"
#include "platform/Services.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace vntest {

// main calls NewApp itself, so the test's callbacks reach the application through this one shared
// object. It also outlives the application, which lets the log be read after tear-down.
MainScript& CurrentScript()
{
    static MainScript script;
    return script;
}

namespace {

class ScriptedApp : public vnf::App {
public:
    ScriptedApp() { CurrentScript().log.push_back("construct"); }
    // The second entry is logged only while a context is current and a window is alive, so its
    // place at the end of the log proves that the application is destroyed before the platform.
    ~ScriptedApp() override
    {
        CurrentScript().log.push_back("destroy");
        // The game's part goes first: the framework's tear-down has not run yet.
        if (eglGetCurrentContext() != EGL_NO_CONTEXT && plat::LiveWindowCount() > 0)
            CurrentScript().log.push_back("platform still up");
    }

    bool OnEvent(vnf::CoreEvent const&) override { return false; }

    bool Init(vnf::CreationSettings& settings) override
    {
        CurrentScript().log.push_back("init");
        // Runs before the framework's Init so that the changed settings are the ones the window
        // and context are made from.
        if (CurrentScript().configure)
            CurrentScript().configure(settings);
        return vnf::App::Init(settings);
    }

    void Update() override
    {
        vnf::App::Update();
        CurrentScript().log.push_back("frame");
        // Without a frame callback the application stops after its first frame. The callback sees
        // frame numbers from 0.
        if (!CurrentScript().frame || !CurrentScript().frame(*this, mFrame++))
            Stop();
    }

private:
    int mFrame = 0;
};

// Settings that start-up accepts, used as the base for the other tests. contextFlags must not be
// 0, since that asks for no OpenGL ES version and start-up fails.
void GameSettings(vnf::CreationSettings& s)
{
    s.colorBits = 16;
    s.depthBits = 24;
    s.stencil = 1;
    s.antiAlias = 0;
    s.contextFlags = 3;
}

// Runs the whole program in the test's process and returns its exit code. The name is a writable
// array, and argv ends in a null pointer as for a real main.
int RunMain()
{
    char name[] = "vexmoor";
    char* argv[] = {name, nullptr};
    return vnf::Main(1, argv);
}

class MainSequence : public ::testing::Test {
protected:
    // The script is static and keeps callbacks that refer to the previous test's locals, so it has
    // to be replaced before the next run.
    void SetUp() override { CurrentScript() = MainScript{}; }
    // Provides a HOME of the sandbox form. Without it start-up fails before any window is made.
    ScopedSandboxHome home;
};

TEST_F(MainSequence, RunsFramesUntilStopThenTearsDown)
{
    uint8_t pixel[4] = {};
    EGLContext seenContext = EGL_NO_CONTEXT;
    CurrentScript().configure = GameSettings;
    CurrentScript().frame = [&](vnf::App& app, int frame) {
        if (frame == 0) {
            seenContext = eglGetCurrentContext();
            glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Read before the swap, because the back buffer's content is undefined after
            // eglSwapBuffers.
            glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            vnf::PlatformInfo& info = app.GetPlatformInfos();
            eglSwapBuffers(info.display, info.surface);
        }
        // True for frames 0 and 1 and false for 2, hence the three "frame" entries in the log.
        return frame < 2;
    };

    EXPECT_EQ(RunMain(), 0);

    std::vector<std::string> const expected = {"construct", "init",    "frame",
                                               "frame",     "frame",   "destroy",
                                               "platform still up"};
    EXPECT_EQ(CurrentScript().log, expected);
    EXPECT_NE(seenContext, EGL_NO_CONTEXT);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    // Everything the platform half made is gone again, and so are the globals.
    EXPECT_EQ(plat::LiveWindowCount(), 0);
    EXPECT_EQ(plat::LiveContextCount(), 0);
    EXPECT_FALSE(plat::IsInitialized());
    EXPECT_EQ(vnf::GetGlobals(), nullptr);
    EXPECT_EQ(vnf::App::GetInstance(), nullptr);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F(MainSequence, SandboxFoldersComeFromHome)
{
    std::string appPath, savePath, fsData;
    CurrentScript().configure = GameSettings;
    CurrentScript().frame = [&](vnf::App& app, int) {
        // Copied during the frame, as the application and its file system are gone once RunMain
        // returns.
        appPath = vnf::m_appPath;
        savePath = vnf::m_savePath;
        fsData = app.GetFs()->GetDataDir();
        return false;
    };
    EXPECT_EQ(RunMain(), 0);
    EXPECT_EQ(appPath, home.Root() + "/app/native/data");
    EXPECT_EQ(savePath, home.Root() + "/data/");
    EXPECT_EQ(fsData, appPath);
}

TEST_F(MainSequence, InitSetsWindowSizeAndOrientations)
{
    vnf::CreationSettings seen;
    int supported = 0;
    int width = 0, height = 0;
    CurrentScript().configure = GameSettings;
    CurrentScript().frame = [&](vnf::App& app, int) {
        seen = app.GetCreationSettings();
        supported = app.GetSupportedOrientations();
        width = app.GetAppSettings().width;
        height = app.GetAppSettings().height;
        return false;
    };
    EXPECT_EQ(RunMain(), 0);
    // GameSettings sets neither size nor orientations, so these values come from the framework's
    // own Init.
    EXPECT_EQ(seen.width, 1024);
    EXPECT_EQ(seen.height, 600);
    EXPECT_EQ(seen.supportedOrientations, 15);
    EXPECT_EQ(supported, 15);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 600);
}

TEST_F(MainSequence, StartUpFailureExitsNonZeroWithoutRunning)
{
    struct Case {
        char const* name;
        std::function<void(vnf::CreationSettings&)> configure;
    };
    Case const cases[] = {
        {"no OpenGL ES version asked for", [](vnf::CreationSettings& s) { s.contextFlags = 0; }},
        {"no configuration deep enough",
         [](vnf::CreationSettings& s) {
             GameSettings(s);
             // More depth than a configuration offers, so the choice finds none and start-up fails
             // after Init.
             s.depthBits = 200;
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test and not per case, so the log and callbacks are reset here.
        CurrentScript() = MainScript{};
        CurrentScript().configure = c.configure;
        EXPECT_EQ(RunMain(), 1);
        // Neither run nor destroyed, as main skips both when start-up fails.
        std::vector<std::string> const expected = {"construct", "init"};
        EXPECT_EQ(CurrentScript().log, expected);
        EXPECT_EQ(vnf::GetGlobals(), nullptr);
        EXPECT_EQ(plat::LiveWindowCount(), 0);
        // The application object was not destroyed by main; release it here.
        delete vnf::App::GetInstance();
    }
}

TEST_F(MainSequence, NullApplicationExitsNonZero)
{
    // Makes NewApp return null. No ScriptedApp is ever built, which is why the log stays empty.
    CurrentScript().returnNull = true;
    EXPECT_EQ(RunMain(), 1);
    EXPECT_TRUE(CurrentScript().log.empty());
    EXPECT_EQ(vnf::GetGlobals(), nullptr);
}

// Does not use the fixture, whose sandbox HOME would get in the way of the values set here.
TEST(SandboxHome, BadHomeFailsStartUpBeforeAnyWindow)
{
    char const* homes[] = {"/tmp/not-a-sandbox", "/data", ""};
    for (char const* h : homes) {
        SCOPED_TRACE(h);
        CurrentScript() = MainScript{};
        CurrentScript().configure = GameSettings;
        std::string old = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", h, 1);
        EXPECT_EQ(RunMain(), 1);
        // Put back before the checks, so that later tests find the HOME they started with.
        setenv("HOME", old.c_str(), 1);
        EXPECT_EQ(plat::LiveWindowCount(), 0);
        // main leaves the application alone when start-up fails, so the test has to free it.
        // Deleting a null pointer would do nothing.
        delete vnf::App::GetInstance();
    }
}

TEST_F(MainSequence, WindowFollowsTheSettings)
{
    for (int single : {0, 1}) {
        SCOPED_TRACE(single);
        CurrentScript() = MainScript{};
        // Most start at values the checks below reject, so a property that could not be read fails
        // the test.
        int buffers = 0, usage = 0, size[2] = {}, sensitivity = 0, swap = -1, format = 0;
        std::string group;
        CurrentScript().configure = [single](vnf::CreationSettings& s) {
            GameSettings(s);
            s.singleBuffer = single;
            s.vsync = 1;
        };
        // The window exists only while main runs, so its properties are read inside the frame and
        // checked afterwards.
        CurrentScript().frame = [&](vnf::App& app, int) {
            auto* w = static_cast<plat::ScreenWindow*>(app.GetPlatformInfos().window);
            buffers = plat::GetWindowBufferCount(w);
            group = plat::GetWindowGroup(w);
            plat::GetWindowProperty(w, plat::kPropertyUsage, &usage, 1);
            plat::GetWindowProperty(w, plat::kPropertySize, size, 2);
            plat::GetWindowProperty(w, plat::kPropertySensitivity, &sensitivity, 1);
            plat::GetWindowProperty(w, plat::kPropertySwapInterval, &swap, 1);
            plat::GetWindowProperty(w, plat::kPropertyFormat, &format, 1);
            return false;
        };
        EXPECT_EQ(RunMain(), 0);
        // singleBuffer 1 gives one buffer and 0 gives two.
        EXPECT_EQ(buffers, single ? 1 : 2);
        EXPECT_EQ(group, "screenGroupVexmoor3");
        EXPECT_EQ(usage, 0x228);
        EXPECT_EQ(size[0], 1024);
        EXPECT_EQ(size[1], 600);
        EXPECT_EQ(sensitivity, 1);
        EXPECT_EQ(swap, 1);
        EXPECT_NE(format, 0);
    }
}

TEST_F(MainSequence, SharedContextPoolWithNoContexts)
{
    // Each starts as the opposite of what is expected, so the test also fails if the frame never
    // runs.
    bool reserved = true, released = true, has = false;
    CurrentScript().configure = GameSettings;
    CurrentScript().frame = [&](vnf::App& app, int) {
        has = app.HasContext();
        reserved = app.ReserveContext();
        released = app.ReleaseContext();
        return false;
    };
    EXPECT_EQ(RunMain(), 0);
    EXPECT_TRUE(has);
    EXPECT_FALSE(reserved); // sharedContexts is 0
    EXPECT_FALSE(released); // the main thread's context is never released
}

TEST_F(MainSequence, UnderAWindowSystemTheWindowDrawsAndClosingItQuits)
{
    std::string const xvfb = FindProgram("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    // Declared before the display setting, so on return DISPLAY is restored first and the server
    // stops last.
    ScopedXvfb server(xvfb);
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    ScopedDisplay display(server.Display());
    // The request is global state. One left by an earlier run would end this one after its first
    // frame.
    plat::ClearQuitRequest();

    uint8_t pixel[4] = {};
    bool closeSent = false;
    bool realWindow = false;
    CurrentScript().configure = GameSettings;
    CurrentScript().frame = [&](vnf::App& app, int frame) {
        if (frame == 0) {
            realWindow = plat::HasWindowSystem();
            glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            vnf::PlatformInfo& info = app.GetPlatformInfos();
            eglSwapBuffers(info.display, info.surface);
            // Sent once, after the first swap, to the window with this title. The later frames
            // only wait for the request to arrive.
            closeSent = vntest::SendCloseRequest("Vexmoor");
        }
        // Bounded: a lost close request ends the run after about ten seconds.
        if (frame > 1000)
            return false;
        usleep(10000);
        // The loop ends because the test asks for it here: closing the window raises the request,
        // and the frame callback turns that into Stop.
        return !plat::QuitRequested();
    };

    EXPECT_EQ(RunMain(), 0);
    EXPECT_TRUE(realWindow);
    EXPECT_TRUE(closeSent);
    EXPECT_TRUE(plat::QuitRequested()) << "closing the window did not ask the program to quit";
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(plat::LiveWindowCount(), 0);
    // Done while the Xvfb server still runs, as the server stops when this test returns. Clearing
    // the request then keeps it from ending later runs.
    plat::CloseWindowSystem();
    plat::ClearQuitRequest();
}

} // namespace
} // namespace vntest

// The hook through which vnf::Main gets its application, outside the namespaces so that main's
// call finds it. The object is on the heap: main deletes it after a normal run, and the tests do
// so when start-up fails.
vnf::App* NewApp(int, char**)
{
    if (vntest::CurrentScript().returnNull)
        return nullptr;
    return new vntest::ScriptedApp();
}
