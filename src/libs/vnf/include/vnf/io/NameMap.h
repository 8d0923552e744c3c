#pragma once
// The file-name map format, shared by the framework's map, the engine's map and the tool that
// writes map files and mapped data files.
//
// A map file is scrambled text: one pass with a running state byte that starts at the key (which
// must not be 0) and a window of the three latest plain bytes. Each stored byte is the plain byte
// plus the state; the state then advances by the window's average, the plain byte modulo the
// key, and an amount for the position modulo 3. The plain text is whitespace-separated records
// "stored-name requested-name crc" (crc as a signed decimal 32-bit number whose bit pattern is
// the CRC-32) followed by the 6-character marker kNameMapMarker.
//
// A mapped data file has its first four bytes stored lowered by kHeaderAmounts; readers add the
// amount of each file offset 0 to 3 back, however the reads are cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vnf {

inline constexpr char kNameMapMarker[] = "#VNFM#";
inline constexpr size_t kNameMapMarkerSize = 6;
inline constexpr uint8_t kHeaderAmounts[4] = {0x5A, 0xC3, 0x27, 0x91};

// Adds the header amounts to the bytes of file offsets 0 to 3 among `count` bytes read from
// file offset `fileOffset`.
void RestoreScrambledHeader(uint8_t* bytes, size_t count, uint64_t fileOffset);
// The inverse, used by the tool that stores mapped files.
void ScrambleHeader(uint8_t* bytes, size_t count, uint64_t fileOffset);

// In-place scrambling of a whole map image. Both do nothing with key 0.
void ScrambleNameMap(uint8_t* bytes, size_t count, uint8_t key);
void DescrambleNameMap(uint8_t* bytes, size_t count, uint8_t key);

struct NameMapRecord {
    std::string stored;
    std::string requested;
    uint32_t crc;
};

// Descrambles `bytes` in place and checks the marker. On success `text` is the record text
// (the marker cut off). False for key 0, content shorter than the marker or a wrong marker.
bool UnpackNameMap(uint8_t* bytes, size_t count, uint8_t key, std::string_view& text);

// Reads records until the text ends or a token cannot be read (an incomplete last record is
// dropped).
std::vector<NameMapRecord> ReadNameMapRecords(std::string_view text);

// Builds a scrambled map image from records (the tool's side).
std::vector<uint8_t> PackNameMap(std::vector<NameMapRecord> const& records, uint8_t key);

} // namespace vnf
