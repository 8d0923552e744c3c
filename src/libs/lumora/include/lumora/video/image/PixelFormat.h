#pragma once
// The constant description of every pixel format and the stateless functions derived from it: word
// class, format from channel masks, row pitch, image and mipmap-chain sizes, relative swizzle tables,
// byte swapping of big-endian data, and the twiddled (Morton) block order of PVRTC images.
//
// Everything here is pure: constant tables and arguments only, no allocation, any thread.
// A format outside 0-48 is read as EPF_UNKNOWN, whose record is all zero (no bytes, no channels).
// Sizes are computed in 64 bits; a size that does not fit the 32-bit result answers SizeOverflow,
// which callers must treat as "too large" (it never wraps to a small, wrong size).
#include <cstdint>

#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/image/EPixelFormat.h"

namespace lumora::video::pixel_format {

// Flag bits of a description.
enum E_PIXEL_FORMAT_FLAG : uint32_t {
    EPFF_ALPHA = 0x01,
    EPFF_FLOAT = 0x02,
    EPFF_LUMINANCE = 0x04, // described as equal red, green and blue channels
    EPFF_COMPRESSED = 0x08,
    EPFF_DEPTH = 0x10,
    EPFF_STENCIL = 0x20,
    EPFF_PACKED = 0x40, // channels are bit fields of one 16- or 32-bit word
};

// Component types; also the word classes getPackedType answers.
enum E_PIXEL_COMPONENT_TYPE : uint8_t {
    EPCT_U8 = 0,
    EPCT_U16 = 1,
    EPCT_U32 = 2,
    EPCT_F16 = 3,
    EPCT_F32 = 4,
    EPCT_NONE = 255,
};

inline constexpr uint32_t SizeOverflow = 0xFFFFFFFFu;

namespace detail {

// One format's layout. Channel arrays are red, green, blue, alpha. For depth and stencil formats the
// red slot is the depth (or the stencil of a stencil-only format) and, in DEPTH24_STENCIL8, the green
// slot the stencil.
struct SPixelFormatDesc {
    uint32_t Flags;
    uint32_t Masks[4];        // bits of each channel in the pixel read as one little-endian word
    uint8_t ComponentType;    // E_PIXEL_COMPONENT_TYPE; for packed formats the word of the pixel
    uint8_t BytesPerPixel;    // for block-compressed formats the bytes of one block
    uint8_t BitsPerPixel;     // for block-compressed formats the average
    uint8_t ChannelCount;
    uint8_t ChannelWidths[4];
    uint8_t ChannelShifts[4];
    uint8_t ComponentIndices[4]; // component holding each channel in memory order; 255 none
    uint8_t BlockWidth;
    uint8_t BlockHeight;
    uint8_t BlockDepth;
    uint8_t MinimumSize; // smallest byte size of one image slice, 0 for none
};

// EPF_COUNT + 1 records: the last describes EPF_UNKNOWN.
extern const SPixelFormatDesc PFDTable[EPF_COUNT + 1];

// The record of a format; the EPF_UNKNOWN record for a value out of range.
inline const SPixelFormatDesc& getDesc(E_PIXEL_FORMAT format)
{
    return PFDTable[static_cast<uint32_t>(format) < EPF_COUNT ? format : EPF_COUNT];
}

} // namespace detail

// Machine word holding one whole pixel: 0 8-bit, 1 16-bit, 2 32-bit, 255 none; a one-channel format
// answers its component type (so EPF_LF answers 4).
uint8_t getPackedType(E_PIXEL_FORMAT format);

// The lowest format whose four channel masks equal these; EPF_UNKNOWN when none does.
E_PIXEL_FORMAT getFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);

// Bytes of one row (of one row of blocks for a block-compressed format).
uint32_t computePitch(E_PIXEL_FORMAT format, uint32_t width);

// Bytes of one 2D image, at least the format's minimum size; 0 when it has no pixels.
uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height);
// Bytes of a 3D image: depth slices of the 2D size.
uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint32_t depth);

// Bytes of one mipmap level. Each dimension is shifted right by level (0 from a shift of 32 or more)
// and raised to 1; with uniformPitch the width keeps that of level 0.
uint32_t computeMipmapSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint8_t level,
                                  bool uniformPitch);
uint32_t computeMipmapSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint32_t depth,
                                  uint8_t level, bool uniformPitch);

// Bytes of the levels 0 to levelCount - 1 of a chain.
uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint8_t levelCount,
                            bool uniformPitch);
uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint32_t depth,
                            uint8_t levelCount, bool uniformPitch);

// Fills table (at least 4 bytes) so that destination component j comes from source component
// table[j]. Entries for components the destination lacks keep the caller's contents. Returns table.
uint8_t* computeRelativeSwizzleTable(E_PIXEL_FORMAT sourceFormat, E_PIXEL_FORMAT destinationFormat,
                                     uint8_t* table);

// Turns big-endian pixel data into little-endian order, from source to destination (the same buffer
// or disjoint ones). False, touching nothing, when there is nothing to do: compressed or single-byte
// formats, or data that is already little-endian.
bool swapBytes(E_PIXEL_FORMAT format, const void* source, uint32_t sizeInBytes, bool isLittleEndian,
               void* destination);

// Index of element (x, y) in the PVRTC block order of a width x height grid: the bits of y and x
// interleaved over the shorter side, the rest of the longer coordinate above them.
uint32_t twiddleUV(uint32_t width, uint32_t height, uint32_t x, uint32_t y);

// Copies the 8-byte blocks covering sourceRect (pixels, right and bottom exclusive, rounded outward to
// whole blocks) from one twiddled PVRTC image to another at destinationPos (rounded down to a block).
// Each buffer must hold computeSizeInBytes(format, size) bytes; blocks outside either image are
// skipped.
void copyTwiddling(E_PIXEL_FORMAT format, const void* source, core::dimension2d<int> sourceSize,
                   core::rect<int> sourceRect, void* destination, core::dimension2d<int> destinationSize,
                   core::vector2d<int> destinationPos);

} // namespace lumora::video::pixel_format
