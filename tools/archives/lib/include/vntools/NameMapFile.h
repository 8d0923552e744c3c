#pragma once
// Writer of file-name maps and of the data files stored under them. The format is defined once
// in vnf/io/NameMap.h and shared with both loaders (the framework's and the engine's); this is
// the tool's side of it. As chosen there:
//   - plain text: "stored requested crc\n" per record (crc: signed decimal of the CRC-32 of the
//     content as the program reads it), then the 6-character marker "#VNFM#";
//   - scrambling, byte i: stored = plain + state (mod 256), with state starting at the key
//     (1-255); then state += floor(sum of the last three plain bytes / 3) + plain % key
//     + {7, 61, 131}[i % 3] (mod 256), the window starting as three zero bytes;
//   - a mapped data file stores its bytes 0-3 lowered by 0x5A, 0xC3, 0x27, 0x91.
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
