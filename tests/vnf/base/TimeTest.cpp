#include "vnf/base/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Time, TicksAreMicrosecondsAndNeverGoBack)
{
    EXPECT_EQ(vnf::GetTicksPerSecond(), 1000000u);
    std::uint64_t last = vnf::GetTicks();
    for (int i = 0; i < 10000; ++i) {
        std::uint64_t now = vnf::GetTicks();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Time, UnitsAgreeAndFollowRealTime)
{
    std::uint64_t ms0 = vnf::GetMilliseconds();
    std::uint64_t us0 = vnf::GetMicroseconds();
    std::uint64_t ns0 = vnf::GetNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::uint64_t ms1 = vnf::GetMilliseconds();
    std::uint64_t us1 = vnf::GetMicroseconds();
    std::uint64_t ns1 = vnf::GetNanoseconds();
    EXPECT_GE(ms1 - ms0, 29u);
    EXPECT_LT(ms1 - ms0, 5000u);
    EXPECT_GE(us1 - us0, 29000u);
    EXPECT_GE(ns1 - ns0, 29000000u);
    // Readings taken together agree across units (with room for the thread being descheduled
    // between two readings on a busy machine).
    EXPECT_LE(us0 / 1000 - ms0, 50u);
    EXPECT_LE(ns0 / 1000 - us0, 50000u);
}

} // namespace
