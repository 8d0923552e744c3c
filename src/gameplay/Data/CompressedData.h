#pragma once
// Compressed data files (the hashed ".obfs" names): a 32-bit little-endian decoded size, four
// unused bytes, then a raw LZMA stream whose properties are fixed and not stored (lc 3, lp 0,
// pb 2, an 8 MiB dictionary: the property bytes 5D 00 00 80 00).
#include <cstddef>
#include <cstdint>

namespace compressed {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr unsigned char kProperties[5] = {0x5D, 0x00, 0x00, 0x80, 0x00};
// Larger claims are refused before anything is allocated: no game file comes near it.
inline constexpr std::uint32_t kMaxDecodedSize = 256u << 20;

// The decoded bytes in a new buffer (CustomAlloc, at least one byte) and their count, or null
// when the file is too short, claims too much, or does not decode to exactly the size it claims.
unsigned char* Decode(unsigned char const* file, std::size_t size, int& decodedSize);

} // namespace compressed
