#pragma once
// Bit helpers of the image loaders' masks and sizes.
#include <cstdint>

namespace lumora::video {

// Index of the highest set bit; -1 for 0.
inline int highestBit(std::uint32_t v)
{
    int bit = -1;
    while (v != 0) {
        v >>= 1;
        ++bit;
    }
    return bit;
}

} // namespace lumora::video
