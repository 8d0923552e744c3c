// The sample mission as the program plays it on the system's OpenGL ES 2.0 (Mesa's pbuffer,
// headless) at 1024 x 600: the program's own start-up on the sample data laid into a sandbox,
// the campaign's mission loaded and started, then one iteration = one frame of the level (the
// world's update and its draw). Goal: under 33 ms a frame (the game's 30 Hz step).
// Counters: "start to menus ms" (from the program's start to its main menu state, without the
// menus' movies and without the start-up's pauses), "start to level ms" (to the level playing),
// and "peak MiB" (the process's resident high-water mark once the level played, read from
// /proc/self/status) and "peak MiB at menus" (the same mark when the main menu came: the program
// and its drivers before any level) and "peak MiB before start" (the same mark before the program
// starts: this process with the sample data written). Per frame: "median ms", "p90 ms", "p99 ms"
// and "max ms" of the frames' wall times, "over 16.7" (how many frames took longer) and "thread
// CPU ms" (the main thread's CPU time a frame, mean; Mesa's own threads not counted).
//
// StartToMainMenu: the program as it ships (its own menus with their movies, its own clock and its
// start-up's pauses) from its start to the first frame of its main menu; one iteration = one
// start in a fresh child process. Goal: under 5 s. Time is the wait a player has (wall).
// Counters: "work ms" (the wait less the pauses), "paused ms" and "pauses" (the start-up's sleeps
// as they were done), "CPU ms" (the process's, every thread: the software renderer's too) and
// "of goal" (the wait over 5 s). later:0 is a player's first start, later:1 a start after one.
#include "gameplay/sample/SampleGame.h"
#include "lumora/video/driver/IVideoDriver.h"

#include "App/iZul.h"
#include "GameStart.h"

#include "vnf/app/Globals.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/SampleMission.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void NoSleep(unsigned) {}

// The program's own pause, timed.
Application::SleepFunction gProgramSleep = nullptr;
double gPausedMs = 0.0;
int gPauses = 0;

void TimedSleep(unsigned microseconds)
{
    Clock::time_point const start = Clock::now();
    gProgramSleep(microseconds);
    gPausedMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++gPauses;
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// What the scheduler says of every thread of the process so far (ns): time on a core and time
// runnable but waiting for one. Zero when the kernel keeps no such figures.
struct ScheduleNs {
    long long onCore = 0;
    long long waiting = 0;
};

ScheduleNs ProcessSchedule()
{
    ScheduleNs total;
    std::error_code ignored;
    for (fs::directory_iterator task("/proc/self/task", ignored), end; !ignored && task != end;
         task.increment(ignored)) {
        std::ifstream stat(task->path() / "schedstat");
        long long onCore = 0, waiting = 0;
        if (stat >> onCore >> waiting) {
            total.onCore += onCore;
            total.waiting += waiting;
        }
    }
    return total;
}

// The q-quantile of sorted times (nearest rank).
double Quantile(std::vector<double> const& sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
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
    std::string Root() const { return m_root; }
    std::string DataFolder() const { return m_root + "/app/native/data"; }

private:
    std::string m_root;
    std::string m_oldHome;
};

// The sample data and the default effects into the sandbox; a failure skips the benchmark.
bool WriteData(Sandbox& sandbox, benchmark::State& state)
{
    std::string const data = sandbox.DataFolder();
    if (vntools::sample::WriteSampleData(data) && vntools::lsdb::WriteDefaultEffects(data))
        return true;
    state.SkipWithError("the sample data could not be written");
    return false;
}

// drawn: each frame also waits for the renderer to finish its picture, as showing it in a window
// does; without it a frame ends when its drawing is handed over, and the renderer may still owe
// that frame's pixels and earlier ones, which a later frame then waits for.
void PlaySampleLevel(benchmark::State& state, bool drawn)
{
    // The pbuffer, not a window, whatever the environment.
    unsetenv("DISPLAY");
    Sandbox sandbox;
    if (!WriteData(sandbox, state))
        return;
    GameStart::Install();
    sampletest::NoMovies menus;
    IMenuManager::s_instance = &menus;
    // Put back at the end: a later StartToMainMenu in this process must keep the pauses.
    Application::SleepFunction const programSleep = Application::SetSleepFunction(&NoSleep);
    bool const programRender = Application::g_enableRender;
    int const programRenderSkip = Application::g_ResumeRenderSkip;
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
        std::vector<double> frames;
        frames.reserve(static_cast<std::size_t>(state.max_iterations));
        // VN_FRAME_LOG=FILE: each frame's start and end on the monotonic clock (ns), the main
        // thread's CPU time in it (ns), the driver's draw calls and primitives of the frame, and
        // the whole process's time on a core and time waiting for one in it (ns, every thread:
        // the renderer's as well), a line each, to pick the slow frames out of a profile taken on
        // the same clock and tell the game's own work from the wait for the renderer, what it
        // was given and the cores the machine could spare it.
        std::ofstream frameLog;
        if (char const* path = std::getenv("VN_FRAME_LOG"))
            frameLog.open(path);
        struct Waited {
            double frameMs;
            double coreWaitMs;
        };
        std::vector<Waited> waited;
        double cpu = 0.0;
        for (auto _ : state) {
            ScheduleNs const scheduleStart = frameLog.is_open() ? ProcessSchedule() : ScheduleNs{};
            double const cpuStart = ThreadCpuMs();
            Clock::time_point const frameStart = Clock::now();
            game->Frame();
            if (drawn)
                glFinish();
            Clock::time_point const frameEnd = Clock::now();
            double const frameMs = std::chrono::duration<double, std::milli>(frameEnd - frameStart).count();
            frames.push_back(frameMs);
            double const frameCpu = ThreadCpuMs() - cpuStart;
            cpu += frameCpu;
            if (frameLog.is_open()) {
                ScheduleNs const scheduleEnd = ProcessSchedule();
                long long const coreWait = scheduleEnd.waiting - scheduleStart.waiting;
                waited.push_back({frameMs, static_cast<double>(coreWait) / 1e6});
                frameLog << frameStart.time_since_epoch().count() << ' ' << frameEnd.time_since_epoch().count() << ' '
                         << static_cast<long long>(frameCpu * 1e6) << ' ' << game->GetDriver()->getDrawCallCount()
                         << ' ' << game->GetDriver()->getPrimitiveCountDrawn() << ' '
                         << scheduleEnd.onCore - scheduleStart.onCore << ' ' << coreWait << '\n';
            }
        }
        if (!waited.empty()) {
            // The slowest hundredth of the frames beside the rest: how long the process's threads
            // stood runnable without a core in each.
            std::sort(waited.begin(), waited.end(),
                      [](Waited const& a, Waited const& b) { return a.frameMs > b.frameMs; });
            std::size_t const slow = std::max<std::size_t>(waited.size() / 100, 1);
            double slowWait = 0.0, restWait = 0.0;
            for (std::size_t i = 0; i < waited.size(); ++i)
                (i < slow ? slowWait : restWait) += waited[i].coreWaitMs;
            state.counters["core wait ms, slowest 1%"] = slowWait / static_cast<double>(slow);
            state.counters["core wait ms, others"] =
                waited.size() > slow ? restWait / static_cast<double>(waited.size() - slow) : 0.0;
        }
        std::sort(frames.begin(), frames.end());
        state.counters["median ms"] = Quantile(frames, 0.5);
        state.counters["p90 ms"] = Quantile(frames, 0.9);
        state.counters["p99 ms"] = Quantile(frames, 0.99);
        state.counters["max ms"] = frames.empty() ? 0.0 : frames.back();
        state.counters["over 16.7"] =
            static_cast<double>(frames.end() - std::upper_bound(frames.begin(), frames.end(), 16.7));
        state.counters["thread CPU ms"] = frames.empty() ? 0.0 : cpu / static_cast<double>(frames.size());
        state.counters["start to menus ms"] = toMenus;
        state.counters["start to level ms"] = toLevel;
        state.counters["peak MiB"] = PeakResidentMiB();
        state.counters["peak MiB at menus"] = menusPeak;
        state.counters["peak MiB before start"] = startPeak;
    }
    game->Destroy();
    vnf::DestroyGlobals();
    IMenuManager::s_instance = nullptr;
    Application::SetSleepFunction(programSleep);
    Application::g_enableRender = programRender;
    Application::g_ResumeRenderSkip = programRenderSkip;
}

void SampleLevelFrame(benchmark::State& state)
{
    PlaySampleLevel(state, false);
}

void SampleLevelFrameDrawn(benchmark::State& state)
{
    PlaySampleLevel(state, true);
}

BENCHMARK(SampleLevelFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
// 240 s of play at the game's step, for the slowest frames.
BENCHMARK(SampleLevelFrame)->Name("SampleLevelFrame/play240s")->Unit(benchmark::kMillisecond)->Iterations(7273);
// The same, each frame's time running until its picture is done.
BENCHMARK(SampleLevelFrameDrawn)
    ->Name("SampleLevelFrame/play240s/drawn")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7273);

bool InMainMenu(iZul& app)
{
    constexpr int kMenuState = 1; // the menus' state in the sample's application machine
    StateAutomat* machine = app.GetAutomat();
    return machine && app.GetCurrentState() && machine->GetState(kMenuState) == app.GetCurrentState();
}

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

struct StartFigures {
    double waitMs = 0.0;   // start to the main menu's first frame
    double pausedMs = 0.0; // of which in the start-up's pauses
    double cpuMs = 0.0;    // the process's CPU time (every thread)
    int pauses = 0;
    bool reached = false;
};

// The program started as the framework's main starts it, run to its main menu and taken down.
StartFigures StartToMenuOnce()
{
    StartFigures f;
    gProgramSleep = Application::SetSleepFunction(&TimedSleep);
    gPausedMs = 0.0;
    gPauses = 0;
    double const cpu = ProcessCpuMs();
    Clock::time_point const start = Clock::now();
    vnf::init();
    GameStart::Install();
    iZul* app = iZul::CreateInstance();
    f.reached = app->MyInit();
    while (f.reached && !InMainMenu(*app)) {
        app->Update();
        f.reached = MsSince(start) < 60000.0;
    }
    f.waitMs = MsSince(start);
    f.cpuMs = ProcessCpuMs() - cpu;
    f.pausedMs = gPausedMs;
    f.pauses = gPauses;
    // Taken down as the program ends, so what the drivers keep on disk is written.
    app->Destroy();
    vnf::DestroyGlobals();
    Application::SetSleepFunction(gProgramSleep);
    return f;
}

// One start in a child process: the drivers are loaded and their shaders compiled afresh, as in a
// new process. HOME is the start's save folder; the software renderer keeps its compiled shaders
// in cacheFolder (by default it keeps them in the user's cache, whatever HOME says).
StartFigures StartInChild(std::string const& home, std::string const& cacheFolder)
{
    StartFigures f;
    int fds[2];
    if (pipe(fds) != 0)
        return f;
    pid_t const child = fork();
    if (child == 0) {
        close(fds[0]);
        // The trace lines are the program's; they are not the benchmark's output.
        if (int null = open("/dev/null", O_WRONLY); null >= 0)
            dup2(null, STDOUT_FILENO);
        setenv("HOME", home.c_str(), 1);
        setenv("MESA_SHADER_CACHE_DIR", cacheFolder.c_str(), 1);
        StartFigures const mine = StartToMenuOnce();
        ssize_t const written = write(fds[1], &mine, sizeof mine);
        _exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    close(fds[1]);
    if (child > 0) {
        if (read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
            f = StartFigures{};
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(fds[0]);
    return f;
}

// Arg 0: a player's first start (a save folder never used, no shaders compiled before). Arg 1: a
// later start (the save folder and the compiled shaders of an earlier start).
void StartToMainMenu(benchmark::State& state)
{
    unsetenv("DISPLAY");
    Sandbox sandbox;
    if (!WriteData(sandbox, state))
        return;
    IMenuManager::s_instance = nullptr;
    bool const later = state.range(0) != 0;
    std::string const root = sandbox.Root();
    if (later && !StartInChild(root + "/data", root + "/shaders").reached) {
        state.SkipWithError("the program did not reach its main menu");
        return;
    }
    double wait = 0.0, work = 0.0, paused = 0.0, pauses = 0.0, cpu = 0.0;
    int n = 0;
    for (auto _ : state) {
        std::string home = root + "/data";
        std::string shaders = root + "/shaders";
        if (!later) {
            // A fresh save folder beside the same data: "<root>/first<n>/data" with "app" linked.
            std::string const fresh = root + "/first" + std::to_string(n);
            fs::create_directories(fresh + "/data");
            fs::create_directory_symlink(root + "/app", fresh + "/app");
            home = fresh + "/data";
            shaders = fresh + "/shaders";
        }
        StartFigures const f = StartInChild(home, shaders);
        if (!f.reached) {
            state.SkipWithError("the program did not reach its main menu");
            break;
        }
        state.SetIterationTime(f.waitMs / 1000.0);
        wait += f.waitMs;
        work += f.waitMs - f.pausedMs;
        paused += f.pausedMs;
        pauses += f.pauses;
        cpu += f.cpuMs;
        ++n;
    }
    if (n > 0) {
        state.counters["work ms"] = work / n;
        state.counters["paused ms"] = paused / n;
        state.counters["pauses"] = pauses / n;
        state.counters["CPU ms"] = cpu / n;
        state.counters["of goal"] = wait / n / 5000.0;
    }
}

BENCHMARK(StartToMainMenu)->ArgName("later")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
