#pragma once
// A program started by a test with its standard output and error captured. Every wait is
// bounded; a program still running when the object goes is killed.
#include <chrono>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vntest {

// Called in a child between fork and exec: the child gets `signal` when the test process that
// forked it (`testPid`, taken before the fork) ends, however it ends, so a test killed by a
// time-out or a crash leaves nothing running. A parent already gone ends the child at once.
// The signal follows the forking thread, so fork from the thread that lives as long as the child.
void EndWithTestProcess(pid_t testPid, int signal);

// Starts `args` with posix_spawn, which neither forks nor copies the large test process, through
// a small launcher that does what EndWithTestProcess does (and drops root to `dropRootTo` when it
// is not negative) before it becomes the program. `actions` set its descriptors; `env` is its
// whole environment. The child's pid, or -1 when it could not start.
pid_t SpawnChild(std::vector<std::string> const& args, int signal, int dropRootTo,
                 posix_spawn_file_actions_t const& actions, char* const* env);

struct ProcessOptions {
    // Environment changes for the program: variables to set and variables to remove.
    std::map<std::string, std::string> set;
    std::vector<std::string> unset;
    // When the test runs as root, run the program as this user id instead (file modes do not
    // stop root). Negative keeps the test's own identity.
    int dropRootTo = -1;
};

class RunningProgram {
public:
    RunningProgram(std::vector<std::string> const& args, ProcessOptions const& options);
    ~RunningProgram();
    RunningProgram(RunningProgram const&) = delete;
    RunningProgram& operator=(RunningProgram const&) = delete;

    bool Started() const { return mPid > 0; }
    // Reads output until `text` appears or the program closes its output; true when it appeared.
    bool WaitForOutput(std::string const& text, std::chrono::milliseconds timeout);
    // Sends a signal to a program that is still running.
    void Signal(int signal);
    // The exit status once it exits, -1 when killed by a signal or killed for overrunning.
    int Wait(std::chrono::milliseconds timeout);
    std::string const& Output() const { return mOutput; }
    // Appends everything written so far, without waiting.
    void ReadAvailable();

private:
    // Appends whatever is readable within `timeout`; false at end of output.
    bool ReadSome(std::chrono::milliseconds timeout);

    pid_t mPid = -1;
    int mFd = -1;
    bool mExited = false;
    int mStatus = -1;
    std::string mOutput;
};

} // namespace vntest
