#include "vnf/base/Time.h"

#include <chrono>

namespace vnf {

std::uint64_t GetTicksPerSecond()
{
    return 1000000;
}

// Monotonic rather than the time of day: frame steps and wait deadlines are differences of two
// readings, and a step of the system clock must not make them negative or huge.
std::uint64_t GetTicks()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// Exact integer scaling of the microsecond ticks.
std::uint64_t GetMilliseconds() { return GetTicks() / 1000; }
std::uint64_t GetMicroseconds() { return GetTicks(); }
std::uint64_t GetNanoseconds() { return GetTicks() * 1000; }

} // namespace vnf
