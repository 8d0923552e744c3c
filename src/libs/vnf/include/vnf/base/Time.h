#pragma once
// The framework clock: event stamps, waits, frame and movie timers all take their time from it.
//
// It is monotonic (it does not follow changes of the system time), so differences between two
// readings are never negative. Its origin is arbitrary: it is not a date.
#include <cstdint>

namespace vnf {

// 1,000,000: ticks are microseconds.
std::uint64_t GetTicksPerSecond();
std::uint64_t GetTicks();
std::uint64_t GetMilliseconds();
std::uint64_t GetMicroseconds();
std::uint64_t GetNanoseconds();

} // namespace vnf
