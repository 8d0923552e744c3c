#pragma once
// Process-wide time. Real time runs from process start on the monotonic clock. Virtual time is
// what the game sees: it moves only at tick() (once a frame) or when set, can be scaled, and
// stops nest (each stopTimer needs one startTimer). Changing the speed or restarting re-anchors
// at the current virtual time, so virtual time never jumps.
#include <cstdint>

namespace lumora::os {

class Timer {
public:
    // Microseconds since process start.
    static std::uint64_t getMicroSeconds();
    // Milliseconds since process start (wraps after 49 days).
    static std::uint32_t getRealTime();

    static void initTimer();
    static void initVirtualTimer();
    static void tick();
    static std::uint32_t getTickCount();

    static std::uint32_t getTime();
    static void setTime(std::uint32_t time);
    static void setSpeed(float speed);
    static float getSpeed();
    static void stopTimer();
    static void startTimer();
    static bool isStopped();

    // Replaces the clock behind getMicroSeconds (microseconds since start); null restores the
    // monotonic clock. Lets tests drive time by hand.
    using MicroSecondClock = std::uint64_t (*)();
    static void setMicroSecondClock(MicroSecondClock clock);
};

// The engine's small pseudo-random generator: multiplicative congruential, modulus
// 2147483399, multiplier 40692 (Schrage's method keeps it in 32 bits).
class Randomizer {
public:
    static std::int32_t rand();
    static void reset();

    static std::int32_t Seed;
};

} // namespace lumora::os
