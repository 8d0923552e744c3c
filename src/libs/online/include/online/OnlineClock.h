#pragma once
// The millisecond clock of the online client; tests install their own.
#include <cstdint>

namespace online {

using ClockSource = int32_t (*)();
int32_t NowMs();
// Returns the previous source; null restores the steady clock.
ClockSource SetClockSource(ClockSource source);

} // namespace online
