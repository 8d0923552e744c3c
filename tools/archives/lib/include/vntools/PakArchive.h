#pragma once
// Writer of PAK archives:
//
//   "PACK" | directoryOffset:i32 | directoryLength:i32 | member data | directory
//   directory record (64 bytes): name (56 bytes, zero-padded; exactly 56 has no terminator) |
//                                offset:i32 | size:i32
//
// Offsets are absolute; the directory length is 64 times the record count. Folders in names
// are separated by "/".
#include "vntools/ZetArchive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vntools {

inline constexpr std::size_t kPakNameBytes = 56;
inline constexpr std::size_t kPakRecordBytes = 64;
inline constexpr std::size_t kPakHeaderBytes = 12;

struct PakRecord {
    std::string name; // up to 56 bytes; longer names are cut when written
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

// Lays the members out after the 12-byte header; the member bytes go to `data`.
std::vector<PakRecord> LayOutPakMembers(std::vector<ArchiveMember> const& members,
                                        std::string& data);

// Header + data + directory. `tag`, `directoryOffset` and `directoryLength` replace the written
// values (fixtures for damaged archives use them).
std::string AssemblePakArchive(std::string const& data, std::vector<PakRecord> const& records,
                               std::optional<std::int32_t> directoryOffset = {},
                               std::optional<std::int32_t> directoryLength = {},
                               std::string const& tag = "PACK");

// A whole archive; false (with a reason) for a name over 56 bytes or more than 2 GiB.
bool WritePakArchive(std::vector<ArchiveMember> const& members, std::string& out,
                     std::string* error = nullptr);

} // namespace vntools
