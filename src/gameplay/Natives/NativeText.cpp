/*
 * Fills values into table texts, fetches those texts by id and shortens long ones; a null text is
 * treated as empty.
 */
#include "Natives/NativeText.h"

#include <cstring>

#include "Natives/NativeServices.h"

std::string FormatTableText(char const* format, std::initializer_list<std::string> values)
{
    std::string out;
    auto next = values.begin();
    for (char const* p = format ? format : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Flags, width and precision, then the conversion letter.
        char const* q = p + 1;
        // The test of *q must come first: strchr also finds the closing zero of its list, so
        // without it the scan would run past the end of the format.
        while (*q && std::strchr("-+ #0123456789.lh", *q))
            ++q;
        if (!*q)
            break;
        if (next != values.end())
            out += *next++;
        p = q;
    }
    return out;
}

std::string TableText(int id)
{
    char const* text = GetNativeServices().GetText(id);
    return text ? text : "";
}

std::string ShortText(std::string const& text, int limit)
{
    if (limit < 1 || static_cast<int>(text.size()) <= limit)
        return text;
    return text.substr(0, static_cast<std::size_t>(limit - 1)) + "...";
}
