#pragma once
// An RGBA colour; as one 32-bit word its low byte is red.
#include <cstdint>

namespace vecta {

class Stream;

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    Color() = default;
    Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha)
    {
    }
    static Color fromWord(std::uint32_t word);
    std::uint32_t toWord() const;

    void read_rgb(Stream* in);
    void read_rgba(Stream* in);
    // RGBA for tag types above 22 (DefineShape3 on), else RGB.
    void read(Stream* in, int tagType);
    void setLerp(Color const& a, Color const& b, float t);
    void print() const;
};

} // namespace vecta
