/*
 * Answers layout questions about pixel formats from one table of descriptors, indexed by format
 * value. Sizes build up in layers: row pitch, then slice, then mipmap level, then mipmap chain.
 * The arithmetic runs in 64 bits and saturates, and the public size functions narrow the result to
 * 32 bits at the very end, so an image too large to describe gives SizeOverflow rather than a
 * small wrapped number. The same descriptors drive format lookup by mask, the component mapping
 * used by swizzles, byte swapping, and block copies between images stored in twiddled
 * (bit-interleaved) order.
 */
#include "lumora/video/image/PixelFormat.h"

#include <algorithm>
#include <cstring>

namespace lumora::video::pixel_format {

namespace detail {

namespace {
// Code that follows component indices accepts only values below 4, so 255 is skipped without a
// separate flag.
constexpr uint8_t N = 255; // no component index
constexpr uint8_t U8 = EPCT_U8;
constexpr uint8_t U16 = EPCT_U16;
constexpr uint8_t U32 = EPCT_U32;
constexpr uint8_t F16 = EPCT_F16;
constexpr uint8_t F32 = EPCT_F32;
constexpr uint8_t NONE = EPCT_NONE;
} // namespace

// Fields: flags, masks RGBA, component type, bytes per pixel (or block), bits per pixel, channels,
// widths RGBA, shifts RGBA, component indices RGBA, block width, height, depth, minimum size.
const SPixelFormatDesc PFDTable[EPF_COUNT + 1] = {
    /* L8 */ {0x04, {0xFF, 0xFF, 0xFF, 0}, U8, 1, 8, 1, {8, 8, 8, 0}, {0, 0, 0, 0}, {0, 0, 0, N}, 1, 1, 1, 0},
    /* L16 */
    {0x04, {0xFFFF, 0xFFFF, 0xFFFF, 0}, U16, 2, 16, 1, {16, 16, 16, 0}, {0, 0, 0, 0}, {0, 0, 0, N}, 1, 1, 1, 0},
    /* A8 */ {0x01, {0, 0, 0, 0xFF}, U8, 1, 8, 1, {0, 0, 0, 8}, {0, 0, 0, 0}, {N, N, N, 0}, 1, 1, 1, 0},
    /* A8L8 */
    {0x05, {0xFF00, 0xFF00, 0xFF00, 0xFF}, U8, 2, 16, 2, {8, 8, 8, 8}, {8, 8, 8, 0}, {1, 1, 1, 0}, 1, 1, 1, 0},
    /* L8A8 */
    {0x05, {0xFF, 0xFF, 0xFF, 0xFF00}, U8, 2, 16, 2, {8, 8, 8, 8}, {0, 0, 0, 8}, {0, 0, 0, 1}, 1, 1, 1, 0},
    /* R5G6B5 */
    {0x40, {0xF800, 0x7E0, 0x1F, 0}, U16, 2, 16, 3, {5, 6, 5, 0}, {11, 5, 0, 0}, {N, N, N, N}, 1, 1, 1, 0},
    /* A4R4G4B4 */
    {0x41, {0xF00, 0xF0, 0xF, 0xF000}, U16, 2, 16, 4, {4, 4, 4, 4}, {8, 4, 0, 12}, {N, N, N, N}, 1, 1, 1, 0},
    /* R4G4B4A4 */
    {0x41, {0xF000, 0xF00, 0xF0, 0xF}, U16, 2, 16, 4, {4, 4, 4, 4}, {12, 8, 4, 0}, {N, N, N, N}, 1, 1, 1, 0},
    /* A1R5G5B5 */
    {0x41, {0x7C00, 0x3E0, 0x1F, 0x8000}, U16, 2, 16, 4, {5, 5, 5, 1}, {10, 5, 0, 15}, {N, N, N, N}, 1, 1, 1, 0},
    /* R5G5B5A1 */
    {0x41, {0xF800, 0x7C0, 0x3E, 0x1}, U16, 2, 16, 4, {5, 5, 5, 1}, {11, 6, 1, 0}, {N, N, N, N}, 1, 1, 1, 0},
    /* R8G8B8 */
    {0x00, {0xFF, 0xFF00, 0xFF0000, 0}, U8, 3, 24, 3, {8, 8, 8, 0}, {0, 8, 16, 0}, {0, 1, 2, N}, 1, 1, 1, 0},
    /* B8G8R8 */
    {0x00, {0xFF0000, 0xFF00, 0xFF, 0}, U8, 3, 24, 3, {8, 8, 8, 0}, {16, 8, 0, 0}, {2, 1, 0, N}, 1, 1, 1, 0},
    /* A8R8G8B8 */
    {0x01, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}, U8, 4, 32, 4, {8, 8, 8, 8}, {8, 16, 24, 0}, {1, 2, 3, 0}, 1, 1,
     1, 0},
    /* B8G8R8A8 */
    {0x01, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, U8, 4, 32, 4, {8, 8, 8, 8}, {16, 8, 0, 24}, {2, 1, 0, 3}, 1, 1,
     1, 0},
    /* R8G8B8A8 */
    {0x01, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, U8, 4, 32, 4, {8, 8, 8, 8}, {0, 8, 16, 24}, {0, 1, 2, 3}, 1, 1,
     1, 0},
    /* A8B8G8R8 */
    {0x01, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, U8, 4, 32, 4, {8, 8, 8, 8}, {24, 16, 8, 0}, {3, 2, 1, 0}, 1, 1,
     1, 0},
    /* A2B10G10R10 */
    {0x41, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, U32, 4, 32, 4, {10, 10, 10, 2}, {0, 10, 20, 30},
     {N, N, N, N}, 1, 1, 1, 0},
    /* COMPRESSED_RGB_S3TC_DXT1 */ {0x08, {}, U8, 8, 4, 3, {}, {}, {N, N, N, N}, 4, 4, 1, 0},
    /* COMPRESSED_RGBA_S3TC_DXT1 */ {0x09, {}, U8, 8, 4, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 0},
    /* COMPRESSED_RGBA_S3TC_DXT3 */ {0x09, {}, U8, 16, 8, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 0},
    /* COMPRESSED_RGBA_S3TC_DXT5 */ {0x09, {}, U8, 16, 8, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 0},
    /* COMPRESSED_RGB_PVRTC_2BPP */ {0x08, {}, U8, 8, 2, 3, {}, {}, {N, N, N, N}, 8, 4, 1, 32},
    /* COMPRESSED_RGBA_PVRTC_2BPP */ {0x09, {}, U8, 8, 2, 4, {}, {}, {N, N, N, N}, 8, 4, 1, 32},
    /* COMPRESSED_RGB_PVRTC_4BPP */ {0x08, {}, U8, 8, 4, 3, {}, {}, {N, N, N, N}, 4, 4, 1, 32},
    /* COMPRESSED_RGBA_PVRTC_4BPP */ {0x09, {}, U8, 8, 4, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 32},
    /* COMPRESSED_RGB_PVRTCII_2BPP */ {0x08, {}, U8, 8, 2, 3, {}, {}, {N, N, N, N}, 8, 4, 1, 32},
    /* COMPRESSED_RGBA_PVRTCII_2BPP */ {0x09, {}, U8, 8, 2, 4, {}, {}, {N, N, N, N}, 8, 4, 1, 32},
    /* COMPRESSED_RGB_PVRTCII_4BPP */ {0x08, {}, U8, 8, 4, 3, {}, {}, {N, N, N, N}, 4, 4, 1, 32},
    /* COMPRESSED_RGBA_PVRTCII_4BPP */ {0x09, {}, U8, 8, 4, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 32},
    /* COMPRESSED_RGB8_ETC */ {0x08, {}, U8, 8, 4, 3, {}, {}, {N, N, N, N}, 4, 4, 1, 8},
    /* COMPRESSED_RGB8_ETC (2) */ {0x08, {}, U8, 8, 4, 3, {}, {}, {N, N, N, N}, 4, 4, 1, 8},
    /* COMPRESSED_RGB8_A4_ETC */ {0x09, {}, U8, 16, 8, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 16},
    /* COMPRESSED_ATC_RGB */ {0x08, {}, U8, 8, 4, 3, {}, {}, {N, N, N, N}, 4, 4, 1, 8},
    /* COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA */ {0x09, {}, U8, 16, 8, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 16},
    /* COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA */ {0x09, {}, U8, 16, 8, 4, {}, {}, {N, N, N, N}, 4, 4, 1, 16},
    /* COMPRESSED_3DC_X */ {0x08, {}, U8, 8, 4, 1, {}, {}, {N, N, N, N}, 4, 4, 1, 8},
    /* COMPRESSED_3DC_XY */ {0x08, {}, U8, 16, 8, 2, {}, {}, {N, N, N, N}, 4, 4, 1, 16},
    /* RGB16F */ {0x02, {}, F16, 6, 48, 3, {16, 16, 16, 0}, {}, {0, 1, 2, N}, 1, 1, 1, 0},
    /* RGBA16F */ {0x03, {}, F16, 8, 64, 4, {16, 16, 16, 16}, {}, {0, 1, 2, 3}, 1, 1, 1, 0},
    /* RGB32F */ {0x02, {}, F32, 12, 96, 3, {32, 32, 32, 0}, {}, {0, 1, 2, N}, 1, 1, 1, 0},
    /* RGBA32F */ {0x03, {}, F32, 16, 128, 4, {32, 32, 32, 32}, {}, {0, 1, 2, 3}, 1, 1, 1, 0},
    // One 32-bit float: 32 bits per pixel, as its bytes per pixel and widths say (its masks keep the
    // 16-bit values, which getFormat never reaches because L16 comes first).
    /* EPF_LF */
    {0x06, {0xFFFF, 0xFFFF, 0xFFFF, 0}, F32, 4, 32, 1, {32, 32, 32, 0}, {}, {0, 0, 0, N}, 1, 1, 1, 0},
    /* DEPTH16 */ {0x10, {0xFFFF, 0, 0, 0}, U16, 2, 16, 1, {16, 0, 0, 0}, {}, {0, N, N, N}, 1, 1, 1, 0},
    /* DEPTH24 */ {0x50, {0xFFFFFF00, 0, 0, 0}, U32, 4, 32, 1, {24, 0, 0, 0}, {8, 0, 0, 0}, {0, N, N, N}, 1, 1, 1, 0},
    /* DEPTH32 */ {0x10, {0xFFFFFFFF, 0, 0, 0}, U32, 4, 32, 1, {32, 0, 0, 0}, {}, {0, N, N, N}, 1, 1, 1, 0},
    /* DEPTH24_STENCIL8 */
    {0x70, {0xFFFFFF00, 0xFF, 0, 0}, U32, 4, 32, 2, {24, 8, 0, 0}, {8, 0, 0, 0}, {N, N, N, N}, 1, 1, 1, 0},
    /* STENCIL1 */ {0x60, {0x1, 0, 0, 0}, NONE, 1, 1, 1, {1, 0, 0, 0}, {}, {N, N, N, N}, 1, 1, 1, 0},
    /* STENCIL4 */ {0x60, {0xF, 0, 0, 0}, NONE, 1, 4, 1, {4, 0, 0, 0}, {}, {N, N, N, N}, 1, 1, 1, 0},
    /* STENCIL8 */ {0x20, {0xFF, 0, 0, 0}, U8, 1, 8, 1, {8, 0, 0, 0}, {}, {0, N, N, N}, 1, 1, 1, 0},
    /* none */ {0, {}, 0, 0, 0, 0, {}, {}, {N, N, N, N}, 0, 0, 0, 0},
};

} // namespace detail

using detail::getDesc;

namespace {

// Saturates at UINT64_MAX instead of wrapping. Four-gigapixel sides at 16 bytes a pixel need about
// 2^68 bytes, which 64 bits cannot hold, and a wrapped product could pass for a valid small size.
uint64_t mulSat(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t addSat(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

// Values at or above SizeOverflow come out as SizeOverflow, so callers can test for that one
// value. A saturated 64-bit result ends up there too.
uint32_t narrow(uint64_t v)
{
    return v > SizeOverflow ? SizeOverflow : static_cast<uint32_t>(v);
}

// Adds the remainder test after dividing, so large v cannot overflow as it could in v + d - 1. For
// v = 10 and d = 4 this is 2 + 1 = 3. The divisor must not be zero.
uint64_t ceilDiv(uint64_t v, uint64_t d)
{
    return v / d + (v % d != 0 ? 1 : 0);
}

uint64_t pitch64(const detail::SPixelFormatDesc& d, uint64_t width)
{
    // The test also catches the closing table row, whose block width is 0: it yields a pitch of 0
    // instead of dividing by zero. For R5G6B5 at width 5, 80 bits give 10 bytes.
    if (d.BlockWidth <= 1)
        return (width * d.BitsPerPixel) >> 3; // width < 2^32, bits < 2^8: no overflow
    // For block formats BytesPerPixel holds the bytes of one block, and a partly covered block is
    // stored whole. DXT1 at width 10 needs 3 blocks of 8 bytes, a pitch of 24.
    return ceilDiv(width, d.BlockWidth) * d.BytesPerPixel;
}

uint64_t size2D64(const detail::SPixelFormatDesc& d, uint64_t width, uint64_t height)
{
    // No pixels take no bytes, whatever the format's minimum slice size.
    if (width == 0 || height == 0)
        return 0;
    // For block formats the pitch covers a row of blocks, so the height must be counted in blocks
    // as well. DXT1 at 10 by 10 has 3 such rows of 24 bytes, 72 in total.
    const uint64_t rows = d.BlockHeight <= 1 ? height : ceilDiv(height, d.BlockHeight);
    const uint64_t size = mulSat(rows, pitch64(d, width));
    // The minimum applies to each slice separately. One 4 by 4 block of 4-bit PVRTC is 8 bytes but
    // occupies 32.
    return size < d.MinimumSize ? d.MinimumSize : size;
}

// A dimension at a mipmap level: shifted right, 0 from shifts the word cannot hold, then at least 1.
uint64_t levelDimension(uint32_t v, uint8_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined, hence the test first. A width of 5 gives
    // 2 at level 1 and, through the floor of 1, 1 at level 3.
    const uint32_t shifted = level >= 32 ? 0u : v >> level;
    return shifted == 0 ? 1u : shifted;
}

uint64_t mipmapSize64(const detail::SPixelFormatDesc& d, uint32_t width, uint32_t height, uint32_t depth,
                      uint8_t level, bool uniformPitch)
{
    // A uniform pitch keeps the full width at each level while height and depth still shrink.
    // R8G8B8A8 at 64 by 64 takes 32 * 32 * 4 = 4096 bytes at level 1 normally, and 64 * 32 * 4 =
    // 8192 with a uniform pitch.
    const uint64_t w = uniformPitch ? width : levelDimension(width, level);
    return mulSat(levelDimension(depth, level), size2D64(d, w, levelDimension(height, level)));
}

uint64_t chainSize64(const detail::SPixelFormatDesc& d, uint32_t width, uint32_t height, uint32_t depth,
                     uint8_t levelCount, bool uniformPitch)
{
    // Levels are summed from 0 up with no padding between them, and a count of 0 gives 0. R8G8B8A8
    // at 4 by 4 with three levels is 64 + 16 + 4 = 84 bytes.
    uint64_t total = 0;
    for (unsigned level = 0; level < levelCount; ++level)
        total = addSat(total, mipmapSize64(d, width, height, depth, static_cast<uint8_t>(level), uniformPitch));
    return total;
}

// Twiddled index without truncation: at most 32 interleaved pairs plus the rest of a 32-bit
// coordinate fit in 64 bits.
uint64_t twiddle64(uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    // The shorter side decides how many bit pairs interleave. Past that the grid is a run of
    // squares along the longer side, and the remaining high bits of that coordinate select the
    // square.
    const uint32_t m = width < height ? width : height;
    const uint64_t longer = height >= width ? y : x;
    uint64_t result = 0;
    unsigned n = 0;
    // Stops at the first n where 2^n reaches the shorter side; a side of 1 interleaves nothing and
    // leaves the longer coordinate as the index.
    for (; n < 32 && (uint64_t{1} << n) < m; ++n) {
        // Bits of y go to even positions and bits of x to odd ones. In a 4 by 4 grid, x = 1 and y
        // = 2 set bit 1 and bit 2, giving 6.
        result |= static_cast<uint64_t>((y >> n) & 1u) << (2 * n);
        result |= static_cast<uint64_t>((x >> n) & 1u) << (2 * n + 1);
    }
    // With n at 32 the shift by 2 * n would be 64, which is undefined. In a grid 8 wide and 4
    // high, x = 5 and y = 1 interleave to 3, then the rest of x, 5 >> 2 = 1, adds 1 << 4, giving
    // 19.
    if (n < 32)
        result |= (longer >> n) << (2 * n);
    return result;
}

} // namespace

// Finds the integer type that can carry a whole pixel. Packed and one-channel formats already have
// it as their component type; otherwise components are combined, so two 8-bit channels become a
// 16-bit word. Three 8-bit channels also answer EPCT_U32 although they fill only 3 bytes.
// Combinations with no such word, like RGBA16F, give EPCT_NONE.
uint8_t getPackedType(E_PIXEL_FORMAT format)
{
    const detail::SPixelFormatDesc& d = getDesc(format);
    const uint8_t t = d.ComponentType;
    if ((d.Flags & EPFF_PACKED) != 0 || d.ChannelCount == 1)
        return t;
    if (t == EPCT_U8) {
        if (d.ChannelCount == 2)
            return EPCT_U16;
        if (d.ChannelCount == 3 || d.ChannelCount == 4)
            return EPCT_U32;
    }
    if (t == EPCT_U16 && d.ChannelCount == 2)
        return EPCT_U32;
    return EPCT_NONE;
}

E_PIXEL_FORMAT getFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
{
    // The row number is returned as the enum value, so table rows must stay in enum order. All
    // four masks must match exactly and the first matching row wins, which makes row order matter
    // wherever formats share masks.
    for (uint32_t f = 0; f <= EPF_COUNT; ++f) {
        const uint32_t* m = detail::PFDTable[f].Masks;
        if (m[0] == redMask && m[1] == greenMask && m[2] == blueMask && m[3] == alphaMask)
            return static_cast<E_PIXEL_FORMAT>(f);
    }
    return EPF_UNKNOWN;
}

uint32_t computePitch(E_PIXEL_FORMAT format, uint32_t width)
{
    return narrow(pitch64(getDesc(format), width));
}

uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height)
{
    return narrow(size2D64(getDesc(format), width, height));
}

// Each slice is raised to the format's minimum size before the multiplication by depth, and a
// depth of 0 gives 0.
uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint32_t depth)
{
    return narrow(mulSat(depth, size2D64(getDesc(format), width, height)));
}

// A flat image is treated as a volume of depth 1, which stays 1 at each level.
uint32_t computeMipmapSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint8_t level,
                                  bool uniformPitch)
{
    return narrow(mipmapSize64(getDesc(format), width, height, 1, level, uniformPitch));
}

// Depth is halved per level along with width and height, so a volume 8 deep has 4 slices at level
// 1.
uint32_t computeMipmapSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint32_t depth,
                                  uint8_t level, bool uniformPitch)
{
    return narrow(mipmapSize64(getDesc(format), width, height, depth, level, uniformPitch));
}

uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint8_t levelCount,
                            bool uniformPitch)
{
    return narrow(chainSize64(getDesc(format), width, height, 1, levelCount, uniformPitch));
}

uint32_t computeSizeInBytes(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint32_t depth,
                            uint8_t levelCount, bool uniformPitch)
{
    return narrow(chainSize64(getDesc(format), width, height, depth, levelCount, uniformPitch));
}

// Fills table so that entry j names the source component that destination component j comes from.
// From B8G8R8A8 to R8G8B8A8 the entries become 2, 1, 0, 3. Entries for channels that are not
// mapped keep what the caller put there, so the caller must preset them.
uint8_t* computeRelativeSwizzleTable(E_PIXEL_FORMAT sourceFormat, E_PIXEL_FORMAT destinationFormat,
                                     uint8_t* table)
{
    if (table == nullptr)
        return nullptr;
    const detail::SPixelFormatDesc& s = getDesc(sourceFormat);
    const detail::SPixelFormatDesc& d = getDesc(destinationFormat);
    auto take = [&](int channel) {
        const uint8_t to = d.ComponentIndices[channel];
        if (to < 4) // 255: the destination lacks the channel
            table[to] = s.ComponentIndices[channel];
    };
    take(0);
    // Luminance formats give red, green and blue the same index, so mapping green and blue too
    // would overwrite the entry just taken from red.
    if ((d.Flags & EPFF_LUMINANCE) == 0) {
        take(1);
        take(2);
    }
    // Without alpha on both sides the alpha entry stays at the caller's preset, which lets the
    // caller recognise a missing channel.
    if ((s.Flags & EPFF_ALPHA) != 0 && (d.Flags & EPFF_ALPHA) != 0)
        take(3);
    return table;
}

// Reverses the bytes of each 16-bit or 32-bit component. A false result means nothing was written:
// the format is compressed, its components are single bytes, the data is flagged little-endian, or
// a pointer is missing for a non-zero size. Each word is read into a local buffer before being
// written, so source and destination may be the same memory.
bool swapBytes(E_PIXEL_FORMAT format, const void* source, uint32_t sizeInBytes, bool isLittleEndian,
               void* destination)
{
    const detail::SPixelFormatDesc& d = getDesc(format);
    if ((d.Flags & EPFF_COMPRESSED) != 0 || isLittleEndian || d.ComponentType == EPCT_U8)
        return false;
    if (sizeInBytes != 0 && (source == nullptr || destination == nullptr))
        return false;
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    // Rounds down to a multiple of 4: of 10 bytes, 8 go through the word loop and 2 remain.
    const uint32_t whole = sizeInBytes & ~3u;
    uint8_t b[4];
    if (d.ComponentType == EPCT_U16 || d.ComponentType == EPCT_F16) {
        for (uint32_t i = 0; i < whole; i += 4) {
            std::memcpy(b, in + i, 4);
            // Two 16-bit elements are handled per step, so bytes 1 2 3 4 become 2 1 4 3.
            const uint8_t swapped[4] = {b[1], b[0], b[3], b[2]};
            std::memcpy(out + i, swapped, 4);
        }
        // The 16-bit element after the last whole word, when the data holds all of it; a lone
        // trailing byte is left alone rather than swapped with the byte past the end.
        if (sizeInBytes - whole >= 2) {
            std::memcpy(b, in + whole, 2);
            const uint8_t swapped[2] = {b[1], b[0]};
            std::memcpy(out + whole, swapped, 2);
        }
        return true;
    }
    for (uint32_t i = 0; i < whole; i += 4) {
        std::memcpy(b, in + i, 4);
        // Here the word is one component and reverses whole: bytes 1 2 3 4 become 4 3 2 1.
        const uint8_t swapped[4] = {b[3], b[2], b[1], b[0]};
        std::memcpy(out + i, swapped, 4);
    }
    return true;
}

uint32_t twiddleUV(uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    // Grids of more than 2^16 elements on the shorter side have indices past 32 bits; only the low
    // bits are answered (no such PVRTC image exists).
    return static_cast<uint32_t>(twiddle64(width, height, x, y));
}

// Copies a rectangle of 8-byte blocks between two twiddled images. Positions are in pixels and
// snap outwards to whole blocks, the part outside either image is clipped away, and each remaining
// block is moved by its twiddled index in both grids.
void copyTwiddling(E_PIXEL_FORMAT format, const void* source, core::dimension2d<int> sourceSize,
                   core::rect<int> sourceRect, void* destination, core::dimension2d<int> destinationSize,
                   core::vector2d<int> destinationPos)
{
    // Matches the block size the table gives for each PVRTC format.
    constexpr uint64_t BlockBytes = 8;
    const detail::SPixelFormatDesc& d = getDesc(format);
    // A block side of 0 has to be turned away here because the code below divides by it.
    if (source == nullptr || destination == nullptr || d.BlockWidth == 0 || d.BlockHeight == 0)
        return;
    // The sizes are signed and are cast to unsigned further down, where a negative one would turn
    // into a huge grid.
    if (sourceSize.Width <= 0 || sourceSize.Height <= 0 || destinationSize.Width <= 0
        || destinationSize.Height <= 0)
        return;
    const int64_t bw = d.BlockWidth;
    const int64_t bh = d.BlockHeight;

    // Block grids as the twiddled order sees them (whole blocks only), and the blocks each buffer
    // really holds, which bound every access.
    const auto srcGridW = static_cast<uint32_t>(sourceSize.Width / bw);
    const auto srcGridH = static_cast<uint32_t>(sourceSize.Height / bh);
    const auto dstGridW = static_cast<uint32_t>(destinationSize.Width / bw);
    const auto dstGridH = static_cast<uint32_t>(destinationSize.Height / bh);
    // The minimum slice size counts as real storage: a 4 by 4 image in 4-bit PVRTC is a grid of
    // one block, yet its 32 bytes hold 4.
    const uint64_t srcBlocks = size2D64(d, static_cast<uint32_t>(sourceSize.Width),
                                        static_cast<uint32_t>(sourceSize.Height)) / BlockBytes;
    const uint64_t dstBlocks = size2D64(d, static_cast<uint32_t>(destinationSize.Width),
                                        static_cast<uint32_t>(destinationSize.Height)) / BlockBytes;

    // Floor and ceiling divisions that also hold for negative coordinates.
    auto floorDiv = [](int64_t v, int64_t b) { return v >= 0 ? v / b : -((-v + b - 1) / b); };
    auto ceilDivS = [&](int64_t v, int64_t b) { return -floorDiv(-v, b); };

    const int64_t dstX = floorDiv(destinationPos.X, bw);
    const int64_t dstY = floorDiv(destinationPos.Y, bh);
    // The upper left corner rounds down and the lower right rounds up, so pixels 2 to 6 with a
    // block width of 4 cover blocks 0 and 1.
    int64_t left = floorDiv(sourceRect.UpperLeftCorner.X, bw);
    int64_t top = floorDiv(sourceRect.UpperLeftCorner.Y, bh);
    int64_t right = ceilDivS(sourceRect.LowerRightCorner.X, bw);
    int64_t bottom = ceilDivS(sourceRect.LowerRightCorner.Y, bh);

    // Keep the walk to blocks that lie in both images, so an inverted or huge rectangle neither
    // loops for long nor reaches outside them.
    const int64_t srcExtentX = ceilDivS(sourceSize.Width, bw);
    const int64_t srcExtentY = ceilDivS(sourceSize.Height, bh);
    const int64_t dstExtentX = ceilDivS(destinationSize.Width, bw);
    const int64_t dstExtentY = ceilDivS(destinationSize.Height, bh);
    // The shifts must be taken before clipping moves left and top, or the clipped part would land
    // at the wrong destination.
    const int64_t shiftX = dstX - left; // destination block x = source block x + shiftX
    const int64_t shiftY = dstY - top;
    // The -shiftX term keeps u + shiftX from going below zero. A destination one block off the
    // left edge has a shift of -1, so the walk starts at source block 1.
    left = std::max({left, int64_t{0}, -shiftX});
    top = std::max({top, int64_t{0}, -shiftY});
    right = std::min({right, srcExtentX, dstExtentX - shiftX});
    bottom = std::min({bottom, srcExtentY, dstExtentY - shiftY});

    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    for (int64_t v = top; v < bottom; ++v) {
        for (int64_t u = left; u < right; ++u) {
            // The index of a block depends on the shape of its grid, so it is worked out for both
            // images. Neighbouring blocks are generally not adjacent in memory, which rules out
            // copying whole rows.
            const uint64_t from = twiddle64(srcGridW, srcGridH, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
            const uint64_t to = twiddle64(dstGridW, dstGridH, static_cast<uint32_t>(u + shiftX),
                                          static_cast<uint32_t>(v + shiftY));
            // Grids whose sides are not powers of two twiddle past their block count.
            if (from >= srcBlocks || to >= dstBlocks)
                continue;
            // memmove stays defined when both pointers name the same block, as they can if the two
            // images share one buffer.
            std::memmove(out + to * BlockBytes, in + from * BlockBytes, BlockBytes);
        }
    }
}

} // namespace lumora::video::pixel_format
