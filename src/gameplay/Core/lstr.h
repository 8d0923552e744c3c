#pragma once
// Tells whether two C strings differ. It answers "not equal", so it is no ordering: never use it
// as the comparator of a sorted container.

struct lstr {
    // A null pointer reads as the empty string.
    bool operator()(char const* a, char const* b) const;
};
