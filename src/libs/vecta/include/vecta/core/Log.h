#pragma once
// The player's two log calls: printf-style texts ending in a newline, cut to 499 bytes and
// handed to the host's logMessage; dropped when no host is recorded.
namespace vecta {

void logError(char const* format, ...) __attribute__((format(printf, 1, 2)));
void logMsg(char const* format, ...) __attribute__((format(printf, 1, 2)));

constexpr int kLogBufferSize = 500;

} // namespace vecta
