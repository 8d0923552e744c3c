/*
 * Keeps real time in microseconds and a virtual clock in milliseconds derived from it, plus a
 * small random generator. tick() samples real time into StaticTime, and getTime() works from that
 * sample, so virtual time stands still between ticks. LastVirtualTime and StartRealTime record the
 * last rebase; setTime(), setSpeed() and restarting the timer work by moving that pair.
 */
#include "lumora/os/Timer.h"

#include "vnf/base/Saturate.h"

#include <atomic>
#include <time.h>

namespace lumora::os {

namespace {

// The monotonic clock: a wall-clock step (NTP, the user setting the date) must not move frame
// time or deadlines.
std::uint64_t monotonicMicroSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint64_t startTime()
{
    static std::uint64_t const start = monotonicMicroSeconds();
    return start;
}

// Taken during static initialisation, before main.
[[maybe_unused]] std::uint64_t const StartTimeAtLoad = startTime();

std::atomic<Timer::MicroSecondClock> Clock{nullptr};

// The main thread writes these at ticks; other threads may read them, so they are atomic.
std::atomic<std::uint32_t> StaticTime{0};
std::atomic<std::uint32_t> StartRealTime{0};
std::atomic<std::uint32_t> LastVirtualTime{0};
std::atomic<float> VirtualTimerSpeed{1.0f};
std::atomic<std::int32_t> VirtualTimerStopCounter{0};
std::atomic<std::uint32_t> TickCount{0};

} // namespace

std::uint64_t Timer::getMicroSeconds()
{
    if (MicroSecondClock clock = Clock.load(std::memory_order_relaxed))
        return clock();
    return monotonicMicroSeconds() - startTime();
}

std::uint32_t Timer::getRealTime()
{
    return static_cast<std::uint32_t>(getMicroSeconds() / 1000u);
}

void Timer::initTimer()
{
    initVirtualTimer();
}

void Timer::initVirtualTimer()
{
    std::uint32_t now = getRealTime();
    StaticTime = now;
    StartRealTime = now;
}

void Timer::tick()
{
    StaticTime = getRealTime();
    ++TickCount;
}

std::uint32_t Timer::getTickCount()
{
    return TickCount;
}

std::uint32_t Timer::getTime()
{
    if (isStopped())
        return LastVirtualTime;
    // A base of 1000, 200 ms since the rebase and a speed of 0.5 give 1100. The unsigned
    // subtraction stays right when the millisecond count wraps.
    std::uint32_t elapsed = StaticTime.load() - StartRealTime.load();
    // A cast of an out-of-range float is undefined; saturate instead.
    return LastVirtualTime + vnf::SaturateCast<std::uint32_t>(static_cast<float>(elapsed) * VirtualTimerSpeed.load());
}

void Timer::setTime(std::uint32_t time)
{
    std::uint32_t now = getRealTime();
    StaticTime = now;
    StartRealTime = now;
    LastVirtualTime = time;
}

void Timer::setSpeed(float speed)
{
    // Rebases first, so the time already elapsed keeps the old speed and only later time gets the
    // new one.
    setTime(getTime());
    VirtualTimerSpeed = speed < 0.0f ? 0.0f : speed;
}

float Timer::getSpeed()
{
    return VirtualTimerSpeed;
}

void Timer::stopTimer()
{
    if (!isStopped())
        LastVirtualTime = getTime();
    --VirtualTimerStopCounter;
}

void Timer::startTimer()
{
    // Stops nest: two stops take the counter to -2, and only the second start brings it to 0. The
    // rebase then leaves out the time spent stopped.
    if (++VirtualTimerStopCounter == 0)
        setTime(LastVirtualTime);
}

bool Timer::isStopped()
{
    return VirtualTimerStopCounter != 0;
}

void Timer::setMicroSecondClock(MicroSecondClock clock)
{
    Clock = clock;
}

std::int32_t Randomizer::Seed = 0x0F0F0F0F;

std::int32_t Randomizer::rand()
{
    constexpr std::int32_t m = 2147483399; // a prime
    constexpr std::int32_t a = 40692;
    constexpr std::int32_t q = m / a; // 52774
    constexpr std::int32_t r = m % a; // 3791
    // Computes a * Seed mod m without leaving 32 bits, using m = a * q + r. From 0x0F0F0F0F
    // (252645135) the quotient is 4787 and the remainder 15997, so the result is 650949924 -
    // 18147517 = 632802407. A seed of 0 would stay 0.
    Seed = a * (Seed % q) - r * (Seed / q);
    if (Seed < 0)
        Seed += m;
    return Seed;
}

void Randomizer::reset()
{
    Seed = 0x0F0F0F0F;
}

} // namespace lumora::os
