#pragma once
// Bounded string copies and case-insensitive comparisons on 8-bit (and 32-bit wide) text.
//
// The bounded forms never write outside `size` bytes and always leave the buffer terminated when
// size is at least 1; text that does not fit is cut, and the result says so (non-zero).
// Case folding maps only 'a'..'z'; the 8-bit comparisons order characters as signed 8-bit
// values, so bytes from 0x80 up sort before all ASCII characters.
#include <cstddef>

namespace vnf {

std::size_t Strlen(char const* s);
char* Strcpy(char* dst, char const* src);
int Strcmp(char const* a, char const* b);
int Strncmp(char const* a, char const* b, std::size_t n);
char* Strstr(char* haystack, char const* needle);
char const* Strstr(char const* haystack, char const* needle);
char* Strchr(char* s, int c);
char const* Strchr(char const* s, int c);
char* Strrchr(char* s, int c);
char const* Strrchr(char const* s, int c);

// Copies src into a buffer of size bytes. 0 when it fit; 1 when it was cut (or there was no
// room at all).
int Strcpy_s(char* dst, std::size_t size, char const* src);

// Copies at most count characters of src, then terminates. 0 when those characters fit, 1 when
// they were cut to the buffer.
int Strncpy_s(char* dst, std::size_t size, char const* src, std::size_t count);

// Appends src to the text in the buffer. 0 when it fit, 1 when it was cut.
int Strcat_s(char* dst, std::size_t size, char const* src);

// 0 when max is 0; otherwise the length plus its terminator, but at most max. Reads no more than
// max bytes.
std::size_t Strnlen_s(char const* s, std::size_t max);

template <std::size_t N>
int Strcpy_s(char (&dst)[N], char const* src)
{
    return Strcpy_s(dst, N, src);
}

// 'a'..'z' to 'A'..'Z'; every other value unchanged (no locale).
int toupper(int c);

// -1, 0 or 1. A null text compares as the empty text.
int Stricmp(char const* a, char const* b);
int Strnicmp(char const* a, char const* b, std::size_t n);
int Wcsicmp(wchar_t const* a, wchar_t const* b);

} // namespace vnf
