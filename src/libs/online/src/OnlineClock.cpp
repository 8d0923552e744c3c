/*
 * Gives the time in milliseconds from an installed source, or from the steady clock when none is
 * set.
 */
#include "online/OnlineClock.h"

#include <atomic>
#include <chrono>

namespace online {

namespace {

std::atomic<ClockSource> gSource{nullptr};

} // namespace

int32_t NowMs()
{
    if (ClockSource s = gSource.load())
        return s();
    auto const since = std::chrono::steady_clock::now().time_since_epoch();
    // Only 32 bits are kept, so the value wraps and is no absolute time.
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Returns the previous source so that a caller can put it back.
ClockSource SetClockSource(ClockSource source)
{
    return gSource.exchange(source);
}

} // namespace online
