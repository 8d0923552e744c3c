#pragma once
// Tells whether two C strings differ. It answers "not equal", so it is no ordering: never use it
// as the comparator of a sorted container.
#include <cstring>

struct lstr {
    // A null pointer reads as the empty string.
    bool operator()(char const* a, char const* b) const;
};

// A null text starts with nothing.
inline bool StartsWith(char const* text, char const* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
