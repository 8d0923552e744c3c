#pragma once
// The engine clock in seconds. Monotonic, so a changed time of day never gives a negative or a
// huge time step; tests may put their own clock in its place.
namespace audex {

double GetTime();

using ClockFunc = double (*)();
// Null restores the monotonic clock.
void SetClock(ClockFunc clock);

} // namespace audex
