#pragma once
// Writer of file-name maps and of the data files stored under them. The format (scrambling
// rule, marker, header amounts) is defined once in vnf/io/NameMap.h and shared with both
// loaders; this is the tool's side of it.
#include <cstdint>
#include <string>
#include <vector>

namespace vntools {

struct NameMapEntry {
    std::string stored;     // name the file is stored under
    std::string requested;  // name the program asks for
    std::string content;    // the file's content as the program reads it
};

// The scrambled map image for `key` (not 0); each record carries the CRC-32 of its content.
std::string NameMapImage(std::vector<NameMapEntry> const& entries, std::uint8_t key);
// A data file's bytes as stored under the map: its first four bytes altered.
std::string StoredMappedFile(std::string content);

} // namespace vntools
