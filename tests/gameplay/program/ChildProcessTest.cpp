// The programs a test starts (synthetic input, servers, the program itself) get the streams,
// environment, user and exit status the test asked for, and one that overruns its time is killed
// within it. They are started from this large test process, as the program suites start them.
#include "support/Process.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace vntest::childprocess {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kNobody = 65534;

struct Case {
    char const* name;
    std::vector<std::string> args;
    ProcessOptions options;
    int status;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
};

TEST(ChildProcess, RunningProgramGetsItsEnvironmentStreamsUserAndStatus)
{
    setenv("VNTEST_KEPT", "kept", 1);
    setenv("VNTEST_REMOVED", "removed", 1);
    std::string const me = std::to_string(geteuid());
    std::string const dropped = geteuid() == 0 ? std::to_string(kNobody) : me;
    std::vector<Case> const cases = {
        {"both streams and the status", {"/bin/sh", "-c", "echo to-out; echo to-err >&2; exit 3"}, {}, 3,
         {"to-out", "to-err"}, {}},
        {"environment set, removed, kept",
         {"/usr/bin/env"},
         {{{"VNTEST_SET", "set-value"}, {"VNTEST_BOTH", "x"}, {"VNTEST_KEPT", "replaced"}}, {"VNTEST_REMOVED", "VNTEST_BOTH"}},
         0,
         {"VNTEST_SET=set-value\n", "VNTEST_KEPT=replaced\n", "PATH="},
         {"VNTEST_REMOVED=", "VNTEST_BOTH=", "VNTEST_KEPT=kept"}},
        // Input is at its end at once: a program reading it never waits for the test.
        {"input is empty", {"/bin/sh", "-c", "cat; echo read-done"}, {}, 0, {"read-done"}, {}},
        {"no such program", {"/nonexistent/program"}, {}, 127, {}, {}},
        {"root dropped", {"/usr/bin/id", "-u"}, {{}, {}, kNobody}, 0, {dropped + "\n"}, {}},
        {"identity kept", {"/usr/bin/id", "-u"}, {}, 0, {me + "\n"}, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram p(c.args, c.options);
        ASSERT_TRUE(p.Started());
        EXPECT_EQ(c.status, p.Wait(30s)) << p.Output();
        for (auto const& s : c.shown)
            EXPECT_NE(p.Output().find(s), std::string::npos) << s << " in:\n" << p.Output();
        for (auto const& s : c.absent)
            EXPECT_EQ(p.Output().find(s), std::string::npos) << s << " in:\n" << p.Output();
    }
    unsetenv("VNTEST_KEPT");
    unsetenv("VNTEST_REMOVED");
}

TEST(ChildProcess, RunBoundedGivesTheStatusWithEveryStreamOnDevNull)
{
    struct Bounded {
        char const* script;
        int status;
    };
    Bounded const cases[] = {
        {"exit 4", 4},
        {"for f in 0 1 2; do [ \"$(readlink /proc/$$/fd/$f)\" = /dev/null ] || exit 9; done", 0},
        {"kill -KILL $$", -1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.status, RunBounded({"/bin/sh", "-c", c.script}, 30s));
    }
    EXPECT_EQ(127, RunBounded({"/nonexistent/program"}, 30s));
}

TEST(ChildProcess, AProgramOverrunningItsTimeIsKilledWithinIt)
{
    auto start = Clock::now();
    EXPECT_EQ(-1, RunBounded({"/bin/sleep", "600"}, 300ms));
    EXPECT_LT(Clock::now() - start, 10s);

    RunningProgram p({"/bin/sh", "-c", "echo begun; exec sleep 600"}, {});
    ASSERT_TRUE(p.WaitForOutput("begun", 30s)) << p.Output();
    start = Clock::now();
    EXPECT_EQ(-1, p.Wait(300ms));
    EXPECT_LT(Clock::now() - start, 10s);
}

} // namespace
} // namespace vntest::childprocess
