#pragma once
// The framework's printf-style formatter: all console output and event-type names go through it.
//
// Conventions (they differ from the C library on purpose):
//   - 'e', 'E', 'f', 'g', 'G' always print fixed-point, precision 6 by default and at most 9,
//     rounded half up;
//   - 'p' prints the pointer as lower-case hexadecimal without a prefix;
//   - 's' of a null pointer prints "<NULL>";
//   - 'w' swallows the next format character; unknown conversions print nothing and take no
//     argument;
//   - 'n' takes its pointer argument but stores nothing: a format that is not a literal must
//     never be able to write memory.
// Length modifiers follow this platform's widths: 'l', 'll', 'j', 'z', 't' read 64-bit integers,
// 'h' 16-bit, 'hh' 8-bit, and 'L' reads a long double for the floating conversions.
//
// Every function places at most size - 1 characters and terminates the buffer (nothing is
// written when the buffer is null or size is 0).
#include <cstdarg>
#include <cstddef>

namespace vnf {

// Returns the length of the complete output, also when the buffer was too small.
int Vsnprintf(char* buffer, std::size_t size, char const* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int Snprintf(char* buffer, std::size_t size, char const* format, ...)
    __attribute__((format(printf, 3, 4)));
int Vsprintf_s(char* buffer, std::size_t size, char const* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Formats, then cuts the output at count characters (and within the buffer); returns the length
// kept.
int Vsnprintf_s(char* buffer, std::size_t size, std::size_t count, char const* format, va_list args)
    __attribute__((format(printf, 4, 0)));

// The formatter on a character array of its own size.
template <std::size_t N>
__attribute__((format(printf, 2, 3))) int Sprintf_s(char (&buffer)[N], char const* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = Vsnprintf(buffer, N, format, args);
    va_end(args);
    return n;
}

} // namespace vnf
