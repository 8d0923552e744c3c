// Channel converters: every pixel is one little-endian word whose channels move by masks and
// shifts (packed converter), or whose colour becomes a weighted luminance (luminance converter).
#include "PixelConverters.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/Saturate.h"

#include <bit>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumora::video::pixel_format::detail {

namespace {

// How one class of channels (colour, or alpha) is converted.
enum E_PACKED_CONVERTER_TYPE : int {
    ECVT_SHIFT = 0,     // move the top bits; a widening channel is padded with zeros
    ECVT_REPLICATE = 1, // widen up to twice the width, filling low bits with the top source bits
    ECVT_TABLE = 2,     // widen 1, 2 or 4 bits by their replication table
};

struct SPackedConverterBase {
    static constexpr uint16_t OneBitCvtTable[2] = {0x0000, 0xFFFF};
    static constexpr uint16_t TwoBitsCvtTable[4] = {0x0000, 0x5555, 0xAAAA, 0xFFFF};
    static constexpr uint16_t FourBitsCvtTable[16] = {0x0000, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
                                                      0x6666, 0x7777, 0x8888, 0x9999, 0xAAAA, 0xBBBB,
                                                      0xCCCC, 0xDDDD, 0xEEEE, 0xFFFF};
};

// One channel's part of the converter record, for every method.
struct SChannel {
    uint32_t DestinationMask = 0;
    uint8_t SourceShift = 0;      // s'
    uint8_t DestinationShift = 0; // d'
    uint32_t SourceMask = 0;
    uint32_t ReplicateMask = 0;   // the top d - s bits of the source channel
    uint8_t ReplicateShift = 0;   // 2s - d + s'
    uint8_t PlainDestinationShift = 0;
    const uint16_t* Table = SPackedConverterBase::OneBitCvtTable;
    uint32_t TableIndexMask = 0; // entries of Table - 1; 0 for a width without a table
    uint8_t PlainSourceShift = 0;
    uint8_t TableShift = 0; // 16 - d
};

struct SPackedConverter {
    SChannel Channels[4]; // red, green, blue, alpha
    uint32_t AlphaFill = 0;
};

SChannel makeChannel(const SPixelFormatDesc& s, const SPixelFormatDesc& d, int c)
{
    SChannel ch;
    const int sw = s.ChannelWidths[c], ss = s.ChannelShifts[c];
    const int dw = d.ChannelWidths[c], ds = d.ChannelShifts[c];
    ch.DestinationMask = d.Masks[c];
    ch.SourceShift = uint8_t(sw > dw ? ss + (sw - dw) : ss);
    ch.DestinationShift = uint8_t(sw <= dw && dw <= 2 * sw ? ds + (dw - sw) : ds);
    ch.SourceMask = s.Masks[c];
    ch.PlainDestinationShift = uint8_t(ds);
    ch.PlainSourceShift = uint8_t(ss);
    if (dw > sw && dw <= 2 * sw) {
        // The mask of a channel is contiguous, so these are its top d - s bits.
        ch.ReplicateMask = s.Masks[c] & (s.Masks[c] << (2 * sw - dw));
        ch.ReplicateShift = uint8_t(2 * sw - dw + ch.SourceShift);
    }
    switch (sw) {
    case 1: ch.Table = SPackedConverterBase::OneBitCvtTable; ch.TableIndexMask = 1; break;
    case 2: ch.Table = SPackedConverterBase::TwoBitsCvtTable; ch.TableIndexMask = 3; break;
    case 4: ch.Table = SPackedConverterBase::FourBitsCvtTable; ch.TableIndexMask = 15; break;
    default: break;
    }
    ch.TableShift = uint8_t(dw <= 16 ? 16 - dw : 0);
    return ch;
}

template <int Method>
inline uint64_t convertChannel(const SChannel& c, uint64_t w)
{
    if constexpr (Method == ECVT_SHIFT) {
        return c.DestinationMask & ((w >> c.SourceShift) << c.DestinationShift);
    } else if constexpr (Method == ECVT_REPLICATE) {
        return c.DestinationMask & ((((w & c.SourceMask) >> c.SourceShift) << c.DestinationShift)
                                    | (((w & c.ReplicateMask) >> c.ReplicateShift) << c.PlainDestinationShift));
    } else {
        const uint64_t v = c.Table[((w & c.SourceMask) >> c.PlainSourceShift) & c.TableIndexMask];
        return c.DestinationMask & ((v >> c.TableShift) << c.PlainDestinationShift);
    }
}

template <int SrcBytes, int DstBytes, int ColourMethod, int AlphaMethod>
inline void convertPackedPixel(const SPackedConverter& cvt, const uint8_t* in, uint8_t* out)
{
    const uint64_t w = readWord<SrcBytes>(in);
    const uint64_t r = cvt.AlphaFill | convertChannel<ColourMethod>(cvt.Channels[0], w)
        | convertChannel<ColourMethod>(cvt.Channels[1], w) | convertChannel<ColourMethod>(cvt.Channels[2], w)
        | convertChannel<AlphaMethod>(cvt.Channels[3], w);
    writeWord<DstBytes>(out, uint32_t(r));
}

#if defined(__SSE2__)
// The same channel arithmetic on four pixels at once, one per 32-bit lane. Every shift count
// is the same for all lanes, which SSE2 shifts by a register take.
struct SChannelLanes {
    __m128i DestinationMask, SourceMask, ReplicateMask;
    __m128i SourceShift, DestinationShift, ReplicateShift, PlainDestinationShift;
};

struct SPackedLanes {
    SChannelLanes Channels[4];
    __m128i AlphaFill;
    __m128i Low24; // the bytes a 24-bit pixel owns
};

SPackedLanes makeLanes(const SPackedConverter& cvt)
{
    SPackedLanes l;
    for (int c = 0; c < 4; ++c) {
        const SChannel& ch = cvt.Channels[c];
        SChannelLanes& lc = l.Channels[c];
        lc.DestinationMask = _mm_set1_epi32(int(ch.DestinationMask));
        lc.SourceMask = _mm_set1_epi32(int(ch.SourceMask));
        lc.ReplicateMask = _mm_set1_epi32(int(ch.ReplicateMask));
        lc.SourceShift = _mm_cvtsi32_si128(ch.SourceShift);
        lc.DestinationShift = _mm_cvtsi32_si128(ch.DestinationShift);
        lc.ReplicateShift = _mm_cvtsi32_si128(ch.ReplicateShift);
        lc.PlainDestinationShift = _mm_cvtsi32_si128(ch.PlainDestinationShift);
    }
    l.AlphaFill = _mm_set1_epi32(int(cvt.AlphaFill));
    l.Low24 = _mm_set1_epi32(0x00FFFFFF);
    return l;
}

// Shift counts of 32 and more give 0, as they do on the 64-bit word of the scalar path once
// the 32-bit destination mask is applied.
template <int Method>
inline __m128i convertChannelLanes(const SChannelLanes& c, __m128i w)
{
    if constexpr (Method == ECVT_SHIFT) {
        return _mm_and_si128(c.DestinationMask, _mm_sll_epi32(_mm_srl_epi32(w, c.SourceShift), c.DestinationShift));
    } else {
        const __m128i high = _mm_sll_epi32(_mm_srl_epi32(_mm_and_si128(w, c.SourceMask), c.SourceShift), c.DestinationShift);
        const __m128i low = _mm_sll_epi32(_mm_srl_epi32(_mm_and_si128(w, c.ReplicateMask), c.ReplicateShift),
                                          c.PlainDestinationShift);
        return _mm_and_si128(c.DestinationMask, _mm_or_si128(high, low));
    }
}

// HasAlpha false: the destination has no alpha bits, whose channel then adds nothing.
template <int ColourMethod, int AlphaMethod, bool HasAlpha>
inline __m128i convertLanes(const SPackedLanes& l, __m128i w)
{
    __m128i r = _mm_or_si128(l.AlphaFill, convertChannelLanes<ColourMethod>(l.Channels[0], w));
    r = _mm_or_si128(r, convertChannelLanes<ColourMethod>(l.Channels[1], w));
    r = _mm_or_si128(r, convertChannelLanes<ColourMethod>(l.Channels[2], w));
    if constexpr (HasAlpha)
        r = _mm_or_si128(r, convertChannelLanes<AlphaMethod>(l.Channels[3], w));
    return r;
}

// Four 24-bit pixels from 16 readable bytes, one per lane.
inline __m128i loadFour24(const uint8_t* in, __m128i low24)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i p01 = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    return _mm_and_si128(_mm_unpacklo_epi64(p01, p23), low24);
}

// Bytes a step of eight pixels reads: a 24-bit step reads 4 bytes past its 24.
template <int SrcBytes>
constexpr std::size_t kEightReads = SrcBytes == 3 ? 28 : 8 * SrcBytes;

// Eight pixels of 2, 3 or 4 bytes, one per 32-bit lane of a (first four) and b.
template <int SrcBytes>
inline void loadEight(const uint8_t* p, __m128i low24, __m128i& a, __m128i& b)
{
    if constexpr (SrcBytes == 4) {
        a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    } else if constexpr (SrcBytes == 3) {
        a = loadFour24(p, low24);
        b = loadFour24(p + 12, low24);
    } else {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        a = _mm_unpacklo_epi16(v, _mm_setzero_si128());
        b = _mm_unpackhi_epi16(v, _mm_setzero_si128());
    }
}

// Eight pixels per step: sources of 2, 3 or 4 bytes, destinations of 2 or 4. Each step loads
// all eight before storing any, so a row may be converted onto itself.
template <int SrcBytes, int DstBytes, int ColourMethod, int AlphaMethod, bool HasAlpha>
uint32_t convertPackedLanes(const SPackedLanes& l, const uint8_t* in, uint8_t* out, uint32_t width)
{
    constexpr std::size_t kRead = kEightReads<SrcBytes>;
    const std::size_t rowBytes = std::size_t(width) * SrcBytes;
    uint32_t x = 0;
    for (; std::size_t(x) * SrcBytes + kRead <= rowBytes; x += 8) {
        __m128i a, b;
        loadEight<SrcBytes>(in + std::size_t(x) * SrcBytes, l.Low24, a, b);
        a = convertLanes<ColourMethod, AlphaMethod, HasAlpha>(l, a);
        b = convertLanes<ColourMethod, AlphaMethod, HasAlpha>(l, b);
        uint8_t* q = out + std::size_t(x) * DstBytes;
        if constexpr (DstBytes == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16), b);
        } else {
            // Sign-extended low halves pack without saturating.
            a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
            b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_packs_epi32(a, b));
        }
    }
    return x;
}
#endif

template <int SrcBytes, int DstBytes, int ColourMethod, int AlphaMethod>
bool convertPackedImpl(const SPackedConverter& cvt, const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                       uint32_t dstPitch, uint32_t width, uint32_t height, bool flip)
{
#if defined(__SSE2__)
    constexpr bool kLanes = SrcBytes >= 2 && (DstBytes == 2 || DstBytes == 4) && ColourMethod != ECVT_TABLE
        && AlphaMethod != ECVT_TABLE;
    if constexpr (kLanes) {
        const SPackedLanes lanes = makeLanes(cvt);
        auto rows = [&](auto hasAlpha) {
            return forEachRow<SrcBytes, DstBytes>(
                src, srcPitch, dst, dstPitch, width, height, flip, [&cvt, &lanes](const uint8_t* in, uint8_t* out, uint32_t n) {
                    uint32_t x = convertPackedLanes<SrcBytes, DstBytes, ColourMethod, AlphaMethod, decltype(hasAlpha)::value>(
                        lanes, in, out, n);
                    for (; x < n; ++x)
                        convertPackedPixel<SrcBytes, DstBytes, ColourMethod, AlphaMethod>(
                            cvt, in + std::size_t(x) * SrcBytes, out + std::size_t(x) * DstBytes);
                });
        };
        // No alpha bits, or every one of them set by the fill whatever the source holds.
        if ((cvt.Channels[3].DestinationMask & ~cvt.AlphaFill) == 0)
            return rows(std::false_type{});
        return rows(std::true_type{});
    }
#endif
    return forEachPixel<SrcBytes, DstBytes>(
        src, srcPitch, dst, dstPitch, width, height, flip, [cvt](const uint8_t* in, uint8_t* out) {
            convertPackedPixel<SrcBytes, DstBytes, ColourMethod, AlphaMethod>(cvt, in, out);
        });
}

template <int SrcBytes, int DstBytes>
bool convertPackedMethods(int colour, int alpha, const SPackedConverter& cvt, const uint8_t* src, uint32_t srcPitch,
                          uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height, bool flip)
{
#define LUMORA_PACKED_CASE(c, a)                                                                                \
    if (colour == c && alpha == a)                                                                              \
        return convertPackedImpl<SrcBytes, DstBytes, c, a>(cvt, src, srcPitch, dst, dstPitch, width, height, flip);
    LUMORA_PACKED_CASE(ECVT_SHIFT, ECVT_SHIFT)
    LUMORA_PACKED_CASE(ECVT_SHIFT, ECVT_TABLE)
    LUMORA_PACKED_CASE(ECVT_SHIFT, ECVT_REPLICATE)
    LUMORA_PACKED_CASE(ECVT_REPLICATE, ECVT_SHIFT)
    LUMORA_PACKED_CASE(ECVT_REPLICATE, ECVT_TABLE)
    LUMORA_PACKED_CASE(ECVT_REPLICATE, ECVT_REPLICATE)
    LUMORA_PACKED_CASE(ECVT_TABLE, ECVT_SHIFT)
#undef LUMORA_PACKED_CASE
    return false;
}

template <int SrcBytes>
bool convertPackedTo(int dstBytes, int colour, int alpha, const SPackedConverter& cvt, const uint8_t* src,
                     uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height, bool flip)
{
    switch (dstBytes) {
    case 1: return convertPackedMethods<SrcBytes, 1>(colour, alpha, cvt, src, srcPitch, dst, dstPitch, width, height, flip);
    case 2: return convertPackedMethods<SrcBytes, 2>(colour, alpha, cvt, src, srcPitch, dst, dstPitch, width, height, flip);
    case 3: return convertPackedMethods<SrcBytes, 3>(colour, alpha, cvt, src, srcPitch, dst, dstPitch, width, height, flip);
    case 4: return convertPackedMethods<SrcBytes, 4>(colour, alpha, cvt, src, srcPitch, dst, dstPitch, width, height, flip);
    default: return false;
    }
}

// The 16-bit pairs images arrive in most, as plain loops over whole rows that the compiler
// turns into vector code: the same bit replication as the general converter, one pixel per
// step with no table or per-channel record to read. Little-endian words.
void rowR5G6B5toRGBA8(const uint8_t* in, uint8_t* out, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint16_t w;
        std::memcpy(&w, in + std::size_t(x) * 2, 2);
        const uint32_t r = uint32_t(w) >> 11, g = (uint32_t(w) >> 5) & 63u, b = uint32_t(w) & 31u;
        const uint32_t v = (r << 3 | r >> 2) | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << 16 | 0xFF000000u;
        std::memcpy(out + std::size_t(x) * 4, &v, 4);
    }
}

void rowA4R4G4B4toRGBA8(const uint8_t* in, uint8_t* out, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint16_t w;
        std::memcpy(&w, in + std::size_t(x) * 2, 2);
        const uint32_t a = uint32_t(w) >> 12, r = (uint32_t(w) >> 8) & 15u, g = (uint32_t(w) >> 4) & 15u,
                       b = uint32_t(w) & 15u;
        // Each nibble n widens to n * 17 (its bits twice); no byte carries into the next.
        const uint32_t v = (r | g << 8 | b << 16 | a << 24) * 17u;
        std::memcpy(out + std::size_t(x) * 4, &v, 4);
    }
}

using RowConverter = void (*)(const uint8_t*, uint8_t*, uint32_t);

RowConverter commonPackedRow(E_PIXEL_FORMAT s, E_PIXEL_FORMAT d)
{
    if (std::endian::native != std::endian::little || d != EPF_R8G8B8A8)
        return nullptr;
    switch (s) {
    case EPF_R5G6B5: return rowR5G6B5toRGBA8;
    case EPF_A4R4G4B4: return rowA4R4G4B4toRGBA8;
    default: return nullptr;
    }
}

// Bytes a pixel occupies as a word: its word class, except that the 24-bit formats take 3.
int wordBytes(const SPixelFormatDesc& desc, uint8_t wordClass)
{
    switch (wordClass) {
    case EPCT_U8: return desc.BytesPerPixel == 1 ? 1 : 0;
    case EPCT_U16: return desc.BytesPerPixel == 2 ? 2 : 0;
    case EPCT_U32: return desc.BytesPerPixel == 3 || desc.BytesPerPixel == 4 ? desc.BytesPerPixel : 0;
    default: return 0;
    }
}

} // namespace

bool convertPacked(E_PIXEL_FORMAT sourceFormat, const uint8_t* source, uint32_t sourcePitch,
                   E_PIXEL_FORMAT destinationFormat, uint8_t* destination, uint32_t destinationPitch, uint32_t width,
                   uint32_t height, bool flip)
{
    const SPixelFormatDesc& s = getDesc(sourceFormat);
    const SPixelFormatDesc& d = getDesc(destinationFormat);
    const int srcBytes = wordBytes(s, getPackedType(sourceFormat));
    const int dstBytes = wordBytes(d, getPackedType(destinationFormat));
    if (srcBytes == 0 || dstBytes == 0)
        return false; // no word holds the pixel (STENCIL1, STENCIL4)
    if (RowConverter row = commonPackedRow(sourceFormat, destinationFormat))
        return forEachRow<2, 4>(source, sourcePitch, destination, destinationPitch, width, height, flip, row);

    SPackedConverter cvt;
    for (int c = 0; c < 4; ++c)
        cvt.Channels[c] = makeChannel(s, d, c);
    const bool sourceAlpha = (s.Flags & EPFF_ALPHA) != 0 && s.ChannelWidths[3] != 0;
    const bool destinationAlpha = (d.Flags & EPFF_ALPHA) != 0 && d.ChannelWidths[3] != 0;
    cvt.AlphaFill = destinationAlpha && !sourceAlpha ? d.Masks[3] : 0;

    // A source width of 0 counts as equal to the destination's.
    const int dG = d.ChannelWidths[1], sG = s.ChannelWidths[1] != 0 ? s.ChannelWidths[1] : dG;
    const int dA = d.ChannelWidths[3], sA = s.ChannelWidths[3] != 0 ? s.ChannelWidths[3] : dA;
    int colour = dG == 0 || dG <= sG ? ECVT_SHIFT : dG <= 2 * sG ? ECVT_REPLICATE : ECVT_TABLE;
    int alpha = dA == 0 || dA <= sA ? ECVT_SHIFT : dA > 2 * sA ? ECVT_TABLE : ECVT_REPLICATE;
    if (srcBytes == 3) {
        // The 24-bit sources: whole bytes of colour, no alpha.
        colour = dG <= 8 ? ECVT_SHIFT : ECVT_REPLICATE;
        alpha = ECVT_SHIFT;
    }
    if (colour == ECVT_TABLE)
        alpha = ECVT_SHIFT;

    switch (srcBytes) {
    case 1: return convertPackedTo<1>(dstBytes, colour, alpha, cvt, source, sourcePitch, destination, destinationPitch, width, height, flip);
    case 2: return convertPackedTo<2>(dstBytes, colour, alpha, cvt, source, sourcePitch, destination, destinationPitch, width, height, flip);
    case 3: return convertPackedTo<3>(dstBytes, colour, alpha, cvt, source, sourcePitch, destination, destinationPitch, width, height, flip);
    default: return convertPackedTo<4>(dstBytes, colour, alpha, cvt, source, sourcePitch, destination, destinationPitch, width, height, flip);
    }
}

namespace {

struct SPackedRGBtoLuminanceConverterBase {
    float Weights[3];
    uint32_t Masks[3];
    uint8_t Shifts[3];
    // Alpha of the two-channel destinations.
    uint32_t AlphaMask;
    uint8_t AlphaShift;
    float AlphaScale;
    bool HasAlpha;
    bool Lanes; // colour values fit a signed 32-bit lane
};

constexpr float BaseWeights[3] = {0.3f, 0.59f, 0.11f};

#if defined(__SSE2__)
// Luminance of eight pixels per step into L8, with the scalar path's float operations in the
// same order (so the same results), clamped and truncated as SaturateCast does. Channel values
// must fit a signed 32-bit lane.
template <int SrcBytes>
uint32_t luminanceL8Lanes(const SPackedRGBtoLuminanceConverterBase& cvt, const uint8_t* in, uint8_t* out, uint32_t width)
{
    __m128i mask[3], shift[3];
    __m128 weight[3];
    for (int c = 0; c < 3; ++c) {
        mask[c] = _mm_set1_epi32(int(cvt.Masks[c]));
        shift[c] = _mm_cvtsi32_si128(cvt.Shifts[c]);
        weight[c] = _mm_set1_ps(cvt.Weights[c]);
    }
    const __m128i low24 = _mm_set1_epi32(0x00FFFFFF);
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128 zero = _mm_setzero_ps();
    auto luminance = [&](__m128i w) {
        const __m128 r = _mm_cvtepi32_ps(_mm_srl_epi32(_mm_and_si128(w, mask[0]), shift[0]));
        const __m128 g = _mm_cvtepi32_ps(_mm_srl_epi32(_mm_and_si128(w, mask[1]), shift[1]));
        const __m128 b = _mm_cvtepi32_ps(_mm_srl_epi32(_mm_and_si128(w, mask[2]), shift[2]));
        const __m128 l = _mm_add_ps(_mm_add_ps(_mm_mul_ps(g, weight[1]), _mm_mul_ps(r, weight[0])), _mm_mul_ps(b, weight[2]));
        // max(t, 0) answers 0 for NaN, as SaturateCast does.
        const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(l, scale), zero), scale);
        return _mm_cvttps_epi32(t);
    };
    const std::size_t rowBytes = std::size_t(width) * SrcBytes;
    uint32_t x = 0;
    for (; std::size_t(x) * SrcBytes + kEightReads<SrcBytes> <= rowBytes; x += 8) {
        __m128i a, b;
        loadEight<SrcBytes>(in + std::size_t(x) * SrcBytes, low24, a, b);
        const __m128i words = _mm_packs_epi32(luminance(a), luminance(b)); // 0 to 255 each
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
    }
    return x;
}
#endif

template <int SrcBytes, class Store>
bool luminanceRows(const SPackedRGBtoLuminanceConverterBase& cvt, int dstBytes, const uint8_t* src, uint32_t srcPitch,
                   uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height, bool flip, Store store)
{
    auto pixel = [&cvt, store](const uint8_t* in, uint8_t* out) {
        const uint32_t w = readWord<SrcBytes>(in);
        const float r = float((w & cvt.Masks[0]) >> cvt.Shifts[0]);
        const float g = float((w & cvt.Masks[1]) >> cvt.Shifts[1]);
        const float b = float((w & cvt.Masks[2]) >> cvt.Shifts[2]);
        const float l = (g * cvt.Weights[1] + r * cvt.Weights[0]) + b * cvt.Weights[2];
        const uint8_t a = cvt.HasAlpha ? vnf::SaturateCast<uint8_t>(float((w & cvt.AlphaMask) >> cvt.AlphaShift) * cvt.AlphaScale)
                                       : uint8_t(255);
        store(out, l, a);
    };
#if defined(__SSE2__)
    if (dstBytes == 1 && cvt.Lanes) {
        return forEachRow<SrcBytes, 1>(src, srcPitch, dst, dstPitch, width, height, flip,
                                       [&cvt, &pixel](const uint8_t* in, uint8_t* out, uint32_t n) {
                                           uint32_t x = luminanceL8Lanes<SrcBytes>(cvt, in, out, n);
                                           for (; x < n; ++x)
                                               pixel(in + std::size_t(x) * SrcBytes, out + x);
                                       });
    }
#endif
    if (dstBytes == 1)
        return forEachPixel<SrcBytes, 1>(src, srcPitch, dst, dstPitch, width, height, flip, pixel);
    return forEachPixel<SrcBytes, 2>(src, srcPitch, dst, dstPitch, width, height, flip, pixel);
}

template <class Store>
bool luminanceBySource(int srcBytes, const SPackedRGBtoLuminanceConverterBase& cvt, int dstBytes, const uint8_t* src,
                       uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height, bool flip,
                       Store store)
{
    switch (srcBytes) {
    case 2: return luminanceRows<2>(cvt, dstBytes, src, srcPitch, dst, dstPitch, width, height, flip, store);
    case 3: return luminanceRows<3>(cvt, dstBytes, src, srcPitch, dst, dstPitch, width, height, flip, store);
    default: return luminanceRows<4>(cvt, dstBytes, src, srcPitch, dst, dstPitch, width, height, flip, store);
    }
}

} // namespace

bool convertRGBtoLuminance(E_PIXEL_FORMAT sourceFormat, const uint8_t* source, uint32_t sourcePitch,
                           E_PIXEL_FORMAT destinationFormat, uint8_t* destination, uint32_t destinationPitch,
                           uint32_t width, uint32_t height, bool flip)
{
    const SPixelFormatDesc& s = getDesc(sourceFormat);
    const uint8_t wordClass = getPackedType(sourceFormat);
    const int srcBytes = wordBytes(s, wordClass);
    const bool served = destinationFormat == EPF_L8 || destinationFormat == EPF_L16 || destinationFormat == EPF_A8L8
        || destinationFormat == EPF_L8A8;
    if ((wordClass != EPCT_U16 && wordClass != EPCT_U32) || srcBytes < 2 || !served) {
        os::Printer::log("conversion to luminance from float format not implemented yet", ELL_ERROR);
        return false;
    }

    SPackedRGBtoLuminanceConverterBase cvt{};
    for (int c = 0; c < 3; ++c) {
        cvt.Masks[c] = s.Masks[c];
        cvt.Shifts[c] = s.ChannelShifts[c];
        const uint32_t maximum = s.ChannelShifts[c] < 32 ? s.Masks[c] >> s.ChannelShifts[c] : 0;
        cvt.Weights[c] = maximum != 0 ? BaseWeights[c] / float(maximum) : 0.0f;
    }
    if ((s.Flags & EPFF_DEPTH) != 0) {
        // Depth has no colour to weigh: the depth itself (the red slot) is the luminance.
        const uint32_t maximum = s.Masks[0] >> s.ChannelShifts[0];
        cvt.Weights[0] = maximum != 0 ? 1.0f / float(maximum) : 0.0f;
        cvt.Weights[1] = cvt.Weights[2] = 0.0f;
    }
    cvt.Lanes = true;
    for (int c = 0; c < 3; ++c)
        cvt.Lanes = cvt.Lanes && cvt.Shifts[c] < 32 && (cvt.Masks[c] >> cvt.Shifts[c]) <= 0x7FFFFFFFu;
    cvt.HasAlpha = (s.Flags & EPFF_ALPHA) != 0 && s.Masks[3] != 0;
    if (cvt.HasAlpha) {
        cvt.AlphaMask = s.Masks[3];
        cvt.AlphaShift = s.ChannelShifts[3];
        cvt.AlphaScale = 255.0f / float(s.Masks[3] >> s.ChannelShifts[3]);
    }

    const SPixelFormatDesc& d = getDesc(destinationFormat);
    switch (destinationFormat) {
    case EPF_L8:
        return luminanceBySource(srcBytes, cvt, 1, source, sourcePitch, destination, destinationPitch, width, height,
                                 flip, [](uint8_t* out, float l, uint8_t) { out[0] = vnf::SaturateCast<uint8_t>(l * 255.0f); });
    case EPF_L16:
        return luminanceBySource(srcBytes, cvt, 2, source, sourcePitch, destination, destinationPitch, width, height,
                                 flip, [](uint8_t* out, float l, uint8_t) {
                                     writeWord<2>(out, vnf::SaturateCast<uint16_t>(l * 65535.0f));
                                 });
    default: {
        // A8L8 keeps alpha first, L8A8 luminance first.
        const uint8_t li = d.ComponentIndices[0], ai = d.ComponentIndices[3];
        return luminanceBySource(srcBytes, cvt, 2, source, sourcePitch, destination, destinationPitch, width, height,
                                 flip, [li, ai](uint8_t* out, float l, uint8_t a) {
                                     out[li] = vnf::SaturateCast<uint8_t>(l * 255.0f);
                                     out[ai] = a;
                                 });
    }
    }
}

} // namespace lumora::video::pixel_format::detail
