#pragma once
// Millisecond time readings of the game. The clock is the engine device's timer, which the
// application hands in once it has a device; without one the time is 0.
#include <cstdint>

using SystemTimeSource = int32_t (*)();

// Returns the source it replaces.
SystemTimeSource SetSystemTimeSource(SystemTimeSource source);
// Whether a source is installed (the engine device runs, or a test set a clock).
bool HasSystemTimeSource();
int32_t GetSystemTime();
// The game's clock while a source is installed, otherwise the monotonic clock's milliseconds:
// timeouts of the network services must run in a process without the device as well.
uint32_t GetRunningTime();
// Milliseconds since the previous call (the first measures from 0).
int32_t GetTimeInterval();
// The reading GetTimeInterval stored last.
int32_t GetLastTime();

extern int32_t g_lastTimeMs;
