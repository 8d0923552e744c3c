/*
 * Runs a program through a launcher, gathers its standard output and error from one pipe into a
 * string, and ends it within a bound. The constructor leaves a process id and the pipe's read end;
 * the waits then take turns between polling that pipe and checking what they wait for. A read end
 * of -1 means no more output will come, and once the exited flag is set the process id is no
 * longer used. No thread reads in the background, so output arrives only while a caller is in a
 * reading method.
 */
#include "support/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vntest {

namespace {
using Clock = std::chrono::steady_clock;
}

void EndWithTestProcess(pid_t testPid, int signal)
{
    // The order matters: a parent that died before prctl took effect sends no signal, and only the
    // getppid check after it notices. _exit skips the exit handlers and buffers inherited from the
    // test.
    if (prctl(PR_SET_PDEATHSIG, signal) != 0 || getppid() != testPid)
        _exit(125);
}

pid_t SpawnChild(std::vector<std::string> const& args, int signal, int dropRootTo,
                 posix_spawn_file_actions_t const& actions, char* const* env)
{
    std::vector<std::string> full = {VNTEST_CHILD_LAUNCHER, std::to_string(getpid()), std::to_string(signal),
                                      std::to_string(dropRootTo)};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `full`, so `full` must not change from here until the spawn.
    for (auto const& a : full)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Success tells only that the launcher started; whether it could become the program shows
    // later.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env) != 0)
        return -1;
    return pid;
}

RunningProgram::RunningProgram(std::vector<std::string> const& args, ProcessOptions const& options)
{
    int fds[2];
    if (args.empty() || pipe(fds) != 0)
        return;
    // The test's environment with the options' changes: names set, then names removed.
    auto const removed = [&](std::string const& name) {
        return std::find(options.unset.begin(), options.unset.end(), name) != options.unset.end();
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string const entry = *e;
        std::string const name = entry.substr(0, entry.find('='));
        if (!options.set.count(name) && !removed(name))
            env.push_back(entry);
    }
    for (auto const& [name, value] : options.set) {
        // Removal wins: a name both in `set` and in `unset` does not reach the program.
        if (!removed(name))
            env.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto const& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    // Nobody is left to read its output or stop it gently, and a program under a leak checker
    // takes long to end on SIGTERM.
    mPid = SpawnChild(args, SIGKILL, options.dropRootTo, actions, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the pipe would never report its end after the
    // program exits.
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        return;
    }
    mFd = fds[0];
}

RunningProgram::~RunningProgram()
{
    if (mPid > 0 && !mExited) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    if (mFd >= 0)
        close(mFd);
}

bool RunningProgram::ReadSome(std::chrono::milliseconds timeout)
{
    if (mFd < 0)
        return false;
    pollfd p{mFd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(timeout.count()));
    if (r < 0)
        return errno == EINTR;
    // A quiet interval is not the end, so it gives true like an interrupted poll; callers keep
    // their own deadline.
    if (r == 0)
        return true;
    char buf[512];
    ssize_t n = read(mFd, buf, sizeof(buf));
    if (n <= 0) {
        close(mFd);
        mFd = -1;
        return false;
    }
    mOutput.append(buf, static_cast<std::size_t>(n));
    return true;
}

void RunningProgram::ReadAvailable()
{
    while (mFd >= 0) {
        pollfd p{mFd, POLLIN, 0};
        int const r = poll(&p, 1, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return;
        char buf[4096];
        ssize_t const n = read(mFd, buf, sizeof(buf));
        if (n <= 0) {
            close(mFd);
            mFd = -1;
            return;
        }
        mOutput.append(buf, static_cast<std::size_t>(n));
    }
}

bool RunningProgram::WaitForOutput(std::string const& text, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    while (mOutput.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // ReadSome gets at most 100 ms a turn. The whole output is searched, so text read earlier
        // counts at once.
        if (left.count() <= 0 || !ReadSome(std::min(left, std::chrono::milliseconds(100))))
            break;
    }
    return mOutput.find(text) != std::string::npos;
}

void RunningProgram::Signal(int signal)
{
    if (mPid > 0 && !mExited)
        kill(mPid, signal);
}

int RunningProgram::Wait(std::chrono::milliseconds timeout)
{
    if (mPid <= 0)
        return -1;
    auto const deadline = Clock::now() + timeout;
    while (!mExited) {
        // Keep draining so a chatty program never blocks on a full pipe.
        ReadSome(std::chrono::milliseconds(mFd >= 0 ? 10 : 0));
        int status = 0;
        pid_t r = waitpid(mPid, &status, WNOHANG);
        if (r == mPid) {
            mExited = true;
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        // Nothing is left to wait for under this id, so no status can be had.
        if (r < 0)
            return -1;
        // Tested after waitpid, so even a zero timeout notices a program that has already exited.
        if (Clock::now() >= deadline) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            mExited = true;
            mStatus = -1;
            break;
        }
        // With the pipe closed ReadSome returns at once; without this sleep the loop would spin.
        if (mFd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What it wrote last is still in the pipe.
    auto const drainEnd = Clock::now() + std::chrono::seconds(1);
    // Bounded to a second, since a descendant that inherited the pipe can hold it open after the
    // program has gone.
    while (mFd >= 0 && Clock::now() < drainEnd && ReadSome(std::chrono::milliseconds(50))) {
    }
    return mStatus;
}

} // namespace vntest
