// A test process that is killed (a time-out, a crash) takes the X server, the program and the
// other processes its support started with it, instead of leaving them running on the machine.
#include "support/Process.h"
#include "support/ProgramWindow.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vntest::orphans {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// "<state> <ppid>" of a process from /proc/<pid>/stat; false when it is gone.
bool StateAndParent(pid_t pid, char& state, pid_t& parent)
{
    std::string const stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The name is in parentheses and may hold spaces: what follows the last one is plain.
    auto const close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(stat.substr(close + 1));
    long ppid = 0;
    if (!(rest >> state >> ppid))
        return false;
    parent = static_cast<pid_t>(ppid);
    return true;
}

std::string Name(pid_t pid)
{
    std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
        name.pop_back();
    return name;
}

// The live children of this process.
std::vector<pid_t> Children()
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long const pid = std::strtol(e->d_name, &end, 10);
        char state = 0;
        pid_t parent = 0;
        if (pid > 0 && *end == '\0' && StateAndParent(static_cast<pid_t>(pid), state, parent) && parent == getpid() &&
            state != 'Z')
            found.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return found;
}

// Gone, or a zombie no longer running.
bool Ended(pid_t pid)
{
    char state = 0;
    pid_t parent = 0;
    return !StateAndParent(pid, state, parent) || state == 'Z' || state == 'X';
}

struct Case {
    char const* what;
    // Run in the helper process; keeps what it started alive until the helper is killed.
    std::function<std::shared_ptr<void>(std::string& whyNot)> start;
    // The names of the helper's children once started.
    std::multiset<std::string> children;
};

// Whatever the case starts lives in a helper process, which reports its children's ids and
// then waits to be killed.
void RunCase(Case const& c)
{
    SCOPED_TRACE(c.what);
    TempDir temp;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t const helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        close(report[0]);
        // The sandbox the program's window makes lands in the test's folder, which goes with it.
        setenv("TMPDIR", temp.Path().c_str(), 1);
        std::string whyNot;
        auto const kept = c.start(whyNot);
        std::string text;
        if (!kept) {
            text = "skip " + whyNot + "\n";
        } else {
            // A child forked a moment ago may not have exec'd its program yet (a shell that
            // wrote its line and is about to exec): its name is read once it is one the case
            // starts, or as it is after a bound.
            auto const named = Clock::now() + 20s;
            for (pid_t pid : Children()) {
                while (!c.children.count(Name(pid)) && !Ended(pid) && Clock::now() < named)
                    std::this_thread::sleep_for(10ms);
                text += std::to_string(pid) + " " + Name(pid) + "\n";
            }
            text += "ready\n";
        }
        if (write(report[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            _exit(1);
        for (;;)
            pause();
    }
    close(report[1]);
    // The program under the leak checker on two loaded cores may take a minute to show its window.
    std::string text;
    auto const deadline = Clock::now() + 180s;
    while (text.find("ready\n") == std::string::npos && text.find("skip") == std::string::npos &&
           Clock::now() < deadline) {
        pollfd p{report[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        ssize_t const n = read(report[0], buf, sizeof(buf));
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(report[0]);
    kill(helper, SIGKILL);
    waitpid(helper, nullptr, 0);

    std::map<pid_t, std::string> started;
    std::multiset<std::string> names;
    std::istringstream lines(text);
    std::string word;
    while (lines >> word && word != "ready" && word != "skip") {
        std::string name;
        lines >> name;
        started[static_cast<pid_t>(std::stol(word))] = name;
        names.insert(name);
    }
    if (word == "skip")
        GTEST_SKIP() << text;
    ASSERT_EQ(word, "ready") << "the helper did not start its children: " << text;
    EXPECT_EQ(names, c.children);

    auto const limit = Clock::now() + 2s;
    bool all = false;
    while (!all && Clock::now() < limit) {
        all = true;
        for (auto const& [pid, name] : started)
            all = all && Ended(pid);
        if (!all)
            std::this_thread::sleep_for(10ms);
    }
    for (auto const& [pid, name] : started) {
        EXPECT_TRUE(Ended(pid)) << name << " (" << pid << ") still runs 2 s after its test process was killed";
        if (!Ended(pid))
            kill(pid, SIGKILL);
    }
}

std::shared_ptr<void> StartXvfb(std::string& whyNot)
{
    std::string const program = FindProgram("Xvfb");
    if (program.empty()) {
        whyNot = "Xvfb is not installed";
        return nullptr;
    }
    auto server = std::make_shared<ScopedXvfb>(program);
    if (server->Display().empty()) {
        whyNot = "Xvfb did not start";
        return nullptr;
    }
    return server;
}

std::shared_ptr<void> StartCaptured(std::string& whyNot)
{
    // Its line comes a while before it execs the program that stays.
    auto program = std::make_shared<RunningProgram>(std::vector<std::string>{FindProgram("sh"), "-c",
                                                                             "echo up; sleep 0.5; exec sleep 600"},
                                                    ProcessOptions{});
    if (!program->WaitForOutput("up\n", 30s)) {
        whyNot = "sh did not start";
        return nullptr;
    }
    return program;
}

std::shared_ptr<void> StartProgramWindow(std::string& whyNot)
{
    auto window = std::make_shared<ProgramWindow>();
    if (!window->Available() || !window->Open(VN_PROGRAM, {})) {
        whyNot = window->WhyNot();
        return nullptr;
    }
    return window;
}

TEST(OrphanProgram, WhatTheSupportStartedEndsWithinTwoSecondsOfItsTestProcessBeingKilled)
{
    Case const cases[] = {
        {"an X server", StartXvfb, {"Xvfb"}},
        {"a program whose output the test reads", StartCaptured, {"sleep"}},
        {"the program in a window on its own X server", StartProgramWindow, {"Xvfb", "vexmoor"}},
    };
    for (auto const& c : cases)
        RunCase(c);
}

} // namespace
} // namespace vntest::orphans
