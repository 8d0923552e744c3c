// Under a virtual X server of its own, a synthetic mouse press in the window arrives as a touch
// event and a key press reaches the keyboard hook. Skipped when Xvfb or xdotool is missing.
// DISPLAY is set only inside this process, and every wait is bounded.
#include "vnf/input/InputManager.h"

#include "platform/Events.h"
#include "platform/Screen.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string FindProgram(char const* name)
{
    char const* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Waits for a child at most `timeout`; kills it when it overruns. Its exit status, or -1.
int WaitBounded(pid_t pid, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

pid_t Spawn(std::vector<std::string> const& args, int keepFd = -1)
{
    std::vector<char*> argv;
    for (auto const& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        (void)keepFd;
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int RunBounded(std::vector<std::string> const& args, std::chrono::milliseconds timeout)
{
    pid_t pid = Spawn(args);
    return pid < 0 ? -1 : WaitBounded(pid, timeout);
}

// An Xvfb on a display number it chooses itself (-displayfd), stopped on destruction.
class ScopedXvfb {
public:
    explicit ScopedXvfb(std::string const& program)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        mPid = Spawn({program, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      "1280x800x24", "-nolisten", "tcp"},
                     fds[1]);
        close(fds[1]);
        if (mPid < 0) {
            close(fds[0]);
            return;
        }
        std::string text;
        auto const deadline = Clock::now() + std::chrono::seconds(15);
        while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (text.find('\n') != std::string::npos)
            mDisplay = ":" + text.substr(0, text.find('\n'));
    }
    ~ScopedXvfb()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            WaitBounded(mPid, std::chrono::seconds(5));
        }
    }
    std::string const& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// Sets DISPLAY for this process only, and puts the old value back.
class ScopedDisplay {
public:
    explicit ScopedDisplay(std::string const& value)
    {
        if (char const* old = std::getenv("DISPLAY")) {
            mHad = true;
            mOld = old;
        }
        setenv("DISPLAY", value.c_str(), 1);
    }
    ~ScopedDisplay()
    {
        if (mHad)
            setenv("DISPLAY", mOld.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool mHad = false;
    std::string mOld;
};

// A platform window, destroyed together with the window-system connection before the X
// server goes (Xlib ends the process when its server disappears under it).
class ScopedWindow {
public:
    explicit ScopedWindow(char const* name)
    {
        plat::CreateContext(&mContext);
        plat::CreateWindow(&mWindow, mContext);
        plat::CreateWindowGroup(mWindow, name);
        int const size[2] = {640, 480};
        plat::SetWindowProperty(mWindow, plat::kPropertySize, size, 2);
        plat::CreateWindowBuffers(mWindow, 2);
    }
    ~ScopedWindow()
    {
        plat::DestroyWindow(mWindow);
        plat::DestroyContext(mContext);
        plat::CloseWindowSystem();
    }

private:
    plat::ScreenContext* mContext = nullptr;
    plat::ScreenWindow* mWindow = nullptr;
};

std::vector<int> gKeys;
int RecordKey(int symbol)
{
    gKeys.push_back(symbol);
    return 0;
}

class TouchLog : public vnf::EventReceiver {
public:
    bool OnEvent(vnf::CoreEvent const& e) override
    {
        got.push_back(static_cast<vnf::TouchPadEvent const&>(e));
        return false;
    }
    bool Ended() const
    {
        for (auto const& e : got)
            if (e.type == vnf::IET_TOUCHPAD_ENDED)
                return true;
        return false;
    }
    std::vector<vnf::TouchPadEvent> got;
};

TEST(X11Input, SyntheticMousePressArrivesAsTouchAndKeyReachesTheHook)
{
    std::string const xvfb = FindProgram("Xvfb");
    std::string const xdotool = FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ScopedXvfb server(xvfb);
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    ScopedDisplay display(server.Display());
    plat::ClearEvents();
    gKeys.clear();

    char const* const kName = "vnf-x11-touch-test";
    ScopedWindow window(kName);
    ASSERT_TRUE(plat::HasWindowSystem());

    vntest::TestApp app;
    app.GetInputMgr()->SetTabletHooks({nullptr, &RecordKey});
    TouchLog log;
    app.GetEventMgr()->AddEventReceiver(&log, 300,
                                        {vnf::IET_TOUCHPAD_BEGAN, vnf::IET_TOUCHPAD_MOVED,
                                         vnf::IET_TOUCHPAD_ENDED});

    ASSERT_EQ(RunBounded({xdotool, "search", "--sync", "--onlyvisible", "--name", kName},
                  std::chrono::seconds(10)),
              0)
        << "the window was not mapped";
    ASSERT_EQ(RunBounded({xdotool, "mousemove", "100", "120", "mousedown", "1", "mousemove", "130",
                   "140", "mouseup", "1", "key", "a"},
                  std::chrono::seconds(10)),
              0);

    auto const deadline = Clock::now() + std::chrono::seconds(10);
    while ((!log.Ended() || gKeys.empty()) && Clock::now() < deadline) {
        app.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app.GetEventMgr()->RemoveEventReceiver(&log);

    ASSERT_GE(log.got.size(), 2u);
    EXPECT_EQ(log.got.front().type, vnf::IET_TOUCHPAD_BEGAN);
    EXPECT_EQ(log.got.front().touchId, 0u);
    EXPECT_EQ(log.got.front().position, (vnf::Point<short>{100, 120}));
    EXPECT_EQ(log.got.back().type, vnf::IET_TOUCHPAD_ENDED);
    EXPECT_EQ(log.got.back().position, (vnf::Point<short>{130, 140}));
    EXPECT_EQ(gKeys, (std::vector<int>{'a'})) << "one press; the release is not passed on";
}

} // namespace
