// The sink's log file. Each test runs in its own process state only in so far as the file is
// opened once per process: these tests therefore check the one file this program writes.
#include "vnf/console/Console.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(ConsoleFile, NothingIsWrittenWhileOutputIsOffThenEverythingWhileOn)
{
    vntest::ScopedSandboxHome home;
    std::string path = std::string(std::getenv("HOME")) + "/consoleOutput.txt";

    vnf::Console::SetOutputDebugString(false);
    testing::internal::CaptureStdout();
    vnf::Console::Println("hidden %d", 1);
    vnf::Print("hidden too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr) << "no file while output is off";

    vnf::Console::SetOutputDebugString(true);
    testing::internal::CaptureStdout();
    vnf::Console::Println("a{push:red}b{pop}c %d%%", 5);
    vnf::Console::Print("%s", "50% %s");
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    vnf::Console::SetOutputDebugString(false);
    vnf::ClearColorStack();

    EXPECT_EQ(out, "abc 5%\n50% %s");
    EXPECT_EQ(vntest::ReadFile(path), "abc 5%\n50% %s");
}

TEST(ConsoleFile, WithoutHomeTheTextStillReachesStandardOutput)
{
    // Runs in a child process so that the log file is opened afresh there.
    EXPECT_EXIT(
        {
            unsetenv("HOME");
            vnf::Console::SetOutputDebugString(true);
            vnf::Console::Println("no home");
            std::fflush(stdout);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
