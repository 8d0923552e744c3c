#include "vnf/text/String.h"

#include <cstring>
#include <cwchar>

namespace vnf {

std::size_t Strlen(char const* s) { return std::strlen(s); }
char* Strcpy(char* dst, char const* src) { return std::strcpy(dst, src); }
int Strcmp(char const* a, char const* b) { return std::strcmp(a, b); }
int Strncmp(char const* a, char const* b, std::size_t n) { return std::strncmp(a, b, n); }
char* Strstr(char* haystack, char const* needle) { return std::strstr(haystack, needle); }
char const* Strstr(char const* haystack, char const* needle) { return std::strstr(haystack, needle); }
char* Strchr(char* s, int c) { return std::strchr(s, c); }
char const* Strchr(char const* s, int c) { return std::strchr(s, c); }
char* Strrchr(char* s, int c) { return std::strrchr(s, c); }
char const* Strrchr(char const* s, int c) { return std::strrchr(s, c); }

namespace {

// Copies at most limit characters of src to dst (room for size - 1) and terminates.
// 1 when the characters wanted did not all fit.
int boundedCopy(char* dst, std::size_t size, char const* src, std::size_t limit)
{
    if (!dst || size == 0)
        return 1;
    if (!src) {
        dst[0] = '\0';
        return 1;
    }
    // Reads no further than it may copy (plus one to learn whether the text goes on), so an
    // unterminated source is safe as long as it holds `limit` characters.
    std::size_t probe = limit < size ? limit : size;
    std::size_t n = strnlen(src, probe);
    bool cut = false;
    if (n >= size) {
        n = size - 1;
        cut = true;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return cut ? 1 : 0;
}

} // namespace

int Strcpy_s(char* dst, std::size_t size, char const* src)
{
    return boundedCopy(dst, size, src, static_cast<std::size_t>(-1));
}

int Strncpy_s(char* dst, std::size_t size, char const* src, std::size_t count)
{
    return boundedCopy(dst, size, src, count);
}

int Strcat_s(char* dst, std::size_t size, char const* src)
{
    if (!dst || size == 0)
        return 1;
    std::size_t len = strnlen(dst, size);
    if (len == size) {
        // The buffer held no terminator: keep what is there, but end it inside the buffer.
        dst[size - 1] = '\0';
        return 1;
    }
    return boundedCopy(dst + len, size - len, src, static_cast<std::size_t>(-1));
}

std::size_t Strnlen_s(char const* s, std::size_t max)
{
    if (!s || max == 0)
        return 0;
    void const* end = std::memchr(s, 0, max);
    if (!end)
        return max;
    return static_cast<std::size_t>(static_cast<char const*>(end) - s) + 1;
}

int toupper(int c)
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

namespace {

template <class T>
int compare(T x, T y)
{
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

int Strnicmp(char const* a, char const* b, std::size_t n)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (std::size_t i = 0; i < n; ++i) {
        // Characters compare as signed 8-bit values whatever the signedness of plain char.
        auto x = static_cast<signed char>(toupper(static_cast<signed char>(a[i])));
        auto y = static_cast<signed char>(toupper(static_cast<signed char>(b[i])));
        if (x != y)
            return compare(x, y);
        if (x == 0)
            return 0;
    }
    return 0;
}

int Stricmp(char const* a, char const* b)
{
    return Strnicmp(a, b, static_cast<std::size_t>(-1));
}

int Wcsicmp(wchar_t const* a, wchar_t const* b)
{
    if (!a)
        a = L"";
    if (!b)
        b = L"";
    for (std::size_t i = 0;; ++i) {
        wchar_t x = a[i] >= L'a' && a[i] <= L'z' ? a[i] - (L'a' - L'A') : a[i];
        wchar_t y = b[i] >= L'a' && b[i] <= L'z' ? b[i] - (L'a' - L'A') : b[i];
        if (x != y)
            return compare(x, y);
        if (x == 0)
            return 0;
    }
}

} // namespace vnf
