#include "Core/SystemTime.h"

#include <gtest/gtest.h>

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

} // namespace
