#pragma once
// Image files a test writes as fixtures: a TGA of one colour (uncompressed, 32 bits, rows from
// the top).
#include <cstdint>
#include <string>

namespace vntest {

inline std::string SolidTga(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(width & 0xFF);
    t[13] = static_cast<char>((width >> 8) & 0xFF);
    t[14] = static_cast<char>(height & 0xFF);
    t[15] = static_cast<char>((height >> 8) & 0xFF);
    t[16] = 32;
    t[17] = 0x28;
    for (int i = 0; i < width * height; ++i)
        t += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), static_cast<char>(255)};
    return t;
}

} // namespace vntest
