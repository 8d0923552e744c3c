/*
 * Sends printf-style log messages to an installed implementation, or else to standard output. The
 * level threshold is applied here only on the second path; an installed implementation gets
 * messages of every level.
 */
#include "vnwebtools/Console.h"

#include <cstdio>

namespace vnwt {

unsigned ConsoleImplInterface::s_logLevel = 0;
ConsoleImplInterface* Console::s_impl = nullptr;

namespace {
char const* const LEVEL_STR[] = {"", "FATAL", "MAJOR", "MINOR", "INFO", "VERBOSE"};
}

char const* Console::LevelName(unsigned level)
{
    return level > LEVEL_VERBOSE ? LEVEL_STR[LEVEL_VERBOSE] : LEVEL_STR[level];
}

void Console::Print(unsigned level, char const* format, ...)
{
    va_list args;
    va_start(args, format);
    if (s_impl)
        s_impl->Print(level, format, args);
    else
        _Print(level, format, args);
    va_end(args);
}

void Console::_Print(unsigned level, char const* format, va_list args)
{
    // Lower numbers are more severe; the initial threshold of 0 drops FATAL messages too.
    if (level > ConsoleImplInterface::s_logLevel)
        return;
    std::printf("[VNWT_%s] ", LevelName(level));
    std::vprintf(format, args);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace vnwt
