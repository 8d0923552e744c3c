#pragma once
// A pointer position in screen pixels and whether it is inside, now and when the frame began.
#include <cstdint>

namespace vnf {

struct Cursor {
    static constexpr uint8_t kInside = 1;
    static constexpr uint8_t kWasInside = 2;

    bool IsInside() const { return (flags & kInside) != 0; }
    bool WasInside() const { return (flags & kWasInside) != 0; }

    uint8_t flags = 0;
    int16_t prevX = 0;
    int16_t prevY = 0;
    int16_t x = 0;
    int16_t y = 0;
};

} // namespace vnf
