#pragma once
// Whitespace-separated tokens of the map and list files.
#include <string_view>

namespace vnf {

inline bool IsTokenSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next token of `text` (empty at the end); `text` moves past it.
inline std::string_view NextToken(std::string_view& text)
{
    size_t start = 0;
    while (start < text.size() && IsTokenSpace(text[start]))
        ++start;
    size_t end = start;
    while (end < text.size() && !IsTokenSpace(text[end]))
        ++end;
    std::string_view token = text.substr(start, end - start);
    text.remove_prefix(end);
    return token;
}

} // namespace vnf
