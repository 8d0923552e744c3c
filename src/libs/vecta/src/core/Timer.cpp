/*
 * Supplies tick counts, sleeping and calendar fields. Ticks are milliseconds from a clock that can
 * be replaced, while the calendar getters take seconds since the epoch and split them in the local
 * time zone, anew on each call.
 */
#include "vecta/core/Timer.h"

#include <ctime>

#include "vnf/base/Time.h"
#include "vnf/thread/Thread.h"

namespace vecta::timer {
namespace {

Clock s_clock = nullptr;

std::tm localFields(std::uint64_t t)
{
    // The full 64-bit time: no wrap in 2038.
    std::time_t seconds = static_cast<std::time_t>(t);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

} // namespace

void setClock(Clock clock)
{
    s_clock = clock;
}

std::uint64_t getMilliseconds()
{
    // Setting a null clock brings back the default source.
    return s_clock ? s_clock() : vnf::GetMilliseconds();
}

std::uint64_t getTicks()
{
    return getMilliseconds();
}

std::uint64_t getProfileTicks()
{
    return getMilliseconds();
}

double ticksToSeconds(std::uint64_t ticks)
{
    // The tick count goes through a 32-bit float and the product is rounded to one.
    float f = static_cast<float>(ticks);
    // A float holds 24 significant bits, so above 16777216 ticks, about 4.7 hours, single
    // milliseconds are lost.
    return static_cast<double>(static_cast<float>(static_cast<double>(f) * 0.001));
}

double profileTicksToSeconds(std::uint64_t ticks)
{
    return ticksToSeconds(ticks);
}

double ticksToSeconds()
{
    return ticksToSeconds(getTicks());
}

void sleep(int ms)
{
    // A negative delay would turn into a huge unsigned one, so it becomes 0.
    vnf::Thread::Sleep(ms < 0 ? 0u : static_cast<unsigned>(ms));
}

std::uint64_t getSysTime()
{
    return static_cast<std::uint64_t>(std::time(nullptr));
}

std::uint64_t getTime(std::uint64_t t)
{
    // Seconds become milliseconds.
    return t * 1000;
}

int getYear(std::uint64_t t)
{
    // Counted from 1900, so 2024 gives 124.
    return localFields(t).tm_year;
}

int getFullYear(std::uint64_t t)
{
    return localFields(t).tm_year + 1900;
}

int getMonth(std::uint64_t t)
{
    // January is 0.
    return localFields(t).tm_mon;
}

int getDate(std::uint64_t t)
{
    return localFields(t).tm_mday;
}

int getDay(std::uint64_t t)
{
    // Sunday is 0.
    return localFields(t).tm_wday;
}

int getHours(std::uint64_t t)
{
    return localFields(t).tm_hour;
}

int getMinutes(std::uint64_t t)
{
    return localFields(t).tm_min;
}

int getSeconds(std::uint64_t t)
{
    return localFields(t).tm_sec;
}

int getMilli(std::uint64_t)
{
    // The time passed in has whole seconds only.
    return 0;
}

} // namespace vecta::timer
