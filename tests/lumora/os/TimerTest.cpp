/*
 * Tests the process-wide timer by replacing its microsecond clock with a variable that the tests
 * move by hand. Real time follows that clock directly, while virtual time advances at tick() by
 * the elapsed time multiplied by the speed, and stands still while stopped. Timer state is static
 * and outlives a test, so the fixture sets it anew each time. The last tests use the real clock
 * and the random number sequence.
 */
#include "lumora/core/CTimer.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using lumora::os::Timer;

std::uint64_t gNow = 0;
std::uint64_t fakeClock()
{
    return gNow;
}

// Drives time by hand: the clock starts at 5 s, virtual time at 0, speed 1, running.
class TimerWithClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake clock goes in before initTimer so that the timer starts from 5 s of fake time.
        // Speed and time are then set because an earlier test may have changed them.
        gNow = 5'000'000;
        Timer::setMicroSecondClock(&fakeClock);
        Timer::initTimer();
        Timer::setSpeed(1.0f);
        Timer::setTime(0);
        ASSERT_FALSE(Timer::isStopped());
    }
    void TearDown() override
    {
        // Stops are counted, so one left over would freeze virtual time in the tests that follow.
        EXPECT_FALSE(Timer::isStopped()) << "test left the timer stopped";
        Timer::setMicroSecondClock(nullptr);
    }
    static void advanceMs(std::uint64_t ms) { gNow += ms * 1000; }
};

TEST_F(TimerWithClock, real_time_is_milliseconds_of_the_clock)
{
    // 1234.999 ms reads as 1234: the fraction is dropped, not rounded.
    gNow = 1'234'999;
    EXPECT_EQ(Timer::getMicroSeconds(), 1'234'999u);
    EXPECT_EQ(Timer::getRealTime(), 1234u);
}

TEST_F(TimerWithClock, virtual_time_moves_only_at_ticks)
{
    advanceMs(50);
    EXPECT_EQ(Timer::getTime(), 0u);
    EXPECT_EQ(Timer::getTime(), 0u);
    std::uint32_t const ticks = Timer::getTickCount();
    Timer::tick();
    EXPECT_EQ(Timer::getTickCount(), ticks + 1);
    EXPECT_EQ(Timer::getTime(), 50u);
    advanceMs(30);
    EXPECT_EQ(Timer::getTime(), 50u);
}

TEST_F(TimerWithClock, speed_scales_progress_and_is_continuous_across_changes)
{
    advanceMs(40);
    Timer::tick();
    Timer::setSpeed(2.0f); // re-anchors at 40
    EXPECT_EQ(Timer::getTime(), 40u);
    // 40 ms already shown plus 100 ms at double speed gives 240; the new speed does not touch the
    // first 40.
    advanceMs(100);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 240u);
    EXPECT_EQ(Timer::getSpeed(), 2.0f);
}

TEST_F(TimerWithClock, negative_speed_is_stored_as_zero_and_freezes_progress)
{
    advanceMs(10);
    Timer::tick();
    Timer::setSpeed(-1.0f);
    EXPECT_EQ(Timer::getSpeed(), 0.0f);
    advanceMs(500);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 10u);
    Timer::setSpeed(1.0f);
}

TEST_F(TimerWithClock, stops_nest_and_no_stopped_time_is_counted)
{
    advanceMs(100);
    Timer::tick();
    Timer::stopTimer();
    Timer::stopTimer();
    advanceMs(200);
    Timer::tick();
    EXPECT_TRUE(Timer::isStopped());
    EXPECT_EQ(Timer::getTime(), 100u);
    // Two stops need two starts, so this first one leaves the timer stopped. The 200 + 300 ms
    // spent stopped are lost, and the last 25 ms lead from 100 to 125.
    Timer::startTimer();
    EXPECT_TRUE(Timer::isStopped());
    advanceMs(300);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 100u);
    Timer::startTimer();
    EXPECT_FALSE(Timer::isStopped());
    EXPECT_EQ(Timer::getTime(), 100u); // resumes from the frozen value
    advanceMs(25);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 125u);
}

TEST_F(TimerWithClock, set_time_re_anchors_virtual_time)
{
    advanceMs(70);
    Timer::tick();
    Timer::setTime(1000);
    EXPECT_EQ(Timer::getTime(), 1000u);
    advanceMs(5);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 1005u);
}

TEST_F(TimerWithClock, huge_speed_saturates_instead_of_overflowing)
{
    Timer::setSpeed(3.0e9f);
    // 10 ms at this speed is 3e10 virtual ms, more than 32 bits hold, so the time stays at the
    // largest value.
    advanceMs(10);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 0xFFFFFFFFu);
    Timer::setSpeed(1.0f);
}

TEST_F(TimerWithClock, every_CTimer_shows_the_process_time)
{
    lumora::CTimer a;
    lumora::CTimer b;
    a.setTime(500);
    advanceMs(20);
    b.tick();
    EXPECT_EQ(a.getTime(), 520u);
    EXPECT_EQ(b.getRealTime(), Timer::getRealTime());
    // Stopping through a and starting through b works on one shared stop count.
    a.stop();
    EXPECT_TRUE(b.isStopped());
    b.start();
    EXPECT_FALSE(a.isStopped());
    a.setSpeed(0.5f);
    EXPECT_EQ(b.getSpeed(), 0.5f);
    a.setSpeed(1.0f);
}

TEST(Timer, real_clock_is_monotonic_and_starts_near_zero)
{
    std::uint64_t const a = Timer::getMicroSeconds();
    std::uint64_t const b = Timer::getMicroSeconds();
    EXPECT_LE(a, b);
    // The limit is one hour in microseconds.
    EXPECT_LT(a, 3'600'000'000u); // since process start, not since 1970
}

TEST(Randomizer, reset_then_rand_gives_the_first_value_of_the_sequence)
{
    lumora::os::Randomizer::reset();
    EXPECT_EQ(lumora::os::Randomizer::Seed, 252645135);
    // The seed is 4787 * 52774 + 15997, and 2147483399 is 40692 * 52774 + 3791, so this equals
    // seed * 40692 % 2147483399 without leaving 32 bits.
    EXPECT_EQ(lumora::os::Randomizer::rand(), 40692 * 15997 - 3791 * 4787);
    // Stays in (0, 2147483399) and follows the recurrence.
    std::int64_t seed = lumora::os::Randomizer::Seed;
    for (int i = 0; i < 1000; ++i) {
        std::int32_t const next = lumora::os::Randomizer::rand();
        // seed is 64 bits wide because the product can reach about 8.7e13.
        EXPECT_EQ(next, static_cast<std::int32_t>(seed * 40692 % 2147483399));
        EXPECT_GT(next, 0);
        seed = next;
    }
    lumora::os::Randomizer::reset();
}

} // namespace
