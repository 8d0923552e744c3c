#include "Core/SystemTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

int32_t gNow = 0;

int32_t FakeClock()
{
    return gNow;
}

TEST(SystemTime, ReadsTheInstalledClockAndMeasuresIntervals)
{
    SystemTimeSource const old = SetSystemTimeSource(nullptr);
    EXPECT_EQ(GetSystemTime(), 0) << "no clock before there is a device";
    SetSystemTimeSource(&FakeClock);
    g_lastTimeMs = 0;
    gNow = 1500;
    EXPECT_EQ(GetSystemTime(), 1500);
    EXPECT_EQ(GetTimeInterval(), 1500) << "the first interval counts from 0";
    EXPECT_EQ(GetLastTime(), 1500);
    gNow = 1520;
    EXPECT_EQ(GetTimeInterval(), 20);
    EXPECT_EQ(GetTimeInterval(), 0);
    // The device timer wraps at 32 bits; so do the intervals.
    g_lastTimeMs = INT32_MAX;
    gNow = INT32_MIN + 9;
    EXPECT_EQ(GetTimeInterval(), 10);
    SetSystemTimeSource(old);
}

// Network time-outs run in a process without the device: the running time is the installed
// clock, else the monotonic clock, which moves on.
TEST(SystemTime, TheRunningTimeIsTheInstalledClockElseTheMonotonicOne)
{
    SystemTimeSource const old = SetSystemTimeSource(&FakeClock);
    gNow = 777;
    EXPECT_EQ(GetRunningTime(), 777u);
    SetSystemTimeSource(nullptr);
    uint32_t const first = GetRunningTime();
    EXPECT_NE(first, 0u);
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (GetRunningTime() == first && std::chrono::steady_clock::now() < until) {
    }
    EXPECT_NE(GetRunningTime(), first) << "the time moves on without a device";
    EXPECT_EQ(GetSystemTime(), 0) << "the game's own clock still waits for the device";
    SetSystemTimeSource(old);
}

} // namespace
