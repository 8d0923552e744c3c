#pragma once
// The player's clock (milliseconds from the framework's monotonic counter) and calendar fields
// of times in whole seconds since 1970, in the local time zone.
#include <cstdint>

namespace vecta::timer {

using Clock = std::uint64_t (*)();
// Replaces the millisecond source (tests); null restores the framework's counter.
void setClock(Clock clock);

std::uint64_t getMilliseconds();
std::uint64_t getTicks();
std::uint64_t getProfileTicks();
// Through a 32-bit float, in single precision.
double ticksToSeconds(std::uint64_t ticks);
double profileTicksToSeconds(std::uint64_t ticks);
double ticksToSeconds();
void sleep(int ms);

std::uint64_t getSysTime();
std::uint64_t getTime(std::uint64_t t);
int getYear(std::uint64_t t);
int getFullYear(std::uint64_t t);
int getMonth(std::uint64_t t);
int getDate(std::uint64_t t);
int getDay(std::uint64_t t);
int getHours(std::uint64_t t);
int getMinutes(std::uint64_t t);
int getSeconds(std::uint64_t t);
int getMilli(std::uint64_t t);

} // namespace vecta::timer
