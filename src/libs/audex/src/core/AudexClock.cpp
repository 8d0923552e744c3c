/*
 * Gives the time in seconds from an installed clock function or, while none is set, from the
 * system's monotonic clock.
 */
#include "audex/core/AudexClock.h"

#include <atomic>
#include <ctime>

namespace audex {
namespace {
std::atomic<ClockFunc> gClock{nullptr};
}

double GetTime()
{
    if (ClockFunc c = gClock.load(std::memory_order_acquire))
        return c();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SetClock(ClockFunc clock) { gClock.store(clock, std::memory_order_release); }

} // namespace audex
