/*
 * Formats printf-style messages into one shared static buffer and passes them to the host
 * interface, flagged as error or not. With no host, the message is dropped before any formatting.
 */
#include "vecta/core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "vecta/core/HostInterface.h"

namespace vecta {
namespace {

char s_buffer[kLogBufferSize];

void send(bool isError, char const* format, va_list args)
{
    HostInterface* host = getHostInterface();
    if (!host)
        return;
    // Longer text is cut to fit and still terminated.
    std::vsnprintf(s_buffer, sizeof s_buffer, format, args);
    host->logMessage(isError, s_buffer);
}

} // namespace

void logError(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    send(true, format, args);
    va_end(args);
}

void logMsg(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    send(false, format, args);
    va_end(args);
}

} // namespace vecta
