#pragma once
// Hands out the input one byte at a time, for targets that draw their choices from it; past
// the end every byte reads 0.
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

struct ByteCursor {
    uint8_t const* p;
    size_t n;
    size_t i = 0;
    bool more() const { return i < n; }
    uint8_t next() { return i < n ? p[i++] : 0; }
};

} // namespace fuzzsupport
