// Channel converters: every pixel is one little-endian word whose channels move by masks and
// shifts (packed converter), or whose colour becomes a weighted luminance (luminance converter).
#include "PixelConverters.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/Saturate.h"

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
bool convertPackedImpl(const SPackedConverter& cvt, const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                       uint32_t dstPitch, uint32_t width, uint32_t height, bool flip)
{
    return forEachPixel<SrcBytes, DstBytes>(
        src, srcPitch, dst, dstPitch, width, height, flip, [cvt](const uint8_t* in, uint8_t* out) {
            const uint64_t w = readWord<SrcBytes>(in);
            const uint64_t r = cvt.AlphaFill | convertChannel<ColourMethod>(cvt.Channels[0], w)
                | convertChannel<ColourMethod>(cvt.Channels[1], w) | convertChannel<ColourMethod>(cvt.Channels[2], w)
                | convertChannel<AlphaMethod>(cvt.Channels[3], w);
            writeWord<DstBytes>(out, uint32_t(r));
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
};

constexpr float BaseWeights[3] = {0.3f, 0.59f, 0.11f};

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
