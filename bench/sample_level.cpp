// The sample mission as the program plays it on the system's OpenGL ES 2.0 (Mesa's pbuffer,
// headless) at 1024 x 600: the program's own start-up on the sample data laid into a sandbox,
// the campaign's mission loaded and started, then one iteration = one frame of the level (the
// world's update and its draw). Goal: under 33 ms a frame (the game's 30 Hz step).
// Counters: "start to menus ms" (from the program's start to its main menu state),
// "start to level ms" (to the level playing), and "peak MiB" (the process's resident high-water
// mark once the level played, read from /proc/self/status) and "peak MiB at menus" (the same mark
// when the main menu came: the program and its drivers before any level) and "peak MiB before
// start" (the same mark before the program starts: this process with the sample data written).
#include "gameplay/sample/SampleGame.h"

#include "GameStart.h"

#include "vnf/app/Globals.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/SampleMission.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void NoSleep(unsigned) {}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's resident high-water mark, in MiB (0 when unknown).
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// A fresh sandbox "<root>/data" (HOME) with "<root>/app/native/data", removed at the end.
class Sandbox {
public:
    Sandbox()
    {
        char name[] = "/tmp/vn_sample_bench_XXXXXX";
        if (char* made = mkdtemp(name))
            m_root = made;
        fs::create_directories(DataFolder());
        fs::create_directories(m_root + "/data");
        if (char const* home = std::getenv("HOME"))
            m_oldHome = home;
        setenv("HOME", (m_root + "/data").c_str(), 1);
    }
    ~Sandbox()
    {
        setenv("HOME", m_oldHome.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    std::string DataFolder() const { return m_root + "/app/native/data"; }

private:
    std::string m_root;
    std::string m_oldHome;
};

void SampleLevelFrame(benchmark::State& state)
{
    // The pbuffer, not a window, whatever the environment.
    unsetenv("DISPLAY");
    Sandbox sandbox;
    if (!vntools::sample::WriteSampleData(sandbox.DataFolder()) ||
        !vntools::lsdb::WriteDefaultEffects(sandbox.DataFolder())) {
        state.SkipWithError("the sample data could not be written");
        return;
    }
    GameStart::Install();
    sampletest::NoMovies menus;
    IMenuManager::s_instance = &menus;
    Application::SetSleepFunction(&NoSleep);
    Application::g_enableRender = true;
    Application::g_ResumeRenderSkip = 3;
    vnf::init();
    double const startPeak = PeakResidentMiB();
    Clock::time_point const start = Clock::now();
    auto* game = new sampletest::SampleGame;
    std::string why;
    double toMenus = 0.0, toLevel = 0.0, menusPeak = 0.0;
    bool played = game->MyInit();
    if (played) {
        played = game->RunUntil(sampletest::SampleGame::kMenu, 60);
        toMenus = MsSince(start);
        menusPeak = PeakResidentMiB();
        played = played && game->PlayFirstMission(why);
        toLevel = MsSince(start);
        // The world hides its first frames while it settles.
        for (int i = 0; played && i < 12; ++i)
            game->Frame();
    }
    if (!played) {
        state.SkipWithError(("the level did not play: " + why).c_str());
    } else {
        for (auto _ : state)
            game->Frame();
        state.counters["start to menus ms"] = toMenus;
        state.counters["start to level ms"] = toLevel;
        state.counters["peak MiB"] = PeakResidentMiB();
        state.counters["peak MiB at menus"] = menusPeak;
        state.counters["peak MiB before start"] = startPeak;
    }
    game->Destroy();
    vnf::DestroyGlobals();
    IMenuManager::s_instance = nullptr;
}

BENCHMARK(SampleLevelFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
