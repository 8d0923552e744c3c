/*
 * Runs six threads that print lines and change the shared colour stack at the same time, then
 * checks the captured output. The order of lines is left open; what counts is that they arrive
 * whole, once each, and that the stack level stays within its limit.
 */
#include "vnf/console/Console.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ConsoleThreads, LinesFromManyThreadsArriveWholeAndTheStackStaysBounded)
{
    vntest::ScopedSandboxHome home;
    bool old = vnf::Console::SetOutputDebugString(true);
    testing::internal::CaptureStdout();

    constexpr int kThreads = 6;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                vnf::Console::Println("{push:green}{pop}thread %d line %d", t, i);  // one piece per line
                // Threads interleave here, so a pop may remove another thread's colour; the test
                // therefore checks no particular colour.
                vnf::Console::PushColor(vnf::Console::Red);
                vnf::Console::SetColor(vnf::Console::Blue);
                vnf::Console::PopColor();
            }
        });
    }
    for (auto& th : threads)
        th.join();

    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    vnf::Console::SetOutputDebugString(old);
    vnf::ClearColorStack();

    std::map<std::string, int> seen;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        ++seen[line];
    // Two lines mixed together would form an unexpected key. The count is taken first because
    // seen[...] below inserts missing keys.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            EXPECT_EQ(seen["thread " + std::to_string(t) + " line " + std::to_string(i)], 1);
    EXPECT_LE(vnf::Console::sStackLevel, vnf::Console::kStackSize);
}

} // namespace
