/*
 * Keeps four 8-bit channels in one word; the constructor, getters and setters share the same
 * shifts, so a channel written through one reads back through another.
 */
#pragma once
// 32-bit colour: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31, so its bytes in memory
// (little-endian) are red, green, blue, alpha.
#include <cstdint>

namespace lumora::video {

class SColor {
public:
    // All bits zero: black with alpha 0, not opaque.
    constexpr SColor() : color(0) {}
    constexpr SColor(uint32_t packed) : color(packed) {}
    // Alpha is the first argument but lands in the top byte: (255, 1, 2, 3) packs to 0xFF030201.
    // Each value is masked, so 256 becomes 0 instead of spilling into the next channel.
    constexpr SColor(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
        : color(((a & 0xFFu) << 24) | ((b & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (r & 0xFFu)) {}

    constexpr uint32_t getRed() const { return color & 0xFFu; }
    constexpr uint32_t getGreen() const { return (color >> 8) & 0xFFu; }
    constexpr uint32_t getBlue() const { return (color >> 16) & 0xFFu; }
    constexpr uint32_t getAlpha() const { return color >> 24; }

    constexpr void setRed(uint32_t r) { color = (color & 0xFFFFFF00u) | (r & 0xFFu); }
    constexpr void setGreen(uint32_t g) { color = (color & 0xFFFF00FFu) | ((g & 0xFFu) << 8); }
    constexpr void setBlue(uint32_t b) { color = (color & 0xFF00FFFFu) | ((b & 0xFFu) << 16); }
    constexpr void setAlpha(uint32_t a) { color = (color & 0x00FFFFFFu) | ((a & 0xFFu) << 24); }
    constexpr void set(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { *this = SColor(a, r, g, b); }

    constexpr bool operator==(const SColor& o) const { return color == o.color; }
    constexpr bool operator!=(const SColor& o) const { return color != o.color; }

    uint32_t color;
};

static_assert(sizeof(SColor) == 4);

} // namespace lumora::video
