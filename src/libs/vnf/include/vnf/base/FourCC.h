#pragma once
// Four-character codes as they sit in little-endian files: the first character is the lowest
// byte, so FourCC("RIFF") equals the u32 a ByteReader reads from the bytes 'R' 'I' 'F' 'F'.
// Built with explicit shifts from unsigned bytes (multi-character literals are
// implementation-defined, and plain char is signed here).
#include <cstdint>
#include <string>

namespace vnf {

constexpr std::uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

constexpr std::uint32_t FourCC(char const (&s)[5])
{
    return FourCC(s[0], s[1], s[2], s[3]);
}

// The code as text for messages; bytes outside printable ASCII show as '?'.
inline std::string FourCCToString(std::uint32_t code)
{
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        auto b = static_cast<unsigned char>(code >> (8 * i));
        if (b >= 0x20 && b < 0x7f)
            s[i] = static_cast<char>(b);
    }
    return s;
}

} // namespace vnf
