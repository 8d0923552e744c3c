#include "support/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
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
    if (prctl(PR_SET_PDEATHSIG, signal) != 0 || getppid() != testPid)
        _exit(125);
}

RunningProgram::RunningProgram(std::vector<std::string> const& args, ProcessOptions const& options)
{
    int fds[2];
    if (args.empty() || pipe(fds) != 0)
        return;
    std::vector<char*> argv;
    for (auto const& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t const self = getpid();
    mPid = fork();
    if (mPid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        for (auto const& [name, value] : options.set)
            setenv(name.c_str(), value.c_str(), 1);
        for (auto const& name : options.unset)
            unsetenv(name.c_str());
        if (options.dropRootTo >= 0 && geteuid() == 0) {
            auto const id = static_cast<uid_t>(options.dropRootTo);
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0)
                _exit(126);
        }
        // After the change of user, which clears it. Nobody is left to read its output or
        // stop it gently, and a program under a leak checker takes long to end on SIGTERM.
        EndWithTestProcess(self, SIGKILL);
        execv(argv[0], argv.data());
        _exit(127);
    }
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
        if (r < 0)
            return -1;
        if (Clock::now() >= deadline) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            mExited = true;
            mStatus = -1;
            break;
        }
        if (mFd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What it wrote last is still in the pipe.
    auto const drainEnd = Clock::now() + std::chrono::seconds(1);
    while (mFd >= 0 && Clock::now() < drainEnd && ReadSome(std::chrono::milliseconds(50))) {
    }
    return mStatus;
}

} // namespace vntest
