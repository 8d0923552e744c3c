#pragma once
// The Adler-32 checksum of zlib streams, computed 32 bytes a step where the processor allows
// it (the inflater checks every inflated byte of a compressed movie against it).
#include <cstddef>
#include <cstdint>

namespace vecta {

// The checksum of the bytes that gave adler followed by data's size bytes; start from 1.
std::uint32_t updateAdler32(std::uint32_t adler, void const* data, std::size_t size);

} // namespace vecta
