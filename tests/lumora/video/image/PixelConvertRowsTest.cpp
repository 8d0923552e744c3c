// Whole images convert exactly as their pixels do one at a time: the loops that take many
// pixels per step (and the row loops around them) against single-pixel conversions, for every
// pair of plain formats, at widths around the step sizes, flipped, in place and with padded rows.
#include "lumora/video/image/PixelFormatConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lumora/video/image/PixelFormat.h"

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr E_PIXEL_FORMAT kPlainFormats[] = {
    EPF_L8,       EPF_L16,      EPF_A8,       EPF_A8L8,     EPF_L8A8,     EPF_R5G6B5,
    EPF_A4R4G4B4, EPF_R4G4B4A4, EPF_A1R5G5B5, EPF_R5G5B5A1, EPF_R8G8B8,   EPF_B8G8R8,
    EPF_A8R8G8B8, EPF_B8G8R8A8, EPF_R8G8B8A8, EPF_A8B8G8R8, EPF_A2B10G10R10,
};

constexpr uint32_t kHeight = 3;

struct Layout {
    uint32_t width;
    uint32_t padding; // bytes after each row
};

// The expected image built pixel by pixel; false when single pixels are refused.
bool pixelByPixel(E_PIXEL_FORMAT s, const Bytes& src, uint32_t srcPitch, E_PIXEL_FORMAT d, Bytes& dst,
                  uint32_t dstPitch, uint32_t width, bool flip)
{
    const uint32_t sb = pf::detail::getDesc(s).BytesPerPixel;
    const uint32_t db = pf::detail::getDesc(d).BytesPerPixel;
    for (uint32_t y = 0; y < kHeight; ++y) {
        const uint32_t outRow = flip ? kHeight - 1 - y : y;
        for (uint32_t x = 0; x < width; ++x) {
            if (!pf::convert(s, &src[y * srcPitch + x * sb], 0, d, &dst[outRow * dstPitch + x * db], 0, 1, 1, false))
                return false;
        }
    }
    return true;
}

TEST(PixelConvertRows, WholeImagesMatchSinglePixelConversions)
{
    std::mt19937 rng(7);
    const Layout layouts[] = {{1, 0}, {3, 1}, {7, 0}, {8, 0}, {9, 3}, {16, 0}, {17, 2}, {33, 0}, {64, 5}};
    int compared = 0;
    for (E_PIXEL_FORMAT s : kPlainFormats) {
        for (E_PIXEL_FORMAT d : kPlainFormats) {
            if (s == d)
                continue;
            const uint32_t sb = pf::detail::getDesc(s).BytesPerPixel;
            const uint32_t db = pf::detail::getDesc(d).BytesPerPixel;
            for (const Layout& l : layouts) {
                for (bool flip : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "source " << s << " destination " << d << " width " << l.width
                                                    << " padding " << l.padding << " flip " << flip);
                    const uint32_t srcPitch = l.width * sb + l.padding;
                    const uint32_t dstPitch = l.width * db + l.padding;
                    Bytes src(srcPitch * kHeight);
                    for (uint8_t& b : src)
                        b = uint8_t(rng());
                    // Padding bytes of the destination must stay as they were.
                    Bytes expected(dstPitch * kHeight, 0xA5);
                    const bool served = pixelByPixel(s, src, srcPitch, d, expected, dstPitch, l.width, flip);
                    Bytes whole(dstPitch * kHeight, 0xA5);
                    ASSERT_EQ(pf::convert(s, src.data(), srcPitch, d, whole.data(), dstPitch, l.width, kHeight, flip),
                              served);
                    if (!served)
                        continue;
                    ASSERT_EQ(whole, expected);
                    ++compared;
                    if (sb == db && l.padding == 0) {
                        Bytes inPlace = src;
                        ASSERT_TRUE(pf::convert(s, inPlace.data(), srcPitch, d, inPlace.data(), srcPitch, l.width,
                                                kHeight, flip));
                        ASSERT_EQ(inPlace, expected);
                    }
                }
            }
        }
    }
    // The fast pairs are among those compared: 32-bit swizzles, 32 to 16, 16 to 32, 24 to 32.
    EXPECT_GT(compared, 1000);
}

} // namespace
