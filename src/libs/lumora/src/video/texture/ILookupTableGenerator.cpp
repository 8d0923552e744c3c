/*
 * Builds a name from a prefix, eight hex digits per parameter and at least two for the layout, so
 * equal inputs give equal names.
 */
#include "lumora/video/texture/ILookupTableGenerator.h"

#include "vnf/base/Saturate.h"

#include <cstdint>
#include <cstring>

namespace lumora::video {

namespace {

void appendHex(std::string& out, std::uint32_t value, int digits)
{
    static const char hex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(hex[(value >> shift) & 0xFu]);
}

} // namespace

void ILookupTableGenerator::buildHashName(const char* prefix, std::initializer_list<float> parameters)
{
    HashName.clear();
    HashName.reserve(std::strlen(prefix) + parameters.size() * 8 + 2 + 1);
    HashName.append(prefix);
    for (float p : parameters)
        appendHex(HashName, vnf::SaturateCast<std::uint32_t>(p), 8);
    // "%02x" of an int: a layout above 0xff prints all of its digits.
    const auto layout = static_cast<std::uint32_t>(Layout);
    // A layout of 0x123 leaves 1 after a shift by 8 and 0 after a shift by 12, so it takes three
    // digits.
    int digits = 2;
    while (digits < 8 && (layout >> (digits * 4)) != 0)
        ++digits;
    appendHex(HashName, layout, digits);
}

} // namespace lumora::video
