#pragma once
// Software decoder of PVRTC 1 images (2 and 4 bits per pixel), for devices whose graphics
// hardware cannot sample them. Each 8-byte block holds 32 bits of modulation and two colours;
// the colours of the neighbouring blocks are blended bilinearly into two full-size images, and
// each pixel mixes them by its modulation value.
#include <cstddef>
#include <cstdint>

namespace lumora::video::pixel_format::detail {

// data: the whole image in twiddled block order, dataSize bytes (blocks past them read as
// zero); output: width x height pixels of R, G, B, A bytes, rows of width * 4 bytes, top first.
void PVRTCDecompress(const void* data, std::size_t dataSize, bool do2bitMode, std::uint32_t width,
                     std::uint32_t height, std::uint8_t* output);

} // namespace lumora::video::pixel_format::detail
