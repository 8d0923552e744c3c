#pragma once
// Writer of sound archives: stored members behind 30-byte local headers (signature 0x04034B50
// or 0x05044C51), optionally followed by a member table and its "ZET_" trailer:
//
//   table: count:i32 | per member: nameLength:i32 name offset:i32 flags:i16 method:i16
//          compressedSize:i32 uncompressedSize:i32 extraLength:i16 | "ZET_" | tableSize+8:i32
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vntools {

struct SoundArchiveMember {
    SoundArchiveMember(std::string name, std::string data, std::uint32_t signature = 0x04034B50u,
                       std::uint16_t flags = 0, std::uint16_t method = 0, std::string extra = {})
        : name(std::move(name)), data(std::move(data)), signature(signature), flags(flags),
          method(method), extra(std::move(extra))
    {
    }
    std::string name;
    std::string data;
    std::uint32_t signature = 0x04034B50u;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::string extra;
    // Replaces the name length written in the local header or in the table (damaged archives).
    std::optional<std::uint16_t> headerNameLength;
    std::optional<std::int32_t> tableNameLength;
};

struct SoundArchiveOptions {
    SoundArchiveOptions(bool withTable = false, std::optional<std::int32_t> tableTotal = {})
        : withTable(withTable), tableTotal(tableTotal)
    {
    }
    bool withTable = false;
    std::optional<std::int32_t> tableTotal;  // replaces the trailer's tableSize + 8
};

// The archive; `offsets` receives each member's data offset.
std::string SoundArchive(std::vector<SoundArchiveMember> const& members,
                         SoundArchiveOptions const& options = {},
                         std::vector<std::int32_t>* offsets = nullptr);

} // namespace vntools
