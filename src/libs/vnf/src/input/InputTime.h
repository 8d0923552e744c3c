#pragma once
// The time stamp of input events, in milliseconds of the monotonic clock.
#include <cstdint>
#include <ctime>

namespace vnf {

inline uint64_t InputEventTime()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

} // namespace vnf
