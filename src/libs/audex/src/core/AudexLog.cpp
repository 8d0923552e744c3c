/*
 * Formats log messages into a fixed stack buffer, then writes them to stdout and to an optional
 * hook. Log, LogAssert and LogPlain all end in Format and Emit, on the calling thread.
 */
#include "audex/core/AudexLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace audex {
namespace {
std::atomic<LogHook> gHook{nullptr};
std::atomic<void*> gHookUser{nullptr};

void Emit(int level, char const* line)
{
    std::fputs(line, stdout);
    if (LogHook hook = gHook.load(std::memory_order_acquire))
        hook(level, line, gHookUser.load(std::memory_order_acquire));
}

void Format(int level, bool prefix, char const* fmt, va_list args)
{
    char line[1024];
    int n = 0;
    if (prefix)
        n = std::snprintf(line, sizeof line, "[AUDEX W%d] ", level);
    // Text beyond the buffer is cut off but stays terminated. The prefix "[AUDEX W2] " takes 11
    // bytes, leaving 1013 for message and terminator.
    std::vsnprintf(line + n, sizeof line - n, fmt, args);
    Emit(level, line);
}
} // namespace

void Log(int level, char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Format(level, true, fmt, args);
    va_end(args);
}

void LogAssert(char const* function, int line, char const* message)
{
    Log(1, "Assertion failed (%s:%d): %s", function, line, message);
}

void LogPlain(char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Format(0, false, fmt, args);
    va_end(args);
}

void SetLogHook(LogHook hook, void* user)
{
    // The user pointer goes first, so a thread that sees the new hook also sees the pointer stored
    // for it.
    gHookUser.store(user, std::memory_order_release);
    gHook.store(hook, std::memory_order_release);
}

} // namespace audex
