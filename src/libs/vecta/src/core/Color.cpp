/*
 * Converts colours between four byte channels, a packed 32-bit word and the byte order of a
 * stream, and blends two colours channel by channel.
 */
#include "vecta/core/Color.h"

#include "vecta/core/Log.h"
#include "vecta/swf/Stream.h"

namespace vecta {

// Red sits in the lowest byte and alpha in the highest, whatever the machine's byte order:
// 0xFF030201 gives r 1, g 2, b 3, a 255. toWord is the exact inverse.
Color Color::fromWord(std::uint32_t word)
{
    return Color(static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                 static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24));
}

std::uint32_t Color::toWord() const
{
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16 | static_cast<std::uint32_t>(a) << 24;
}

void Color::read_rgb(Stream* in)
{
    r = in->readU8();
    g = in->readU8();
    b = in->readU8();
    a = 255;
}

void Color::read_rgba(Stream* in)
{
    r = in->readU8();
    g = in->readU8();
    b = in->readU8();
    a = in->readU8();
}

void Color::read(Stream* in, int tagType)
{
    // Tag types up to 22 store three bytes, and alpha becomes 255; reading the wrong count would
    // shift everything after it in the stream.
    if (tagType > 22)
        read_rgba(in);
    else
        read_rgb(in);
}

namespace {
std::uint8_t lerpByte(std::uint8_t a, std::uint8_t b, float t)
{
    // The added 0.5 turns truncation into rounding: from 10 to 21 at t 0.5 gives 16.0, so 16.
    float v = static_cast<float>(a) + t * (static_cast<float>(b) - static_cast<float>(a)) + 0.5f;
    // Stored as a byte: the low 8 bits of the truncated value.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}
} // namespace

void Color::setLerp(Color const& x, Color const& y, float t)
{
    r = lerpByte(x.r, y.r, t);
    g = lerpByte(x.g, y.g, t);
    b = lerpByte(x.b, y.b, t);
    a = lerpByte(x.a, y.a, t);
}

void Color::print() const
{
    logMsg("rgba: %d %d %d %d\n", r, g, b, a);
}

} // namespace vecta
