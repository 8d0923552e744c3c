/*
 * Decodes the little-endian bytes of a drop shadow, blur or glow filter into a TextFilter,
 * checking the length before reading any field.
 */
#include "vecta/text/TextFilter.h"

#include <cstdint>

namespace vecta {
namespace {

// Signed 16.16 fixed point: bytes 00 80 01 00 form 0x00018000, which gives 1.5.
float fixed16(std::uint8_t const* p)
{
    auto raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
                                         | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<float>(raw) / 65536.0f;
}

float fixed8(std::uint8_t const* p)
{
    // The narrowing cast restores the sign: bytes 80 FF form 0xFF80, become -128 and give -0.5.
    auto raw = static_cast<std::int16_t>(p[0] | p[1] << 8);
    return static_cast<float>(raw) / 256.0f;
}

} // namespace

bool TextFilter::decode(Filter const& filter, TextFilter* out)
{
    std::uint8_t const* d = filter.data.data();
    int n = filter.data.size();
    switch (filter.type) {
    case kDropShadow:
        if (n < 22)
            return false;
        out->color = Color(d[0], d[1], d[2], d[3]);
        out->blurX = fixed16(d + 4);
        out->blurY = fixed16(d + 8);
        out->angle = fixed16(d + 12);
        out->distance = fixed16(d + 16);
        out->strength = fixed8(d + 20);
        break;
    case kBlur:
        if (n < 8)
            return false;
        out->blurX = fixed16(d);
        out->blurY = fixed16(d + 4);
        break;
    case kGlow:
        if (n < 14)
            return false;
        out->color = Color(d[0], d[1], d[2], d[3]);
        out->blurX = fixed16(d + 4);
        out->blurY = fixed16(d + 8);
        out->strength = fixed8(d + 12);
        break;
    // Unknown types and short data return before any write, so out stays untouched; on success,
    // fields the type lacks keep their earlier values.
    default:
        return false;
    }
    out->id = filter.type;
    return true;
}

} // namespace vecta
