// The program itself, started as a player starts it: what it says on start-up, how it refuses
// a sandbox it cannot use, and how it stops.
#include "App/Application.h"
#include "support/Process.h"
#include "support/ProgramWindow.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include "vntools/GameData.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace vntest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The unprivileged user the program runs as when a case relies on file modes and the tests
// run as root.
constexpr int kNobody = 65534;

std::string Program()
{
    return VN_PROGRAM;
}

// A sandbox root the unprivileged user can reach.
struct Sandbox {
    TempDir dir;
    Sandbox() { fs::permissions(dir.Path(), fs::perms(0755)); }
    std::string Root() const { return dir.Path(); }
    std::string Home() const { return Root() + "/data"; }
    std::string DataFolder() const { return Root() + "/app/native/data"; }
    // The folders, with the game's start-up data written into the data folder.
    void MakeFolders() const
    {
        fs::create_directories(DataFolder());
        fs::create_directories(Home());
        EXPECT_TRUE(vntools::gamedata::WriteGameData(DataFolder(), vntools::gamedata::DefaultGameData()));
        EXPECT_TRUE(vntools::lsdb::WriteDefaultEffects(DataFolder()));
        for (std::string p : {Root() + "/app", Root() + "/app/native", DataFolder(), Home()})
            fs::permissions(p, fs::perms(0755));
    }
    std::string ResourceTable() const { return DataFolder() + "/data/Res.array"; }
};

std::size_t LineCount(std::string const& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Destroys the program's window from another client once it exists (within about five
// seconds); false when it never did.
bool DestroyTheProgramsWindow()
{
    for (int i = 0; i < 500; ++i) {
        if (DestroyWindowTitled("Vexmoor"))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Whether a user other than the owner may reach and start the file: every folder above it
// searchable by others (a checkout under a private temporary folder is not).
bool OthersCanRun(fs::path const& file)
{
    std::error_code ec;
    for (fs::path p = fs::absolute(file).parent_path(); !p.empty(); p = p.parent_path()) {
        if ((fs::status(p, ec).permissions() & fs::perms::others_exec) == fs::perms::none)
            return false;
        if (p == p.root_path())
            break;
    }
    return (fs::status(file, ec).permissions() & fs::perms::others_exec) != fs::perms::none;
}

TEST(Program, RefusesAnUnusableSandboxWithOneLineAndNonZeroExit)
{
    struct Case {
        char const* name;
        std::function<void(Sandbox const&)> layout;
        bool homeIsRoot;  // HOME without the "/data" ending
        bool needsModes;  // relies on file modes, so never runs as root
        std::function<std::string(Sandbox const&)> expected;
    };
    Case const cases[] = {
        {"HOME does not exist",
         [](Sandbox const& s) { fs::create_directories(s.DataFolder()); }, false, false,
         [](Sandbox const& s) { return "HOME \"" + s.Home() + "\" does not exist"; }},
        {"HOME is a file",
         [](Sandbox const& s) {
             fs::create_directories(s.DataFolder());
             s.dir.Write("data", "not a folder");
         },
         false, false, [](Sandbox const& s) { return "HOME \"" + s.Home() + "\" is not a folder"; }},
        {"data folder missing", [](Sandbox const& s) { fs::create_directories(s.Home()); }, false,
         false,
         [](Sandbox const& s) { return "the data folder \"" + s.DataFolder() + "\" is missing"; }},
        {"data folder unreadable",
         [](Sandbox const& s) {
             s.MakeFolders();
             fs::permissions(s.DataFolder(), fs::perms::none);
         },
         false, true,
         [](Sandbox const& s) {
             return "the data folder \"" + s.DataFolder() + "\" is not readable";
         }},
        {"save folder read-only",
         [](Sandbox const& s) {
             s.MakeFolders();
             fs::permissions(s.Home(), fs::perms(0555));
         },
         false, true,
         [](Sandbox const& s) {
             return "the save folder \"" + s.Home() + "/\" is not writable";
         }},
        {"HOME not ending in /data", [](Sandbox const& s) { s.MakeFolders(); }, true, false,
         [](Sandbox const&) { return std::string("HOME must name the sandbox's data folder"); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode cases run the program as another user, who must be able to start it.
        if (c.needsModes && !OthersCanRun(Program())) {
            std::printf("skipped \"%s\": other users cannot reach %s\n", c.name, Program().c_str());
            continue;
        }
        Sandbox sandbox;
        c.layout(sandbox);
        ProcessOptions options;
        options.set["HOME"] = c.homeIsRoot ? sandbox.Root() : sandbox.Home();
        options.unset.push_back("DISPLAY");
        if (c.needsModes)
            options.dropRootTo = kNobody;
        RunningProgram program({Program()}, options);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(60s), 1);
        std::string const& out = program.Output();
        EXPECT_NE(out.find(c.expected(sandbox)), std::string::npos) << out;
        EXPECT_EQ(LineCount(out), 1u) << out;
        // Refused before anything was made: no word of a window or a pbuffer.
        EXPECT_EQ(out.find("X11 window"), std::string::npos) << out;
        EXPECT_EQ(out.find("headless"), std::string::npos) << out;
        std::error_code ec;
        for (auto const& p : fs::recursive_directory_iterator(sandbox.Root(), ec))
            fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(sandbox.DataFolder(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

// What the player sees of data the game cannot use: one line naming the file, a non-zero exit,
// and no crash or silent black window.
TEST(Program, RefusesMissingOrDamagedDataWithOneLineNamingTheFile)
{
    namespace gd = vntools::gamedata;
    struct Case {
        char const* name;
        std::function<void(Sandbox const&)> spoil;
        std::function<std::string(Sandbox const&)> expected;
    };
    Case const cases[] = {
        {"resource table missing", [](Sandbox const& s) { fs::remove(s.ResourceTable()); },
         [](Sandbox const& s) {
             return "the data file \"" + s.ResourceTable() + "\" is missing or cannot be read";
         }},
        {"resource table truncated",
         [](Sandbox const& s) { fs::resize_file(s.ResourceTable(), fs::file_size(s.ResourceTable()) - 3); },
         [](Sandbox const& s) { return "the data file \"" + s.ResourceTable() + "\" is damaged"; }},
        {"string table damaged",
         [](Sandbox const& s) {
             std::string const stored = s.DataFolder() + "/" +
                                        gd::StoredName("data/text/text_en.lang", gd::Storage::Compressed);
             fs::resize_file(stored, fs::file_size(stored) / 2);
         },
         [](Sandbox const&) {
             return std::string("the data file \"data/text/text_en.lang\" (string table text_en_lang) is missing or damaged");
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        sandbox.MakeFolders();
        c.spoil(sandbox);
        ProcessOptions options;
        options.set["HOME"] = sandbox.Home();
        options.set["LANG"] = "en_GB.UTF-8";
        options.unset.push_back("LC_ALL");
        options.unset.push_back("LC_MESSAGES");
        options.unset.push_back("DISPLAY");
        RunningProgram program({Program()}, options);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(60s), 1) << program.Output();
        std::string const& out = program.Output();
        std::string const line = "vexmoor: cannot start: " + c.expected(sandbox) + "\n";
        std::size_t const at = out.find(line);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find("cannot start", at + line.size()), std::string::npos) << out;
    }
}

TEST(Program, HeadlessRunSaysWhyAndHowToStopThenStopsOnSignal)
{
    struct Case {
        char const* name;
        char const* display;  // null: unset
        char const* warning;  // expected before the headless line, or null
        char const* reason;
        int signal;
    };
    Case const cases[] = {
        {"no DISPLAY", nullptr, nullptr, "(DISPLAY is not set)", SIGINT},
        {"garbage DISPLAY", "garbage", "warning: cannot open X display \"garbage\"",
         "(X display \"garbage\" could not be opened)", SIGTERM},
        {"display with no server", ":977", "warning: cannot open X display \":977\"",
         "(X display \":977\" could not be opened)", SIGINT},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        sandbox.MakeFolders();
        ProcessOptions options;
        options.set["HOME"] = sandbox.Home();
        options.set["VN_CONSOLE"] = "1";  // the frame trace shows the game running
        if (c.display)
            options.set["DISPLAY"] = c.display;
        else
            options.unset.push_back("DISPLAY");
        RunningProgram program({Program()}, options);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.WaitForOutput("to stop\n", 60s)) << program.Output();
        // The game itself is running: its start-up steps and then frames.
        EXPECT_TRUE(program.WaitForOutput("step 9\n", 60s)) << program.Output();
        program.Signal(c.signal);
        EXPECT_EQ(program.Wait(30s), 0) << program.Output();

        std::string const& out = program.Output();
        std::string const headless =
            std::string("vexmoor: running headless into a 1024 x 600 EGL pbuffer ") + c.reason;
        std::size_t const at = out.find(headless);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find("vexmoor: press Ctrl-C (or send SIGTERM) to stop\n"), std::string::npos)
            << out;
        if (c.warning) {
            std::size_t const warned = out.find(std::string("vexmoor: ") + c.warning);
            EXPECT_NE(warned, std::string::npos) << out;
            EXPECT_LT(warned, at) << out;
        } else {
            EXPECT_EQ(out.find("vexmoor: warning"), std::string::npos) << out;
        }
    }
}

// VN_FRAME_CAP holds the frames to a rate (the test harness runs the program at one); a
// setting that is not a rate is said in one line and the frames go on unlimited.
TEST(Program, TheFrameCapHoldsTheFramesToItsRate)
{
    std::string const refused = "vexmoor: VN_FRAME_CAP is not a number of frames a second from 1 to 1000: no cap\n";
    struct Case {
        char const* setting;
        int rate;  // 0: refused
    };
    Case const cases[] = {{"10", 10}, {"1001", 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        Sandbox sandbox;
        sandbox.MakeFolders();
        ProcessOptions options;
        options.set["HOME"] = sandbox.Home();
        options.set["VN_CONSOLE"] = "1";  // a line "update" a frame
        options.set["VN_FRAME_CAP"] = c.setting;
        options.unset.push_back("DISPLAY");
        RunningProgram program({Program()}, options);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.WaitForOutput("step 9\n", 60s)) << program.Output();
        auto const start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(3s);
        program.Signal(SIGINT);
        EXPECT_EQ(program.Wait(30s), 0) << program.Output();
        double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string const& out = program.Output();
        std::size_t frames = 0;
        for (std::size_t at = out.find("step 9\n"); (at = out.find("\nupdate\n", at)) != std::string::npos; ++at)
            ++frames;
        EXPECT_GE(frames, 3u) << "the frames stopped";
        if (c.rate) {
            EXPECT_LE(double(frames), c.rate * seconds + 2) << frames << " frames in " << seconds << " s";
            EXPECT_EQ(out.find(refused), std::string::npos) << out.substr(0, 2000);
        } else {
            std::size_t const at = out.find(refused);
            EXPECT_NE(at, std::string::npos) << out.substr(0, 2000);
            EXPECT_EQ(out.find("VN_FRAME_CAP", at + refused.size()), std::string::npos);
        }
    }
}

// VN_GAME_TIME_LOG names a file that gets the game's time (ms) of each frame drawn: it never goes
// back, steps by no more than a frame's longest step, and runs no faster than the clock; a file
// that cannot be made is said in one line and the program plays on.
TEST(Program, TheFrameLogHoldsTheGameTimeOfEachFrameDrawn)
{
    std::string const refused = "VN_GAME_TIME_LOG: cannot write ";
    for (bool const writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "in a missing folder");
        Sandbox sandbox;
        sandbox.MakeFolders();
        std::string const log = sandbox.Root() + (writable ? "/frames.log" : "/missing/frames.log");
        ProcessOptions options;
        options.set["HOME"] = sandbox.Home();
        options.set["VN_CONSOLE"] = "1";
        options.set["VN_FRAME_CAP"] = "20";
        options.set["VN_GAME_TIME_LOG"] = log;
        options.unset.push_back("DISPLAY");
        auto const start = std::chrono::steady_clock::now();
        RunningProgram program({Program()}, options);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.WaitForOutput("step 9\n", 60s)) << program.Output();
        std::this_thread::sleep_for(3s);
        program.Signal(SIGINT);
        EXPECT_EQ(program.Wait(30s), 0) << program.Output();
        double const ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::string const& out = program.Output();
        if (!writable) {
            EXPECT_NE(out.find(refused + log + ": no frame log\n"), std::string::npos) << out.substr(0, 2000);
            EXPECT_FALSE(fs::exists(log));
            continue;
        }
        EXPECT_EQ(out.find(refused), std::string::npos) << out.substr(0, 2000);
        std::ifstream in(log);
        ASSERT_TRUE(in) << log;
        std::vector<long long> times;
        for (long long t; in >> t;)
            times.push_back(t);
        EXPECT_TRUE(in.eof()) << "a line that is not a number after " << times.size();
        ASSERT_GE(times.size(), 5u) << "too few frames drawn";
        EXPECT_GE(times.front(), 0);
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i], times[i - 1]) << "frame " << i;
            EXPECT_LE(times[i] - times[i - 1], Application::kFrameStepLimit) << "frame " << i;
        }
        EXPECT_LE(double(times.back()), ms) << "the game's time ran ahead of the clock";
        EXPECT_GT(times.back(), times.front()) << "the game's time stood still";
    }
}

TEST(Program, WindowDestroyedByAnotherClientStopsTheProgram)
{
    std::string const xvfb = FindProgram("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    ScopedXvfb server(xvfb);
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    ScopedDisplay display(server.Display());

    Sandbox sandbox;
    sandbox.MakeFolders();
    ProcessOptions options;
    options.set["HOME"] = sandbox.Home();
    options.set["VN_CONSOLE"] = "1";
    // A frame may still be presenting when another client destroys the window; the X library
    // then keeps the error reply that Mesa never collects. That is theirs, not a leak of ours.
    vntest::TempDir suppressions;
    options.set["LSAN_OPTIONS"] = "suppressions=" + suppressions.Write("lsan.supp", "leak:libxcb.so\n");
    RunningProgram program({Program()}, options);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForOutput("to stop\n", 60s)) << program.Output();
    EXPECT_NE(program.Output().find("vexmoor: drawing into a 1024 x 600 X11 window on display " +
                                    server.Display()),
              std::string::npos)
        << program.Output();
    EXPECT_NE(program.Output().find("close the window or press Ctrl-C to stop"), std::string::npos);
    // The start-up steps do not look at the window; its frames do.
    ASSERT_TRUE(program.WaitForOutput("step 9\n", 60s)) << program.Output();

    ASSERT_TRUE(DestroyTheProgramsWindow());
    EXPECT_EQ(program.Wait(30s), 0) << program.Output();
    EXPECT_NE(program.Output().find("the window was destroyed"), std::string::npos)
        << program.Output();
}

// The program's window gone under a test (as when the program crashes): reading it gives no
// picture, and the test goes on to its own failure message and stops its X server, instead of
// the X library ending the test's process on the error.
TEST(Program, AReadOfAWindowThatWentGivesNoPictureAndTheTestGoesOn)
{
    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    ASSERT_TRUE(window.WaitFor(60s, [](WindowPicture const& s) { return s.Valid(); })) << window.ConsoleTail();
    ASSERT_TRUE(DestroyTheProgramsWindow());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(window.Read().Valid()) << i;
    EXPECT_EQ(window.Stop(), 0) << window.ConsoleTail();
}

// The sample's font file cut short: the program names it in one line on its standard error,
// goes on to its menus (their text is drawn as nothing) and stops as usual on a signal.
TEST(Program, ATruncatedFontFileIsNamedOnceAndTheProgramGoesOn)
{
    Sandbox sandbox;
    sandbox.MakeFolders();
    std::string error;
    ASSERT_TRUE(vntools::sample::WriteSampleData(sandbox.DataFolder(), &error)) << error;
    // The font is the data file that starts as a TrueType font does.
    std::string font;
    for (fs::directory_entry const& e : fs::recursive_directory_iterator(sandbox.DataFolder())) {
        std::ifstream in(e.path(), std::ios::binary);
        char magic[4] = {};
        if (e.is_regular_file() && in.read(magic, 4) && std::string(magic, 4) == std::string("\0\1\0\0", 4))
            font = e.path().string();
    }
    ASSERT_FALSE(font.empty()) << "the sample has no font file";
    fs::resize_file(font, 4000);
    ProcessOptions options;
    options.set["HOME"] = sandbox.Home();
    options.unset.push_back("DISPLAY");
    RunningProgram program({Program()}, options);
    ASSERT_TRUE(program.Started());
    std::string const line = "damaged font file " + font + ": it cannot be read as a font; its text is not drawn\n";
    ASSERT_TRUE(program.WaitForOutput(line, 120s)) << program.Output();
    // Frames go on after it: the line stays the only one.
    std::this_thread::sleep_for(2s);
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(30s), 0) << program.Output();
    std::string const& out = program.Output();
    EXPECT_EQ(out.find(line), out.rfind(line)) << out;
    EXPECT_EQ(out.find("flash:"), std::string::npos) << "the console's lines stay off: " << out;
    EXPECT_EQ(out.find("\nupdate\n"), std::string::npos) << "no frame trace without the console: " << out;
    EXPECT_EQ(out.find("step 9\n"), std::string::npos) << out;
}

} // namespace
} // namespace vntest
