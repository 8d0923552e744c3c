#pragma once
// Converters behind pixel_format::convert. convert has already resolved zero pitches, refused
// unsupported pairs, checked the pitches of in-place calls and made sure the rectangle is not empty
// and its pointers are set; each converter answers true when it wrote the destination.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lumora/video/image/EPixelFormat.h"

namespace lumora::video::pixel_format::detail {

// Packed channel converter; sources R8G8B8 and B8G8R8 are read from their 3 bytes.
bool convertPacked(E_PIXEL_FORMAT sourceFormat, const uint8_t* source, uint32_t sourcePitch,
                   E_PIXEL_FORMAT destinationFormat, uint8_t* destination, uint32_t destinationPitch,
                   uint32_t width, uint32_t height, bool flip);

bool convertRGBtoLuminance(E_PIXEL_FORMAT sourceFormat, const uint8_t* source, uint32_t sourcePitch,
                           E_PIXEL_FORMAT destinationFormat, uint8_t* destination, uint32_t destinationPitch,
                           uint32_t width, uint32_t height, bool flip);

// Compressed sources.
bool decompress(E_PIXEL_FORMAT sourceFormat, const uint8_t* source, uint32_t sourcePitch,
                E_PIXEL_FORMAT destinationFormat, uint8_t* destination, uint32_t destinationPitch, uint32_t width,
                uint32_t height, bool flip);

// Runs pixel(in, out) over every pixel of the rectangle. Rows advance by their pitches; with flip
// the destination starts at the last row. At the same address (equal pitches, equal pixel sizes)
// no source pixel is overwritten before it is read: pixel() reads its whole input before writing,
// and flipped rows are taken in pairs from the outside in, a middle row converted once.
template <int SrcBytes, int DstBytes, class F>
bool forEachPixel(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                  uint32_t height, bool flip, F&& pixel)
{
    if (width == 0 || height == 0)
        return true;
    if (static_cast<const void*>(src) != static_cast<const void*>(dst)) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = src + std::size_t(y) * srcPitch;
            uint8_t* out = dst + std::size_t(flip ? height - 1 - y : y) * dstPitch;
            for (uint32_t x = 0; x < width; ++x, in += SrcBytes, out += DstBytes)
                pixel(in, out);
        }
        return true;
    }
    if constexpr (SrcBytes != DstBytes) {
        return false;
    } else {
        if (!flip) {
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* row = dst + std::size_t(y) * dstPitch;
                for (uint32_t x = 0; x < width; ++x, row += DstBytes)
                    pixel(row, row);
            }
            return true;
        }
        std::size_t top = 0;
        std::size_t bottom = height - 1;
        for (; top < bottom; ++top, --bottom) {
            uint8_t* t = dst + top * dstPitch;
            uint8_t* b = dst + bottom * dstPitch;
            for (uint32_t x = 0; x < width; ++x, t += DstBytes, b += DstBytes) {
                uint8_t converted[DstBytes];
                pixel(b, converted);
                pixel(t, b);
                std::memcpy(t, converted, DstBytes);
            }
        }
        if (top == bottom) {
            uint8_t* row = dst + top * dstPitch;
            for (uint32_t x = 0; x < width; ++x, row += DstBytes)
                pixel(row, row);
        }
        return true;
    }
}

// Runs row(in, out, width) over every row of the rectangle, with the same order and in-place
// rules as forEachPixel. A row converter must read each block of pixels before writing it, so
// that it may convert a row onto itself; flipped in-place rows go through a spare row.
template <int SrcBytes, int DstBytes, class F>
bool forEachRow(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                uint32_t height, bool flip, F&& row)
{
    if (width == 0 || height == 0)
        return true;
    if (static_cast<const void*>(src) != static_cast<const void*>(dst)) {
        for (uint32_t y = 0; y < height; ++y)
            row(src + std::size_t(y) * srcPitch, dst + std::size_t(flip ? height - 1 - y : y) * dstPitch, width);
        return true;
    }
    if constexpr (SrcBytes != DstBytes) {
        return false;
    } else {
        if (!flip) {
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* r = dst + std::size_t(y) * dstPitch;
                row(r, r, width);
            }
            return true;
        }
        std::vector<uint8_t> spare(std::size_t(width) * DstBytes);
        std::size_t top = 0;
        std::size_t bottom = height - 1;
        for (; top < bottom; ++top, --bottom) {
            uint8_t* t = dst + top * dstPitch;
            uint8_t* b = dst + bottom * dstPitch;
            row(b, spare.data(), width);
            row(t, b, width);
            std::memcpy(t, spare.data(), spare.size());
        }
        if (top == bottom) {
            uint8_t* r = dst + top * dstPitch;
            row(r, r, width);
        }
        return true;
    }
}

// Little-endian words of 1 to 4 bytes.
template <int Bytes>
inline uint32_t readWord(const uint8_t* p)
{
    uint32_t w = p[0];
    if constexpr (Bytes > 1)
        w |= uint32_t(p[1]) << 8;
    if constexpr (Bytes > 2)
        w |= uint32_t(p[2]) << 16;
    if constexpr (Bytes > 3)
        w |= uint32_t(p[3]) << 24;
    return w;
}

template <int Bytes>
inline void writeWord(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    if constexpr (Bytes > 1)
        p[1] = uint8_t(w >> 8);
    if constexpr (Bytes > 2)
        p[2] = uint8_t(w >> 16);
    if constexpr (Bytes > 3)
        p[3] = uint8_t(w >> 24);
}

} // namespace lumora::video::pixel_format::detail
