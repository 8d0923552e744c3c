#pragma once
// A loopback UDP port that nothing holds at the time of asking, for a test that starts a program
// or a link on a port of its own choosing. Another process may take it before it is used: tests
// take one per run and fail plainly if the bind then fails.
#include <cstdint>

namespace vntest {

// The port, or 0 when the system gives no socket or port.
std::uint16_t FreeLoopbackUdpPort();

} // namespace vntest
