/*
 * Splits separated reply text into fields, limits their width, and offers small helpers for
 * building request text and erasing secrets. A missing field reads as an empty string, so callers
 * cannot tell it from an empty one.
 */
#include "online/service/ReplyFields.h"

#include <cstring>

namespace online {

std::string ReplySubField(std::string const& text, int n, char separator)
{
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = text.find(separator, start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    std::size_t const end = text.find(separator, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A negative width means no limit.
std::string ReplyCut(std::string text, int width)
{
    if (width >= 0 && static_cast<int>(text.size()) > width)
        text.resize(static_cast<std::size_t>(width));
    return text;
}

std::string ReplyField(char const* payload, int n, int width)
{
    return ReplyCut(ReplySubField(payload ? std::string(payload) : std::string(), n, '|'), width);
}

int ReplyCount(char const* text, char separator)
{
    int count = 0;
    for (char const* p = text; p && *p; ++p)
        count += *p == separator;
    return count;
}

void WipeSecret(std::string& secret)
{
    // The volatile writes keep the compiler from dropping the zeroing as dead stores ahead of
    // clear().
    for (char& c : secret)
        *static_cast<char volatile*>(&c) = 0;
    secret.clear();
}

int ReplyFieldCount(char const* payload)
{
    if (!payload || !*payload)
        return 0;
    std::size_t const length = std::strlen(payload);
    // A closing bar ends the last field rather than opening another: "a|b|" and "a|b" both count
    // 2.
    return ReplyCount(payload, '|') + (payload[length - 1] == '|' ? 0 : 1);
}

// The width limits the piece, not the whole text; a piece that is too long leaves text unchanged.
bool AppendPiece(std::string& text, std::string const& piece, std::size_t width)
{
    if (piece.size() > width)
        return false;
    text += piece;
    return true;
}

} // namespace online
