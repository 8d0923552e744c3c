/*
 * Reads the time from a replaceable source function and measures intervals between readings.
 * g_lastTimeMs is shared by all callers of GetTimeInterval, so two of them split the elapsed time
 * between them.
 */
#include "Core/SystemTime.h"

int32_t g_lastTimeMs = 0;

namespace {

SystemTimeSource gSource = nullptr;

} // namespace

SystemTimeSource SetSystemTimeSource(SystemTimeSource source)
{
    SystemTimeSource const old = gSource;
    // g_lastTimeMs keeps the old clock's reading, so the next interval spans both clocks.
    gSource = source;
    return old;
}

bool HasSystemTimeSource()
{
    return gSource != nullptr;
}

int32_t GetSystemTime()
{
    return gSource ? gSource() : 0;
}

int32_t GetTimeInterval()
{
    int32_t const now = GetSystemTime();
    // Differences wrap like the device's 32-bit timer.
    int32_t const interval = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(g_lastTimeMs));
    g_lastTimeMs = now;
    return interval;
}

int32_t GetLastTime()
{
    return g_lastTimeMs;
}
