// Compressed sources reach convert here: ETC1 is decoded by the engine, PVRTC 1 by the software
// stand-in of the platform decompressor. Formats without a decoder (DXT, PVRTC-II, ATC, 3DC, ETC
// with alpha) are refused rather than handed to a decoder that would read them as another format.
#include "PixelConverters.h"
#include "video/image/PVRTCDecompress.h"

#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"

#include <algorithm>
#include <memory>
#include <new>

namespace lumora::video::pixel_format::detail {

namespace {

// The row comes from a block's 3-bit table number, the column from a pixel's 2-bit index, whose
// high bit picks the negative half and whose low bit picks the larger step. The column order must
// stay as it is.
constexpr int EtcModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// The first byte is widened to unsigned before the shift, since 24 places could push it into the
// sign bit of an int.
std::uint32_t bigEndian(const uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// One ETC1 block into a 4 x 4 block of R, G, B bytes (rows of 12 bytes).
void decodeEtc1Block(const uint8_t* block, uint8_t out[4][4][3])
{
    std::uint32_t const high = bigEndian(block), low = bigEndian(block + 4);
    int base[2][3];
    if (high & 2) { // differential
        for (int c = 0; c < 3; ++c) {
            int const shift = 27 - 8 * c;
            int const b5 = static_cast<int>((high >> shift) & 0x1F);
            int delta = static_cast<int>((high >> (shift - 3)) & 0x7);
            // The three bits are a signed number from -4 to 3, so 7 means -1. A sum outside 0 to
            // 31 is held at the nearer end, which keeps the widening below within 8 bits.
            delta = delta >= 4 ? delta - 8 : delta;
            int const second = std::clamp(b5 + delta, 0, 31);
            // Repeating the top bits in the low ones reaches the full range: 31 gives 248 | 7 =
            // 255 and 16 gives 128 | 4 = 132.
            base[0][c] = (b5 << 3) | (b5 >> 2);
            base[1][c] = (second << 3) | (second >> 2);
        }
    } else { // individual
        for (int c = 0; c < 3; ++c) {
            int const shift = 28 - 8 * c;
            // Multiplying by 17 writes the nibble twice: 15 gives 255 and 8 gives 136.
            base[0][c] = static_cast<int>((high >> shift) & 0xF) * 17;
            base[1][c] = static_cast<int>((high >> (shift - 4)) & 0xF) * 17;
        }
    }
    int const table[2] = {static_cast<int>((high >> 5) & 7), static_cast<int>((high >> 2) & 7)};
    bool const flip = (high & 1) != 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            // Pixels are numbered down the columns: x = 1, y = 2 is p = 6, whose index takes its
            // high bit from bit 22 of low and its low bit from bit 6. The flip bit decides whether
            // the two halves lie one above the other or side by side.
            int const p = x * 4 + y;
            int const index = static_cast<int>((((low >> (16 + p)) & 1) << 1) | ((low >> p) & 1));
            int const sub = flip ? (y >= 2) : (x >= 2);
            int const modifier = EtcModifiers[table[sub]][index];
            for (int c = 0; c < 3; ++c)
                out[y][x][c] = static_cast<uint8_t>(std::clamp(base[sub][c] + modifier, 0, 255));
        }
}

// ETC1 into R8G8B8 rows; partial blocks at the right and bottom edges are decoded whole and
// cut, so every pixel of the rectangle is written.
void decompressETC1(const uint8_t* source, uint32_t sourcePitch, uint8_t* target, uint32_t targetPitch,
                    uint32_t width, uint32_t height, bool flip)
{
    // Rounds up to whole blocks: a width of 5 needs 2, of which the second gives one column. The
    // source must hold all 8 bytes of such a partial block.
    uint32_t const blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    for (uint32_t by = 0; by < blocksY; ++by) {
        const uint8_t* row = source + std::size_t(by) * sourcePitch;
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            uint8_t pixels[4][4][3];
            decodeEtc1Block(row + std::size_t(bx) * 8, pixels);
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                uint32_t const ty = flip ? height - 1 - (by * 4 + y) : by * 4 + y;
                uint8_t* out = target + std::size_t(ty) * targetPitch + std::size_t(bx) * 12;
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    std::memcpy(out + x * 3, pixels[y][x], 3);
            }
        }
    }
}

bool isPVRTC1(E_PIXEL_FORMAT format)
{
    return format >= EPF_COMPRESSED_RGB_PVRTC_2BPP && format <= EPF_COMPRESSED_RGBA_PVRTC_4BPP;
}

} // namespace

bool decompress(E_PIXEL_FORMAT sourceFormat, const uint8_t* source, uint32_t sourcePitch,
                E_PIXEL_FORMAT destinationFormat, uint8_t* destination, uint32_t destinationPitch, uint32_t width,
                uint32_t height, bool flip)
{
    if (sourceFormat >= EPF_COMPRESSED_RGB_S3TC_DXT1 && sourceFormat <= EPF_COMPRESSED_RGBA_S3TC_DXT5) {
        os::Printer::log("decompression of DXT formats not implemented", ELL_ERROR);
        return false;
    }
    // Both ETC values hold plain ETC1 blocks.
    if (sourceFormat == EPF_COMPRESSED_RGB8_ETC || sourceFormat == EPF_COMPRESSED_RGB8_ETC_2) {
        if (destinationFormat == EPF_R8G8B8) {
            decompressETC1(source, sourcePitch, destination, destinationPitch, width, height, flip);
            return true;
        }
        // Other destination formats are reached through tightly packed R8G8B8 rows. The decoding
        // step already applies the flip, so convert is given false; flipping twice would turn the
        // image back.
        std::size_t const bytes = std::size_t(width) * 3 * height;
        std::unique_ptr<uint8_t[]> temporary(new (std::nothrow) uint8_t[bytes]);
        if (!temporary)
            return false;
        decompressETC1(source, sourcePitch, temporary.get(), width * 3, width, height, flip);
        return convert(EPF_R8G8B8, temporary.get(), width * 3, destinationFormat, destination, destinationPitch,
                       width, height, false);
    }
    if (!isPVRTC1(sourceFormat)) {
        os::Printer::log("decompression not available", core::getString(sourceFormat), ELL_ERROR);
        return false;
    }
    // The decoder is given no pitch, so the source can't have padding between its rows of blocks.
    if (sourcePitch != computePitch(sourceFormat, width)) {
        os::Printer::log("decompressing PVRTC formats with non \"natural\" pitch size not supported", ELL_ERROR);
        return false;
    }
    std::size_t const sourceSize = computeSizeInBytes(sourceFormat, width, height);
    // The decoder isn't told a target pitch either, so it can write straight to the destination
    // only if the rows there are packed at width * 4 bytes.
    bool const direct = destinationFormat == EPF_R8G8B8A8 && destinationPitch == width * 4;
    std::unique_ptr<uint8_t[]> temporary;
    uint8_t* target = destination;
    if (!direct) {
        os::Printer::log("slow path decompression",
                         "destination is not R8G8B8A8 or does not have the \"natural\" pitch of that format",
                         ELL_WARNING);
        temporary.reset(new (std::nothrow) uint8_t[std::size_t(width) * height * 4]);
        if (!temporary)
            return false;
        target = temporary.get();
    }
    bool const twoBits = sourceFormat == EPF_COMPRESSED_RGB_PVRTC_2BPP || sourceFormat == EPF_COMPRESSED_RGBA_PVRTC_2BPP;
    PVRTCDecompress(source, sourceSize, twoBits, width, height, target);
    // A direct decode that needs flipping goes through convert with the same memory as source and
    // destination, so this relies on convert working in place. A direct decode without a flip is
    // already finished.
    if (temporary || flip)
        return convert(EPF_R8G8B8A8, target, width * 4, destinationFormat, destination, destinationPitch, width,
                       height, flip);
    return true;
}

} // namespace lumora::video::pixel_format::detail
