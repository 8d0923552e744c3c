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
// Milliseconds since the previous call (the first measures from 0).
int32_t GetTimeInterval();
// The reading GetTimeInterval stored last.
int32_t GetLastTime();

extern int32_t g_lastTimeMs;
