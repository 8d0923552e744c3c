/*
 * Moves rectangles of pixels between images that may differ in format, pitch and size, and expands
 * palette indices into colours. The plain copy clips its rectangle, then sends PVRTC to
 * copyTwiddling and what else it accepts to convert. The scaling copy takes an area only if it
 * fits whole and passes its corner addresses to convertScaling, which averages source pixels by
 * covered area. Formats the averaging loop can't handle byte by byte go through temporary R8G8B8A8
 * images. The void functions report nothing, so a refused request simply draws nothing.
 */
#include "lumora/video/image/PixelFormatCopy.h"

#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace lumora::video::pixel_format {

namespace {

// Relies on the enum keeping these values consecutive: a format inserted between the two ends
// would count as PVRTC too.
bool isPVRTC(E_PIXEL_FORMAT format)
{
    return format >= EPF_COMPRESSED_RGB_PVRTC_2BPP && format <= EPF_COMPRESSED_RGBA_PVRTCII_4BPP;
}

bool isCompressed(E_PIXEL_FORMAT format)
{
    return (detail::getDesc(format).Flags & EPFF_COMPRESSED) != 0;
}

// The size is 64-bit so that pitch times height can be checked before it wraps: 65536 * 65536 is
// refused here, where 32 bits would give 0. A failed allocation also gives null, so callers test
// just the pointer.
std::unique_ptr<uint8_t[]> allocate(std::uint64_t bytes)
{
    if (bytes == 0 || bytes > 0xFFFFFFFFull)
        return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<std::size_t>(bytes)]);
}

} // namespace

// Entries are copied unchanged, so the destination pixels are in the palette's format. No index is
// checked against a palette size: the palette must hold 2 to the power bitsPerIndex entries, such
// as 16 for 4 bits.
bool unpackPalettized(const void* source, uint32_t sourcePitch, uint8_t bitsPerIndex, E_PIXEL_FORMAT paletteFormat,
                      const void* palette, void* destination, uint32_t destinationPitch, uint32_t width,
                      uint32_t height, bool flip)
{
    if (source == destination) {
        os::Printer::log("in-place unpacking of palettized image not supported", ELL_ERROR);
        return false;
    }
    uint32_t const b = bitsPerIndex;
    // For a power of two b & (b - 1) is 0, while 6 & 5 = 4 is refused. Zero passes too; the loop
    // then reads no index and gives every pixel palette entry 0.
    if ((b & (b - 1)) != 0 || b > 8) {
        os::Printer::log("invalid bpp value", "should be 1, 2, 4 or 8", ELL_ERROR);
        return false;
    }
    uint32_t const entry = detail::getDesc(paletteFormat).BytesPerPixel;
    if (entry != 1 && entry != 2 && entry != 4) {
        os::Printer::log("palette format not supported", core::getString(paletteFormat), ELL_ERROR);
        return false;
    }
    const auto* src = static_cast<const uint8_t*>(source);
    const auto* pal = static_cast<const uint8_t*>(palette);
    auto* dst = static_cast<uint8_t*>(destination);
    uint32_t const mask = (1u << b) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + std::size_t(y) * sourcePitch;
        uint8_t* out = dst + std::size_t(flip ? height - 1 - y : y) * destinationPitch;
        uint32_t bit = 0; // bits taken from the row so far
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t index = 0;
            if (b != 0) {
                // Indices are packed from the high bits down. With 4 bits, pixel 0 has shift 8 - 4
                // - 0 = 4 and takes the high nibble, pixel 1 has bit = 4 and shift 0 and takes the
                // low one.
                uint32_t const shift = 8 - b - (bit & 7);
                index = (in[bit >> 3] >> shift) & mask;
                bit += b;
            }
            std::memcpy(out + std::size_t(x) * entry, pal + std::size_t(index) * entry, entry);
        }
    }
    return true;
}

// The source rectangle and the position x, y where its corner lands are clipped in step. A cut at
// the left or top moves both by the same amount, so the remaining pixels keep their place; a cut
// at the right or bottom only shrinks the rectangle.
void copy(const void* source, E_PIXEL_FORMAT sourceFormat, uint32_t sourcePitch, core::dimension2d<int> sourceSize,
          void* destination, E_PIXEL_FORMAT destinationFormat, uint32_t destinationPitch,
          core::dimension2d<int> destinationSize, core::vector2d<int> destinationPos, core::rect<int> sourceRect,
          const core::rect<int>* clipRect)
{
    if (source == nullptr || destination == nullptr)
        return;
    // The clip never reaches outside the destination, nor the source rectangle outside the
    // source: either would read or write past the caller's blocks.
    core::rect<int> clip =
        clipRect != nullptr ? *clipRect : core::rect<int>(0, 0, destinationSize.Width, destinationSize.Height);
    clip.UpperLeftCorner.X = std::max(clip.UpperLeftCorner.X, 0);
    clip.UpperLeftCorner.Y = std::max(clip.UpperLeftCorner.Y, 0);
    clip.LowerRightCorner.X = std::min(clip.LowerRightCorner.X, destinationSize.Width);
    clip.LowerRightCorner.Y = std::min(clip.LowerRightCorner.Y, destinationSize.Height);
    core::rect<int> src = sourceRect;
    int x = destinationPos.X, y = destinationPos.Y;
    // The target moves along with the cut: a left edge of -3 drawn at x = 10 becomes a left edge
    // of 0 drawn at x = 13.
    if (src.UpperLeftCorner.X < 0) {
        x -= src.UpperLeftCorner.X;
        src.UpperLeftCorner.X = 0;
    }
    if (src.UpperLeftCorner.Y < 0) {
        y -= src.UpperLeftCorner.Y;
        src.UpperLeftCorner.Y = 0;
    }
    src.LowerRightCorner.X = std::min(src.LowerRightCorner.X, sourceSize.Width);
    src.LowerRightCorner.Y = std::min(src.LowerRightCorner.Y, sourceSize.Height);

    // A position equal to the right or bottom clip edge gets through, but the trimming below then
    // leaves a size of 0, which the later test rejects.
    if (x > clip.LowerRightCorner.X || y > clip.LowerRightCorner.Y)
        return;
    if (x < clip.UpperLeftCorner.X) {
        src.UpperLeftCorner.X += clip.UpperLeftCorner.X - x;
        x = clip.UpperLeftCorner.X;
    }
    if (y < clip.UpperLeftCorner.Y) {
        src.UpperLeftCorner.Y += clip.UpperLeftCorner.Y - y;
        y = clip.UpperLeftCorner.Y;
    }
    // With x = 90, width 20 and a clip edge of 100, the rectangle narrows by 10. This has to
    // follow the left and top cuts, which change both x and the width.
    if (x + src.getWidth() > clip.LowerRightCorner.X)
        src.LowerRightCorner.X -= x + src.getWidth() - clip.LowerRightCorner.X;
    if (y + src.getHeight() > clip.LowerRightCorner.Y)
        src.LowerRightCorner.Y -= y + src.getHeight() - clip.LowerRightCorner.Y;
    int const w = src.getWidth(), h = src.getHeight();
    // A rectangle that starts beyond the source's right edge has a negative width by now. It must
    // be stopped before the casts to uint32_t, which would make it huge.
    if (w <= 0 || h <= 0)
        return;

    // PVRTC is copied only into the same format; with another destination format nothing is
    // written.
    if (isPVRTC(sourceFormat)) {
        if (destinationFormat == sourceFormat)
            copyTwiddling(sourceFormat, source, sourceSize, src, destination, destinationSize,
                          core::vector2d<int>(x, y));
        return;
    }
    // Other block formats have no addressable pixel inside a block row, and a compressed
    // destination is refused by convert anyway.
    if ((isCompressed(sourceFormat) && (src.UpperLeftCorner.X != 0 || src.UpperLeftCorner.Y != 0))
        || isCompressed(destinationFormat))
        return;
    uint32_t const sbpp = detail::getDesc(sourceFormat).BytesPerPixel;
    uint32_t const dbpp = detail::getDesc(destinationFormat).BytesPerPixel;
    // For a compressed source the corner is (0, 0) at this point, so both offsets are zero and
    // sbpp has no effect; it matters only for uncompressed formats.
    const auto* from = static_cast<const uint8_t*>(source) + std::size_t(src.UpperLeftCorner.Y) * sourcePitch
        + std::size_t(src.UpperLeftCorner.X) * sbpp;
    auto* to = static_cast<uint8_t*>(destination) + std::size_t(y) * destinationPitch + std::size_t(x) * dbpp;
    convert(sourceFormat, from, sourcePitch, destinationFormat, to, destinationPitch, static_cast<uint32_t>(w),
            static_cast<uint32_t>(h), false);
}

void copy(const void* source, E_PIXEL_FORMAT sourceFormat, uint32_t sourcePitch, core::dimension2d<int> sourceSize,
          void* destination, E_PIXEL_FORMAT destinationFormat, uint32_t destinationPitch,
          core::dimension2d<int> destinationSize, core::vector2d<int> destinationPos)
{
    copy(source, sourceFormat, sourcePitch, sourceSize, destination, destinationFormat, destinationPitch,
         destinationSize, destinationPos, core::rect<int>(0, 0, sourceSize.Width, sourceSize.Height), nullptr);
}

// Each destination pixel averages the source area it covers. Going from 3 pixels to 2 the ratio is
// 1.5, so the first covers 0 to 1.5 and takes pixel 0 with weight 1 and pixel 1 with weight 0.5. A
// pitch of 0 stands for the one computePitch gives.
void convertScaling(const void* source, uint32_t sourceWidth, uint32_t sourceHeight, E_PIXEL_FORMAT sourceFormat,
                    uint32_t sourcePitch, void* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                    E_PIXEL_FORMAT destinationFormat, uint32_t destinationPitch, int32_t bias)
{
    if (destination == nullptr || destinationWidth == 0 || destinationHeight == 0 || source == nullptr
        || sourceWidth == 0 || sourceHeight == 0)
        return;
    if (destinationPitch == 0)
        destinationPitch = computePitch(destinationFormat, destinationWidth);
    if (sourcePitch == 0)
        sourcePitch = computePitch(sourceFormat, sourceWidth);
    if (sourceWidth == destinationWidth && sourceHeight == destinationHeight && bias == 0) {
        convert(sourceFormat, source, sourcePitch, destinationFormat, destination, destinationPitch, destinationWidth,
                destinationHeight, false);
        return;
    }
    // The averaging loop reads and writes four separate bytes per pixel, so packed formats and
    // those not 32 bits wide need an R8G8B8A8 copy.
    auto needsWorkCopy = [](E_PIXEL_FORMAT f) {
        const auto& d = detail::getDesc(f);
        return (d.Flags & EPFF_PACKED) != 0 || d.BitsPerPixel != 32;
    };

    std::unique_ptr<uint8_t[]> sourceTemp;
    const auto* src = static_cast<const uint8_t*>(source);
    E_PIXEL_FORMAT srcFormat = sourceFormat;
    uint32_t srcPitch = sourcePitch;
    if (needsWorkCopy(sourceFormat)) {
        srcPitch = computePitch(EPF_R8G8B8A8, sourceWidth);
        sourceTemp = allocate(std::uint64_t(srcPitch) * sourceHeight);
        if (!sourceTemp
            || !convert(sourceFormat, source, sourcePitch, EPF_R8G8B8A8, sourceTemp.get(), srcPitch, sourceWidth,
                        sourceHeight, false))
            return;
        src = sourceTemp.get();
        srcFormat = EPF_R8G8B8A8;
    }
    std::unique_ptr<uint8_t[]> destinationTemp;
    auto* dst = static_cast<uint8_t*>(destination);
    E_PIXEL_FORMAT dstFormat = destinationFormat;
    uint32_t dstPitch = destinationPitch;
    // The loop fills this temporary and convert writes the real format at the end. Until then the
    // caller's memory is untouched, so a failed allocation leaves it as it was.
    if (needsWorkCopy(destinationFormat)) {
        dstPitch = computePitch(EPF_R8G8B8A8, destinationWidth);
        destinationTemp = allocate(std::uint64_t(dstPitch) * destinationHeight);
        if (!destinationTemp)
            return;
        dst = destinationTemp.get();
        dstFormat = EPF_R8G8B8A8;
    }
    uint8_t swizzle[4] = {0, 1, 2, 3};
    // Entry k names the source channel for destination channel k. It depends on the working
    // formats, so it has to follow both replacements above.
    computeRelativeSwizzleTable(srcFormat, dstFormat, swizzle);

    float const rx = static_cast<float>(sourceWidth) / static_cast<float>(destinationWidth);
    float const ry = static_cast<float>(sourceHeight) / static_cast<float>(destinationHeight);
    float y0 = 0.0f;
    for (uint32_t j = 0; j < destinationHeight; ++j) {
        float const y1 = static_cast<float>(j + 1) * ry;
        // The small addition keeps an edge that rounding left just under a whole number, such as
        // 2.99999, from starting at row 2 instead of 3.
        auto const fy = static_cast<uint32_t>(std::floor(y0 + 0.0001f));
        float x0 = 0.0f;
        uint8_t* out = dst + std::size_t(j) * dstPitch;
        for (uint32_t i = 0; i < destinationWidth; ++i) {
            float const x1 = static_cast<float>(i + 1) * rx;
            auto const fx = static_cast<uint32_t>(std::floor(x0 + 0.0001f));
            float sum[4] = {0, 0, 0, 0};
            float total = 0.0f;
            // Rounding can put the last edge a hair past the source; the loops stop at its last
            // row and column.
            for (uint32_t sy = fy; sy < sourceHeight && static_cast<float>(sy) < y1; ++sy) {
                float wy = 1.0f;
                // A row cut by the upper edge counts from y0 to its end, one cut by the lower edge
                // from its start to y1. When enlarging, both edges can lie in one row; the weight
                // then exceeds the real overlap, but with a single row it cancels for the pixel
                // values when divided by total.
                if (y0 > static_cast<float>(sy))
                    wy = static_cast<float>(sy + 1) - y0;
                else if (static_cast<float>(sy + 1) > y1)
                    wy = y1 - static_cast<float>(sy);
                const uint8_t* row = src + std::size_t(sy) * srcPitch;
                for (uint32_t sx = fx; sx < sourceWidth && static_cast<float>(sx) < x1; ++sx) {
                    float wx = 1.0f;
                    if (x0 > static_cast<float>(sx))
                        wx = static_cast<float>(sx + 1) - x0;
                    else if (static_cast<float>(sx + 1) > x1)
                        wx = x1 - static_cast<float>(sx);
                    float const weight = wx * wy;
                    const uint8_t* p = row + std::size_t(sx) * 4;
                    if (weight == 1.0f) {
                        for (int k = 0; k < 4; ++k)
                            sum[k] += p[k];
                    } else {
                        for (int k = 0; k < 4; ++k)
                            sum[k] += weight * p[k];
                    }
                    total += weight;
                }
            }
            for (int k = 0; k < 4; ++k) {
                // The bias is added to the sum, not to the average, so its effect shrinks with the
                // area: with a total of 4, a bias of 2 adds 0.5. A total of 0 gives 0 rather than
                // a division by zero, and & 3 keeps the index inside sum.
                float const v = total > 0.0f ? (static_cast<float>(bias) + sum[swizzle[k] & 3]) / total : 0.0f;
                out[std::size_t(i) * 4 + k] = static_cast<uint8_t>(vnf::SaturateCast<uint32_t>(v) & 0xFFu);
            }
            x0 = x1;
        }
        y0 = y1;
    }
    if (destinationTemp)
        convert(EPF_R8G8B8A8, destinationTemp.get(), dstPitch, destinationFormat, destination, destinationPitch,
                destinationWidth, destinationHeight, false);
}

// Unlike copy, this trims neither rectangle: the whole area is drawn or nothing is. Compressed
// formats are refused on both sides, as the start addresses are worked out per pixel.
void copyScaling(const void* source, E_PIXEL_FORMAT sourceFormat, uint32_t sourcePitch,
                 core::dimension2d<int> sourceSize, void* destination, E_PIXEL_FORMAT destinationFormat,
                 uint32_t destinationPitch, core::dimension2d<int> destinationSize, core::vector2d<int> destinationPos,
                 core::dimension2d<int> scaledSize, core::rect<int> sourceRect, const core::rect<int>* clipRect)
{
    if (source == nullptr || destination == nullptr)
        return;
    core::rect<int> clip =
        clipRect != nullptr ? *clipRect : core::rect<int>(0, 0, destinationSize.Width, destinationSize.Height);
    clip.UpperLeftCorner.X = std::max(clip.UpperLeftCorner.X, 0);
    clip.UpperLeftCorner.Y = std::max(clip.UpperLeftCorner.Y, 0);
    clip.LowerRightCorner.X = std::min(clip.LowerRightCorner.X, destinationSize.Width);
    clip.LowerRightCorner.Y = std::min(clip.LowerRightCorner.Y, destinationSize.Height);
    if (destinationPos.X > clip.LowerRightCorner.X || destinationPos.Y > clip.LowerRightCorner.Y
        || isCompressed(sourceFormat) || isCompressed(destinationFormat))
        return;
    if (scaledSize.Width <= 0 || scaledSize.Height <= 0 || sourceRect.getWidth() <= 0 || sourceRect.getHeight() <= 0)
        return;
    // An area crossing the clip edge is not drawn, nor a rectangle reaching outside the source.
    if (destinationPos.X < clip.UpperLeftCorner.X || destinationPos.Y < clip.UpperLeftCorner.Y
        || destinationPos.X + scaledSize.Width > clip.LowerRightCorner.X
        || destinationPos.Y + scaledSize.Height > clip.LowerRightCorner.Y)
        return;
    if (sourceRect.UpperLeftCorner.X < 0 || sourceRect.UpperLeftCorner.Y < 0
        || sourceRect.LowerRightCorner.X > sourceSize.Width || sourceRect.LowerRightCorner.Y > sourceSize.Height)
        return;
    uint32_t const sbpp = detail::getDesc(sourceFormat).BytesPerPixel;
    uint32_t const dbpp = detail::getDesc(destinationFormat).BytesPerPixel;
    const auto* from = static_cast<const uint8_t*>(source) + std::size_t(sourceRect.UpperLeftCorner.Y) * sourcePitch
        + std::size_t(sourceRect.UpperLeftCorner.X) * sbpp;
    auto* to = static_cast<uint8_t*>(destination) + std::size_t(destinationPos.Y) * destinationPitch
        + std::size_t(destinationPos.X) * dbpp;
    // The sizes are those of the rectangles but the pitches those of the whole images, so each row
    // step passes over the pixels beside the rectangle. Callers must therefore give real pitches,
    // not 0.
    convertScaling(from, static_cast<uint32_t>(sourceRect.getWidth()), static_cast<uint32_t>(sourceRect.getHeight()),
                   sourceFormat, sourcePitch, to, static_cast<uint32_t>(scaledSize.Width),
                   static_cast<uint32_t>(scaledSize.Height), destinationFormat, destinationPitch, 0);
}

} // namespace lumora::video::pixel_format
