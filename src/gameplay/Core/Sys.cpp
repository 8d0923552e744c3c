/*
 * Formats text and sends it to the framework console. print and println only open and close their
 * argument list around Write, which formats and appends the newline when asked; a null format
 * gives empty text.
 */
#include "Core/Sys.h"

#include "vnf/console/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kTextSize = 8192;

void Write(char const* format, va_list args, bool newline)
{
    // One byte beyond the formatted text keeps room for the appended "\n".
    char text[kTextSize + 1];
    text[0] = '\0';
    if (format)
        std::vsnprintf(text, kTextSize, format, args);
    if (newline) {
        // n is at most 8191, so newline and terminator land at 8191 and 8192, the last two bytes.
        std::size_t n = std::strlen(text);
        text[n] = '\n';
        text[n + 1] = '\0';
    }
    vnf::Console::Println("%s", text);
}

} // namespace

namespace sys {

void print(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(format, args, false);
    va_end(args);
}

void println(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(format, args, true);
    va_end(args);
}

} // namespace sys
