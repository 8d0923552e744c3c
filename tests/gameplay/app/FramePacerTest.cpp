// The frame loop's pacing: frames start a frame's share of a second apart, a late frame is not
// made up for by hurrying the next ones, and a setting that is not a rate changes nothing.
#include "App/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, FramesStartAFramesShareOfASecondApartAndALateFrameIsNotMadeUpFor)
{
    FramePacer pacer;
    pacer.SetRate(50);  // 20 ms a frame
    Clock::time_point t{};
    struct Step {
        Clock::duration work;  // the frame's own time
        Clock::duration wait;  // expected wait after it
    };
    Step const steps[] = {
        {0ms, 20ms},  // the first frame counts as starting as it ends
        {2ms, 18ms},
        {19ms, 1ms},
        {20ms, 0ms},  // exactly a frame's share
        {35ms, 0ms},  // late: no wait...
        {2ms, 18ms},  // ...and the next frame still gets its whole share, not less
        {0ms, 20ms},
    };
    for (Step const& s : steps) {
        t += s.work;
        Clock::duration const wait = pacer.WaitAfterFrame(t);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(wait),
                  std::chrono::duration_cast<std::chrono::microseconds>(s.wait))
            << "after a frame of " << std::chrono::duration_cast<std::chrono::milliseconds>(s.work).count() << " ms";
        t += wait;
    }
}

TEST(FramePacer, WithoutARateNothingWaits)
{
    FramePacer pacer;
    EXPECT_EQ(pacer.WaitAfterFrame(Clock::time_point{}), Clock::duration::zero());
    EXPECT_EQ(pacer.WaitAfterFrame(Clock::time_point{} + 1ms), Clock::duration::zero());
    pacer.SetRate(30);
    pacer.SetRate(0);
    EXPECT_EQ(pacer.WaitAfterFrame(Clock::time_point{} + 2ms), Clock::duration::zero());
    pacer.SetRate(-5);
    EXPECT_EQ(pacer.Rate(), 0);
}

TEST(FramePacer, ASettingIsAWholeNumberOfFramesASecondFromOneToAThousand)
{
    struct Case {
        char const* setting;
        int rate;  // 0: refused, the rate stays 25
    };
    Case const cases[] = {
        {"1", 1},     {"30", 30}, {"1000", 1000}, {nullptr, 0}, {"", 0},   {"0", 0},
        {"1001", 0},  {"-30", 0}, {"+30", 0},     {" 30", 0},   {"30 ", 0}, {"30fps", 0},
        {"3.5", 0},   {"ten", 0}, {"99999999999999999999", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        FramePacer pacer;
        pacer.SetRate(25);
        EXPECT_EQ(pacer.SetRate(c.setting), c.rate != 0);
        EXPECT_EQ(pacer.Rate(), c.rate ? c.rate : 25);
    }
}

} // namespace
