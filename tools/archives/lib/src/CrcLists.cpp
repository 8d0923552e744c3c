/*
 * Computes CRC-32 values with zlib and formats the two list texts, which are returned as strings
 * and not written to disk.
 */
#include "vntools/CrcLists.h"

#include <charconv>
#include <zlib.h>

namespace vntools {

std::uint32_t Crc32(std::string_view bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // zlib takes a 32-bit length, so longer input goes in pieces of at most 1 GiB, each
        // continuing from the previous CRC.
        uInt chunk = left > 0x40000000u ? 0x40000000u : static_cast<uInt>(left);
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

std::string CrcListText(std::vector<std::string> const& names)
{
    std::string text;
    for (std::string const& name : names) {
        text += name;
        text += '\n';
    }
    return text;
}

std::string DynamicCrcMapText(std::map<std::string, std::uint32_t> const& entries)
{
    std::string text;
    // The largest 32-bit value, 4294967295, has ten digits, so to_chars cannot run out of room.
    char number[16];
    for (auto const& [name, crc] : entries) {
        auto [end, ec] = std::to_chars(number, number + sizeof number, crc);
        text += name;
        text += ' ';
        text.append(number, end);
        text += '\n';
    }
    return text;
}

} // namespace vntools
