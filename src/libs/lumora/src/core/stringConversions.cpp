/*
 * Converts between byte strings and wide strings one element at a time, without decoding UTF-8 or
 * consulting the locale. Lengths therefore stay equal, and a null pointer gives an empty string.
 * Bytes survive a trip to wide and back.
 */
#include "lumora/core/stringConversions.h"

#include <cstring>
#include <cwchar>

static_assert(sizeof(wchar_t) == 4, "wide engine strings are 32 bits");

namespace lumora::core {

namespace {

// Plain char is signed here and unsigned on the original target: the sign is made explicit.
inline wchar_t widen(char c)
{
    // Sign extension turns byte 0xE9 into 0xFFFFFFE9, not 0xE9.
    return static_cast<wchar_t>(static_cast<signed char>(c));
}

inline char narrow(wchar_t c)
{
    // Keeps the low eight bits only: 0x20AC becomes 0xAC.
    return static_cast<char>(static_cast<unsigned char>(static_cast<unsigned int>(c) & 0xFFu));
}

std::wstring widenBytes(const char* text, std::size_t length)
{
    std::wstring out;
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = widen(text[i]);
    return out;
}

} // namespace

std::string stringw2stringc(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    const std::size_t length = std::wcslen(text);
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = narrow(text[i]);
    return out;
}

std::string string2stringc(const wchar_t* text)
{
    return stringw2stringc(text);
}

std::wstring stringc2stringw(const char* text)
{
    if (!text)
        return std::wstring();
    return widenBytes(text, std::strlen(text));
}

// Uses the stored size, so embedded zero characters are kept, unlike in the pointer overload.
std::wstring stringc2stringw(const std::string& text)
{
    return widenBytes(text.data(), text.size());
}

} // namespace lumora::core
