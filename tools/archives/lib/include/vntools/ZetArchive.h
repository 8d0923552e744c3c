#pragma once
// Writer of numeric-name archives:
//
//   "PK\3\4" | member data, back to back | count:i32 | records | "ZET_" | T:i32
//   record: nameLength:i32 | name | offset:i32 | 0:i16 | 0:i16 | 0:i32 | size:i32 | 0:i16
//
// T is the table length plus the 8 trailer bytes; offsets are absolute. The reserved record
// fields are written as zeros (the reader skips them). The leading ZIP local-header signature
// lets readers that test for it (isValid) recognise the file; nothing else reads those bytes.
// A member is found by the decimal number that begins its name ("00123.tex" is member 123).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vntools {

struct ArchiveMember {
    std::string name;
    std::string data;
};

// One table record as it is written; nameLength is normally name.size().
struct ZetRecord {
    std::string name;
    std::int32_t nameLength = 0;
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

inline constexpr char kZetSignature[4] = {'P', 'K', 3, 4};
inline constexpr char kZetTrailerTag[4] = {'Z', 'E', 'T', '_'};

// Lays the members out after the signature and returns the records that describe them; the
// data region (signature included) goes to `data`.
std::vector<ZetRecord> LayOutZetMembers(std::vector<ArchiveMember> const& members,
                                        std::string& data);

// data + table + trailer. `count` replaces the entry count and `tableSpan` the trailer's T
// (fixtures for damaged archives use them).
std::string AssembleZetArchive(std::string const& data, std::vector<ZetRecord> const& records,
                               std::optional<std::int32_t> count = {},
                               std::optional<std::int32_t> tableSpan = {});

// A whole archive; false (with a reason) when it would exceed 2 GiB.
bool WriteZetArchive(std::vector<ArchiveMember> const& members, std::string& out,
                     std::string* error = nullptr);

} // namespace vntools
