// Channel arithmetic of the packed converter (bit replication when widening, top bits when
// narrowing) and the luminance converter.
#include "lumora/video/image/PixelFormatConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "lumora/video/VideoTestSupport.h"
#include "lumora/video/image/PixelFormat.h"

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;
using Bytes = std::vector<uint8_t>;

namespace {

// The s bits of v repeated from the most significant end until d bits are filled; narrowing keeps
// the top d bits.
uint32_t widen(uint32_t v, int s, int d)
{
    // Equal widths shift by 0 and return v unchanged. Going from 8 bits to 5, 0xFF becomes 0xFF >>
    // 3 = 31.
    if (s >= d)
        return v >> (s - d);
    uint32_t r = 0;
    // Output bit i, counted from the top, takes source bit i % s, also counted from the top.
    // Widening 16 (10000) from 5 bits to 8 gives 10000100, which is 132. A width of 0 would divide
    // by zero, so callers handle missing channels before they call this.
    for (int i = 0; i < d; ++i)
        r |= ((v >> (s - 1 - i % s)) & 1u) << (d - 1 - i);
    return r;
}

uint32_t channel(uint32_t word, const pf::detail::SPixelFormatDesc& f, int c)
{
    // The mask isolates the channel in place and the shift brings it down to bit 0, so the result
    // can go straight into widen.
    return (word & f.Masks[c]) >> f.ChannelShifts[c];
}

Bytes le16(std::initializer_list<uint16_t> words)
{
    // The low byte goes first, so 0xF800 becomes the bytes 0x00, 0xF8 whatever the byte order of
    // the host.
    Bytes b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    return b;
}

} // namespace

TEST(PackedPixelConverter, WorkedValues)
{
    struct Case {
        E_PIXEL_FORMAT s, d;
        Bytes in, expected;
    };
    // The expected values can be worked out by hand. For R8G8B8A8 bytes FF 80 08 00 going to
    // R5G6B5, red is 31 << 11 = 0xF800, green is (0x80 >> 2) << 5 = 0x0400 and blue is 8 >> 3 = 1,
    // together 0xFC01. A source without alpha gives full alpha, and an A8 source puts its value in
    // the colour channels as well.
    const Case cases[] = {
        {EPF_R5G6B5, EPF_R8G8B8A8, le16({0xFFFF}), {255, 255, 255, 255}},
        {EPF_R5G6B5, EPF_R8G8B8A8, le16({0xF800}), {255, 0, 0, 255}},
        {EPF_R5G6B5, EPF_R8G8B8A8, le16({16 << 11}), {132, 0, 0, 255}},
        // A4R4G4B4 alpha 15, red 1, green 15, blue 0 -> 10-bit 68 and 1023, 2-bit alpha 3.
        {EPF_A4R4G4B4, EPF_A2B10G10R10, le16({0xF1F0}), {68, 0xFC, 0x0F, 0xC0}},
        {EPF_A1R5G5B5, EPF_A8R8G8B8, le16({0x8000, 0x7FFF}), {255, 0, 0, 0, 0, 255, 255, 255}},
        {EPF_R5G6B5, EPF_A4R4G4B4, le16({0x0000}), le16({0xF000})},
        {EPF_R8G8B8, EPF_A8, {1, 2, 3, 4, 5, 6}, {255, 255}},
        {EPF_A8, EPF_A8R8G8B8, {0x3C}, {0x3C, 0x3C, 0x3C, 0x3C}},
        {EPF_L8, EPF_A8R8G8B8, {0x81}, {255, 0x81, 0x81, 0x81}},
        {EPF_A8L8, EPF_R5G6B5, {0x00, 0xFF}, le16({0xFFFF})},
        {EPF_A8L8, EPF_R5G6B5, {0xFF, 0x84}, le16({(0x84 >> 3) << 11 | (0x84 >> 2) << 5 | (0x84 >> 3)})},
        {EPF_R8G8B8A8, EPF_R5G6B5, {0xFF, 0x80, 0x08, 0x00}, le16({0xFC01})},
        {EPF_R4G4B4A4, EPF_R8G8B8A8, le16({0x1234}), {0x11, 0x22, 0x33, 0x44}},
        {EPF_R5G5B5A1, EPF_A1R5G5B5, le16({0x0001}), le16({0x8000})},
    };
    for (const Case& c : cases) {
        // The 0xEE fill makes a byte the converter failed to write show up in the comparison.
        Bytes out(c.expected.size(), 0xEE);
        // The width follows from the input size, so each row of the table must hold whole pixels:
        // four bytes of A1R5G5B5 make two.
        const uint32_t w = uint32_t(c.in.size() / pf::detail::getDesc(c.s).BytesPerPixel);
        ASSERT_TRUE(pf::convert(c.s, c.in.data(), 0, c.d, out.data(), 0, w, 1, false)) << c.s << " -> " << c.d;
        EXPECT_EQ(out, c.expected) << c.s << " -> " << c.d;
    }
}

TEST(PackedPixelConverter, EverySixteenBitValueWidensByBitReplication)
{
    const E_PIXEL_FORMAT sources[] = {EPF_R5G6B5, EPF_A4R4G4B4, EPF_R4G4B4A4, EPF_A1R5G5B5, EPF_R5G5B5A1};
    const E_PIXEL_FORMAT destinations[] = {EPF_R8G8B8A8, EPF_A8R8G8B8, EPF_B8G8R8, EPF_A2B10G10R10};
    Bytes src(65536 * 2);
    // Word v is stored as pixel v, so the checking loop can use the pixel index itself as the
    // source word.
    for (uint32_t v = 0; v < 65536; ++v) {
        src[2 * v] = uint8_t(v);
        src[2 * v + 1] = uint8_t(v >> 8);
    }
    for (E_PIXEL_FORMAT s : sources) {
        const auto& sd = pf::detail::getDesc(s);
        for (E_PIXEL_FORMAT d : destinations) {
            SCOPED_TRACE(::testing::Message() << s << " -> " << d);
            const auto& dd = pf::detail::getDesc(d);
            Bytes out(65536 * dd.BytesPerPixel + 1, 0xEE); // one guard byte after the row
            ASSERT_TRUE(pf::convert(s, src.data(), 0, d, out.data(), 0, 65536, 1, false));
            // For a three-byte destination such as B8G8R8, a converter that stored four bytes for
            // the last pixel would overwrite this guard.
            EXPECT_EQ(out.back(), 0xEE);
            int failures = 0;
            // The limit keeps a broken converter from printing thousands of failures. It is tested
            // once per value, so a value with several bad channels can take the count a little
            // past 5.
            for (uint32_t v = 0; v < 65536 && failures < 5; ++v) {
                // The pixel is put together low byte first, the order in which the format's masks
                // apply.
                uint32_t got = 0;
                for (int b = 0; b < dd.BytesPerPixel; ++b)
                    got |= uint32_t(out[v * dd.BytesPerPixel + b]) << (8 * b);
                for (int c = 0; c < 4; ++c) {
                    // B8G8R8 has no alpha bits, so there is nothing to compare for that channel.
                    if (dd.ChannelWidths[c] == 0)
                        continue;
                    // For the two-bit alpha of A2B10G10R10, a source without alpha must give (1 <<
                    // 2) - 1 = 3.
                    const uint32_t expected = sd.ChannelWidths[c] == 0
                        ? (1u << dd.ChannelWidths[c]) - 1 // a missing alpha is all ones
                        : widen(channel(v, sd, c), sd.ChannelWidths[c], dd.ChannelWidths[c]);
                    if (channel(got, dd, c) != expected) {
                        ADD_FAILURE() << "value 0x" << std::hex << v << " channel " << c << ": got 0x"
                                      << channel(got, dd, c) << ", expected 0x" << expected;
                        ++failures;
                    }
                }
            }
        }
    }
}

TEST(PackedPixelConverter, NarrowingKeepsTheTopBits)
{
    const E_PIXEL_FORMAT sources[] = {EPF_R8G8B8A8, EPF_B8G8R8, EPF_A2B10G10R10};
    const E_PIXEL_FORMAT destinations[] = {EPF_R5G6B5, EPF_A4R4G4B4, EPF_R4G4B4A4, EPF_A1R5G5B5, EPF_R5G5B5A1};
    // The fixed seed yields the same bytes on every run, so a failure can be repeated. Sources of
    // 24 and 32 bits have too many values to try them all.
    std::mt19937 rng(7);
    const uint32_t n = 4096;
    for (E_PIXEL_FORMAT s : sources) {
        const auto& sd = pf::detail::getDesc(s);
        Bytes src(n * sd.BytesPerPixel);
        for (auto& b : src)
            b = uint8_t(rng());
        for (E_PIXEL_FORMAT d : destinations) {
            SCOPED_TRACE(::testing::Message() << s << " -> " << d);
            const auto& dd = pf::detail::getDesc(d);
            // Every destination in this test is a 16-bit format, hence two bytes per pixel.
            Bytes out(n * 2);
            ASSERT_TRUE(pf::convert(s, src.data(), 0, d, out.data(), 0, n, 1, false));
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t in = 0;
                for (int b = 0; b < sd.BytesPerPixel; ++b)
                    in |= uint32_t(src[i * sd.BytesPerPixel + b]) << (8 * b);
                const uint32_t got = uint32_t(out[2 * i]) | uint32_t(out[2 * i + 1]) << 8;
                for (int c = 0; c < 4; ++c) {
                    // Not every channel narrows here. The two-bit alpha of A2B10G10R10 widens for
                    // A4R4G4B4, where 2 (10) becomes 1010 = 10, and B8G8R8 has no alpha, so the
                    // destination's alpha bits must all be ones.
                    const uint32_t expected = sd.ChannelWidths[c] == 0
                        ? (1u << dd.ChannelWidths[c]) - 1
                        : widen(channel(in, sd, c), sd.ChannelWidths[c], dd.ChannelWidths[c]);
                    // The first mismatch ends the whole test, unlike the capped count in the
                    // widening test.
                    ASSERT_EQ(channel(got, dd, c), expected) << "pixel " << i << " channel " << c;
                }
            }
        }
    }
}

TEST(PackedPixelConverter, TwentyFourBitDestinationWritesThreeBytesPerPixel)
{
    const Bytes src = le16({0xFFFF, 0x0000, 0xF800});
    // Three pixels take nine bytes; the four after them must keep their fill.
    Bytes out(9 + 4, 0xEE);
    ASSERT_TRUE(pf::convert(EPF_R5G6B5, src.data(), 0, EPF_R8G8B8, out.data(), 0, 3, 1, false));
    EXPECT_EQ(out, (Bytes{255, 255, 255, 0, 0, 0, 255, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));

    // Rows with a gap: the bytes between rows stay as they were.
    const Bytes two = le16({0x07E0, 0x001F});
    Bytes rows(2 * 5, 0xEE);
    // The flip puts the second source row first: 0x001F is pure blue and is stored as 255, 0, 0 in
    // B8G8R8. The green pixel 0x07E0 follows at offset 5, the destination pitch.
    ASSERT_TRUE(pf::convert(EPF_R5G6B5, two.data(), 2, EPF_B8G8R8, rows.data(), 5, 1, 2, true));
    EXPECT_EQ(rows, (Bytes{255, 0, 0, 0xEE, 0xEE, 0, 255, 0, 0xEE, 0xEE}));
}

TEST(PackedPixelConverter, TwentyFourBitSourceReadsThreeBytesPerPixel)
{
    // Exact-size source: a fourth byte read past the last pixel would be caught.
    const Bytes src = {1, 2, 3, 0xF8, 0xFC, 0xF8};
    Bytes out(4);
    ASSERT_TRUE(pf::convert(EPF_R8G8B8, src.data(), 0, EPF_R5G6B5, out.data(), 0, 2, 1, false));
    // The first pixel loses all its bits: 1 >> 3, 2 >> 2 and 3 >> 3 are 0. The second keeps 31, 63
    // and 31, which fill the word to 0xFFFF.
    EXPECT_EQ(out, le16({0x0000, 0xFFFF}));
    Bytes wide(8);
    ASSERT_TRUE(pf::convert(EPF_B8G8R8, src.data(), 0, EPF_A2B10G10R10, wide.data(), 0, 2, 1, false));
    // B8G8R8 bytes 1, 2, 3: red 3, green 2, blue 1, each widened to 10 bits; alpha filled.
    const uint32_t first = uint32_t(wide[0]) | uint32_t(wide[1]) << 8 | uint32_t(wide[2]) << 16 | uint32_t(wide[3]) << 24;
    // Red sits in the lowest ten bits. Widening 3 from 8 bits to 10 appends its top two bits,
    // which are 0, and gives 12.
    EXPECT_EQ(first & 0x3FF, widen(3, 8, 10));
    EXPECT_EQ((first >> 10) & 0x3FF, widen(2, 8, 10));
    EXPECT_EQ((first >> 20) & 0x3FF, widen(1, 8, 10));
    EXPECT_EQ(first >> 30, 3u);
}

TEST(LuminanceConverter, WeightedColourBecomesLuminance)
{
    struct Case {
        E_PIXEL_FORMAT s, d;
        Bytes in, expected;
    };
    // The numbers pin down the exact rounding: grey 128 gives 127 and grey 1 gives 0, while white
    // stays at 255. Full red, green and blue give 76, 150 and 28. Alpha does not affect the
    // luminance; with an alpha destination it is converted on its own, so the four-bit alpha 8
    // becomes 0x88 = 136.
    const Case cases[] = {
        {EPF_R8G8B8A8, EPF_L8, {255, 255, 255, 0, 128, 128, 128, 0, 1, 1, 1, 0}, {255, 127, 0}},
        {EPF_R8G8B8A8, EPF_L8, {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9}, {76, 150, 28}},
        {EPF_B8G8R8, EPF_L8, {0, 0, 255, 0, 255, 0}, {76, 150}},
        {EPF_R5G6B5, EPF_L8, le16({0xFFFF}), {255}},
        {EPF_R5G6B5, EPF_L16, le16({0xFFFF}), le16({0xFFFF})},
        {EPF_R5G6B5, EPF_A8L8, le16({0xFFFF}), {255, 255}},
        {EPF_A4R4G4B4, EPF_L8A8, le16({0x8000}), {0, 136}},
        {EPF_A4R4G4B4, EPF_A8L8, le16({0xFFFF}), {255, 255}},
        {EPF_A1R5G5B5, EPF_L8A8, le16({0x8000, 0x7FFF}), {0, 255, 255, 0}},
        {EPF_A8R8G8B8, EPF_L8A8, {0x40, 255, 255, 255}, {255, 0x40}},
        // A depth source gives its depth as the luminance.
        {EPF_DEPTH16, EPF_L8, le16({0xFFFF, 0x0000}), {255, 0}},
    };
    for (const Case& c : cases) {
        Bytes out(c.expected.size(), 0xEE);
        const uint32_t w = uint32_t(c.in.size() / pf::detail::getDesc(c.s).BytesPerPixel);
        ASSERT_TRUE(pf::convert(c.s, c.in.data(), 0, c.d, out.data(), 0, w, 1, false)) << c.s << " -> " << c.d;
        EXPECT_EQ(out, c.expected) << c.s << " -> " << c.d;
    }
}

TEST(LuminanceConverter, SourcesWithoutAColourWordAreRefused)
{
    const E_PIXEL_FORMAT sources[] = {EPF_A8, EPF_STENCIL8, EPF_RGB32F, EPF_RGBA16F, EPF_STENCIL4};
    const Bytes in(64, 1);
    for (E_PIXEL_FORMAT s : sources) {
        // The capture is opened anew for each format, so the count of one line below applies to
        // that format alone.
        videotest::LogLines log;
        Bytes out(16, 0xEE);
        EXPECT_FALSE(pf::convert(s, in.data(), 0, EPF_L8, out.data(), 0, 2, 2, false)) << s;
        EXPECT_EQ(out, Bytes(16, 0xEE));
        // A8 and the stencil formats are refused with the same text as the float formats.
        ASSERT_EQ(log.lines().size(), 1u) << s;
        EXPECT_EQ(log.lines()[0].text, "conversion to luminance from float format not implemented yet");
    }
    videotest::LogLines log;
    Bytes out(16, 0xEE);
    // Here the source is an ordinary colour format and the destination causes the refusal, again
    // with the same line.
    EXPECT_FALSE(pf::convert(EPF_R8G8B8A8, in.data(), 0, EPF_LF, out.data(), 0, 2, 2, false));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "conversion to luminance from float format not implemented yet");
}
