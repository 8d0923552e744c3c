/*
 * Converts images between pixel formats, row by row with optional vertical flip. The entry point,
 * convert, checks the formats, pitches and pointers, then picks one route: a plain copy for equal
 * formats, decompression, luminance conversion, a component swizzle, or the packed converter. The
 * helpers ahead of it implement the copy and swizzle routes and rely on those checks having
 * passed. Swizzles turn the table from computeRelativeSwizzleTable into loops specialised by
 * component size and count, with a faster path for four 8-bit components. Refusals made here
 * through refuse are logged as errors and return false.
 */
#include "lumora/video/image/PixelFormatConversion.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "PixelConverters.h"
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumora::video::pixel_format {

using detail::SPixelFormatDesc;

namespace {

// Gives back false so that a caller can log and fail in a single return statement.
bool refuse(const char* text, const char* detail = nullptr)
{
    if (detail != nullptr)
        os::Printer::log(text, detail, ELL_ERROR);
    else
        os::Printer::log(text, ELL_ERROR);
    return false;
}

// Equal formats: a copy, or a vertical flip.
bool copySameFormat(E_PIXEL_FORMAT format, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                    uint32_t width, uint32_t height, bool flip)
{
    const SPixelFormatDesc& d = detail::getDesc(format);
    const bool compressed = (d.Flags & EPFF_COMPRESSED) != 0;
    // A flip here only reorders rows of blocks, while the pixel rows inside each block would keep
    // their old order.
    if (compressed && flip)
        return refuse("flipping compressed pixel format not supported");
    if (width == 0 || height == 0)
        return true;
    const std::size_t rowBytes = computePitch(format, width);
    // Every row of blocks the image holds, a partial bottom one included.
    const std::size_t rows = d.BlockHeight <= 1 ? height : (std::size_t(height) + d.BlockHeight - 1) / d.BlockHeight;

    // The same address means in-place work, where memcpy of a row onto itself has to be avoided
    // and a flip must exchange rows.
    if (static_cast<const void*>(src) == static_cast<const void*>(dst)) {
        if (srcPitch != dstPitch)
            return refuse("Bad conversion parameters", "in-place conversion with different pitch");
        if (!flip)
            return true;
        // Rows swap through a spare row: whole-row copies rather than a byte at a time.
        std::vector<uint8_t> spare(rowBytes);
        // Rows are exchanged from both ends until the indices meet: of 5 rows, 0 swaps with 4, 1
        // with 3, and row 2 stays. The early return for a zero height guarantees at least one row,
        // so rows - 1 cannot wrap.
        for (std::size_t t = 0, b = rows - 1; t < b; ++t, --b) {
            std::memcpy(spare.data(), dst + t * dstPitch, rowBytes);
            std::memcpy(dst + t * dstPitch, dst + b * dstPitch, rowBytes);
            std::memcpy(dst + b * dstPitch, spare.data(), rowBytes);
        }
        return true;
    }
    if (!flip && srcPitch == rowBytes && dstPitch == rowBytes) {
        // Contiguous images: the whole image, so a slice held to its minimum size travels whole.
        std::memcpy(dst, src, computeSizeInBytes(format, width, height));
        return true;
    }
    // Only rowBytes are copied per row, so padding between destination rows is left as it was.
    // With flip, source row i goes to row rows - 1 - i.
    for (std::size_t i = 0; i < rows; ++i)
        std::memcpy(dst + (flip ? rows - 1 - i : i) * dstPitch, src + i * srcPitch, rowBytes);
    return true;
}

// Destination component j of every pixel is source component table[j]; components the source
// lacks read as 0.
template <int E, int SrcComponents, int DstComponents>
bool swizzleImpl(const uint8_t* table, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                 uint32_t width, uint32_t height, bool flip)
{
    uint8_t from[DstComponents];
    // The table holds 255 for a missing component. Mapping that to index SrcComponents points it
    // at the extra zeroed element of the buffer below, so the pixel loop needs no branch.
    for (int j = 0; j < DstComponents; ++j)
        from[j] = table[j] < SrcComponents ? table[j] : SrcComponents; // the zero slot
    return detail::forEachPixel<E * SrcComponents, E * DstComponents>(
        src, srcPitch, dst, dstPitch, width, height, flip, [&from](const uint8_t* in, uint8_t* out) {
            // The pixel is copied out in full before any component is written, so output may
            // overwrite the input pixel.
            uint8_t components[(SrcComponents + 1) * E] = {};
            std::memcpy(components, in, SrcComponents * E);
            for (int j = 0; j < DstComponents; ++j)
                std::memcpy(out + j * E, components + from[j] * E, E);
        });
}

// Four 8-bit components to four: each destination byte j is source byte from[j], or 0 for the
// zero slot (4). On a little-endian word that is a shift and a mask per byte; swapping red and
// blue (RGBA and BGRA either way) is the common case and gets its own loop.
struct SByteSwizzle {
    // Right shift that brings the wanted source byte down to the lowest 8 bits.
    uint32_t Shift[4];
    uint32_t Keep[4]; // 0xFF, or 0 for the zero slot
};

// For table 1, 2, 3, 0 (A8R8G8B8 to R8G8B8A8) the shifts are 8, 16, 24 and 0, so the word
// 0x40302010 becomes 0x10403020.
inline uint32_t swizzleWord(const SByteSwizzle& z, uint32_t w)
{
    return (((w >> z.Shift[0]) & z.Keep[0])) | (((w >> z.Shift[1]) & z.Keep[1]) << 8)
        | (((w >> z.Shift[2]) & z.Keep[2]) << 16) | (((w >> z.Shift[3]) & z.Keep[3]) << 24);
}

// Green and alpha stay in place while bytes 0 and 2 trade positions: 0x44332211 becomes
// 0x44112233. Applying it twice restores the word, which is why one function serves both
// directions.
inline uint32_t swapRedBlue(uint32_t w)
{
    return (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
}

// Whole row; every step reads its pixels before writing them, so a row may be its own output.
template <bool SwapRedBlue>
void swizzleRow4x8(const SByteSwizzle& z, const uint8_t* in, uint8_t* out, uint32_t width)
{
    uint32_t x = 0;
#if defined(__SSE2__)
    if constexpr (SwapRedBlue) {
        const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
        const __m128i low = _mm_set1_epi32(0xFF);
        // Takes 8 pixels a step as two registers, both loaded before either is stored. A row of 10
        // pixels leaves 2 for the scalar loop at the end.
        for (; x + 8 <= width; x += 8) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::size_t(x) * 4));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::size_t(x) * 4 + 16));
            a = _mm_or_si128(_mm_and_si128(a, greenAlpha),
                             _mm_or_si128(_mm_and_si128(_mm_srli_epi32(a, 16), low), _mm_slli_epi32(_mm_and_si128(a, low), 16)));
            b = _mm_or_si128(_mm_and_si128(b, greenAlpha),
                             _mm_or_si128(_mm_and_si128(_mm_srli_epi32(b, 16), low), _mm_slli_epi32(_mm_and_si128(b, low), 16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(x) * 4), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(x) * 4 + 16), b);
        }
    } else {
        __m128i shift[4], keep[4];
        for (int j = 0; j < 4; ++j) {
            // The shift counts are known only at run time, so they sit in registers for
            // _mm_srl_epi32, which applies one count to each of the four pixels.
            shift[j] = _mm_cvtsi32_si128(int(z.Shift[j]));
            keep[j] = _mm_set1_epi32(int(z.Keep[j]));
        }
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::size_t(x) * 4));
            // Each step isolates one source byte at the bottom of every pixel and moves it to its
            // destination byte, the same arithmetic as swizzleWord on four pixels at once.
            __m128i r = _mm_and_si128(_mm_srl_epi32(v, shift[0]), keep[0]);
            r = _mm_or_si128(r, _mm_slli_epi32(_mm_and_si128(_mm_srl_epi32(v, shift[1]), keep[1]), 8));
            r = _mm_or_si128(r, _mm_slli_epi32(_mm_and_si128(_mm_srl_epi32(v, shift[2]), keep[2]), 16));
            r = _mm_or_si128(r, _mm_slli_epi32(_mm_and_si128(_mm_srl_epi32(v, shift[3]), keep[3]), 24));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(x) * 4), r);
        }
    }
#endif
    // Finishes the pixels left over from the vector loops, or does the whole row when SSE2 is not
    // available. memcpy keeps the access valid for rows that are not 4-byte aligned.
    for (; x < width; ++x) {
        uint32_t w;
        std::memcpy(&w, in + std::size_t(x) * 4, 4);
        w = SwapRedBlue ? swapRedBlue(w) : swizzleWord(z, w);
        std::memcpy(out + std::size_t(x) * 4, &w, 4);
    }
}

bool swizzle4x8(const uint8_t* table, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                uint32_t width, uint32_t height, bool flip)
{
    SByteSwizzle z{};
    for (int j = 0; j < 4; ++j) {
        const bool present = table[j] < 4;
        // A missing component gets shift 0 and relies on the zero mask; shifting by 255 * 8 would
        // be undefined.
        z.Shift[j] = present ? table[j] * 8u : 0u;
        z.Keep[j] = present ? 0xFFu : 0u;
    }
    // This table arises for R8G8B8A8 and B8G8R8A8 in either direction. A8R8G8B8 to A8B8G8R8 gives
    // 0, 3, 2, 1 instead and uses the general loop.
    if (table[0] == 2 && table[1] == 1 && table[2] == 0 && table[3] == 3)
        return detail::forEachRow<4, 4>(src, srcPitch, dst, dstPitch, width, height, flip,
                                        [&z](const uint8_t* in, uint8_t* out, uint32_t n) { swizzleRow4x8<true>(z, in, out, n); });
    return detail::forEachRow<4, 4>(src, srcPitch, dst, dstPitch, width, height, flip,
                                    [&z](const uint8_t* in, uint8_t* out, uint32_t n) { swizzleRow4x8<false>(z, in, out, n); });
}

// Second half of the dispatch that turns run-time component counts into template arguments, so the
// pixel loops are compiled with fixed sizes.
template <int E, int SrcComponents>
bool swizzleTo(int dstComponents, const uint8_t* table, const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
               uint32_t dstPitch, uint32_t width, uint32_t height, bool flip)
{
    switch (dstComponents) {
    case 2: return swizzleImpl<E, SrcComponents, 2>(table, src, srcPitch, dst, dstPitch, width, height, flip);
    case 3: return swizzleImpl<E, SrcComponents, 3>(table, src, srcPitch, dst, dstPitch, width, height, flip);
    case 4: return swizzleImpl<E, SrcComponents, 4>(table, src, srcPitch, dst, dstPitch, width, height, flip);
    default: return false; // one-channel destinations are not served
    }
}

// Fixes the source count first and leaves the destination count to swizzleTo. An unsupported pair
// returns false without a log entry.
template <int E>
bool swizzleSized(int srcComponents, int dstComponents, const uint8_t* table, const uint8_t* src,
                  uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height, bool flip)
{
    switch (srcComponents) {
    case 1: return swizzleTo<E, 1>(dstComponents, table, src, srcPitch, dst, dstPitch, width, height, flip);
    case 2: return swizzleTo<E, 2>(dstComponents, table, src, srcPitch, dst, dstPitch, width, height, flip);
    case 3: return swizzleTo<E, 3>(dstComponents, table, src, srcPitch, dst, dstPitch, width, height, flip);
    case 4: return swizzleTo<E, 4>(dstComponents, table, src, srcPitch, dst, dstPitch, width, height, flip);
    default: return false;
    }
}

bool swizzle(E_PIXEL_FORMAT s, const uint8_t* src, uint32_t srcPitch, E_PIXEL_FORMAT d, uint8_t* dst,
             uint32_t dstPitch, uint32_t width, uint32_t height, bool flip)
{
    const SPixelFormatDesc& sd = detail::getDesc(s);
    const SPixelFormatDesc& dd = detail::getDesc(d);
    // Bytes per component, taken from the source alone: convert comes here only when both formats
    // share a component type.
    int e = 0;
    switch (sd.ComponentType) {
    case EPCT_U8: e = 1; break;
    case EPCT_U16:
    case EPCT_F16: e = 2; break;
    case EPCT_U32:
    case EPCT_F32: e = 4; break;
    default: return false;
    }
    // Preset because computeRelativeSwizzleTable leaves unmapped entries untouched, and 255 is
    // what the swizzles read as missing.
    uint8_t table[4] = {255, 255, 255, 255};
    computeRelativeSwizzleTable(s, d, table);
    const int srcComponents = sd.BytesPerPixel / e;
    const int dstComponents = dd.ChannelCount;
    if (dd.BytesPerPixel != dstComponents * e)
        return false; // not made of whole components
    // The fast path finds byte j by shifting a loaded word by 8 * j, which holds only if the first
    // byte in memory is the lowest.
    if (e == 1 && srcComponents == 4 && dstComponents == 4 && (std::endian::native == std::endian::little))
        return swizzle4x8(table, src, srcPitch, dst, dstPitch, width, height, flip);
    switch (e) {
    case 1: return swizzleSized<1>(srcComponents, dstComponents, table, src, srcPitch, dst, dstPitch, width, height, flip);
    case 2: return swizzleSized<2>(srcComponents, dstComponents, table, src, srcPitch, dst, dstPitch, width, height, flip);
    default: return swizzleSized<4>(srcComponents, dstComponents, table, src, srcPitch, dst, dstPitch, width, height, flip);
    }
}

} // namespace

bool convert(E_PIXEL_FORMAT sourceFormat, const void* source, uint32_t sourcePitch, E_PIXEL_FORMAT destinationFormat,
             void* destination, uint32_t destinationPitch, uint32_t width, uint32_t height, bool flip)
{
    const E_PIXEL_FORMAT s = sourceFormat;
    const E_PIXEL_FORMAT d = destinationFormat;
    // Comes first because the descriptors are looked up by format value. The unsigned cast also
    // catches negative values.
    if (static_cast<uint32_t>(s) >= EPF_COUNT || static_cast<uint32_t>(d) >= EPF_COUNT)
        return refuse("Bad conversion parameters", "unknown pixel format");
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(destination);

    const uint32_t sourceRow = computePitch(s, width);
    const uint32_t destinationRow = computePitch(d, width);
    // A pitch of 0 stands for tightly packed rows.
    if (sourcePitch == 0)
        sourcePitch = sourceRow;
    if (destinationPitch == 0)
        destinationPitch = destinationRow;

    // An empty image skips these tests, so null pointers are accepted for it.
    if (width != 0 && height != 0) {
        // Layouts no image can have: rows that overlap the next, rows past 32 bits, no memory.
        if (sourceRow == SizeOverflow || destinationRow == SizeOverflow)
            return refuse("Bad conversion parameters", "row too large");
        if (sourcePitch < sourceRow || destinationPitch < destinationRow)
            return refuse("Bad conversion parameters", "pitch shorter than a row");
        if (src == nullptr || dst == nullptr)
            return refuse("Bad conversion parameters", "no pixel memory");
    }

    if (s == d)
        return copySameFormat(s, src, sourcePitch, dst, destinationPitch, width, height, flip);

    const SPixelFormatDesc& sd = detail::getDesc(s);
    const SPixelFormatDesc& dd = detail::getDesc(d);
    // In place, a destination pixel must cover exactly the source pixel it came from, or writing
    // would destroy pixels not yet read. Row length alone does not prove that: DXT1 and A8L8 both
    // need 32 bytes for 16 pixels, but one counts 8-byte blocks and the other 2-byte pixels.
    if (static_cast<const void*>(src) == static_cast<const void*>(dst)
        && (sourceRow != destinationRow || sourcePitch != destinationPitch
            || (width != 0 && height != 0 && sd.BytesPerPixel != dd.BytesPerPixel)))
        return refuse("in place conversion with different format pitches not supported");
    if ((dd.Flags & EPFF_COMPRESSED) != 0)
        return refuse("Compressed destination format not supported", core::getString(d));
    if ((sd.Flags & EPFF_COMPRESSED) != 0)
        return detail::decompress(s, src, sourcePitch, d, dst, destinationPitch, width, height, flip);
    // Has to precede the swizzle test: for a luminance destination the swizzle table maps only
    // channel 0, so colour would be reduced to its red component.
    if ((dd.Flags & EPFF_LUMINANCE) != 0 && (sd.Flags & EPFF_LUMINANCE) == 0)
        return detail::convertRGBtoLuminance(s, src, sourcePitch, d, dst, destinationPitch, width, height, flip);
    // A swizzle only moves whole components, so both formats need the same component type and
    // neither may be packed. A destination alpha the source lacks would read as 0, fully
    // transparent, and is therefore kept off this route. L8 to R8G8B8 does qualify, with table 0,
    // 0, 0 repeating the grey value.
    if (sd.ComponentType == dd.ComponentType && ((sd.Flags | dd.Flags) & EPFF_PACKED) == 0
        && ((dd.Flags & EPFF_ALPHA) == 0 || (sd.Flags & EPFF_ALPHA) != 0) && s != EPF_A8 && d != EPF_A8)
        return swizzle(s, src, sourcePitch, d, dst, destinationPitch, width, height, flip);
    if (((sd.Flags | dd.Flags) & EPFF_FLOAT) == 0)
        return detail::convertPacked(s, src, sourcePitch, d, dst, destinationPitch, width, height, flip);
    // What arrives here involves a float format and either differing component types or an alpha
    // channel the source lacks, such as RGB32F to RGBA32F.
    return refuse("handling floating point conversion (except swizzle from RGBA to RGB with same component type) "
                  "not implemented yet");
}

} // namespace lumora::video::pixel_format
