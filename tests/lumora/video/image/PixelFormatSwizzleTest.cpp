// Relative swizzle tables and byte swapping of big-endian pixel data.
#include "lumora/video/image/PixelFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace lumora::video;
namespace pf = lumora::video::pixel_format;

TEST(PixelFormatSwizzle, DestinationComponentsComeFromTheSourceIndices)
{
    struct Case {
        E_PIXEL_FORMAT s, d;
        // Entry i names the source byte that feeds destination byte i: from R8G8B8A8 to B8G8R8A8,
        // entry 0 is 2, since the destination starts with blue. 255 means that the source has no
        // such component.
        std::array<uint8_t, 4> expected; // 0xEE: left as the caller filled it
    };
    const Case cases[] = {
        {EPF_A8R8G8B8, EPF_R8G8B8A8, {1, 2, 3, 0}},
        {EPF_L8, EPF_R8G8B8, {0, 0, 0, 0xEE}},
        {EPF_A8L8, EPF_R8G8B8A8, {1, 1, 1, 0}},
        {EPF_R8G8B8A8, EPF_B8G8R8A8, {2, 1, 0, 3}},
        {EPF_R8G8B8, EPF_R8G8B8A8, {0, 1, 2, 0xEE}}, // no source alpha: alpha not written
        {EPF_R8G8B8A8, EPF_R8G8B8, {0, 1, 2, 0xEE}},
        {EPF_R8G8B8A8, EPF_L8A8, {0, 3, 0xEE, 0xEE}}, // luminance destination: red and alpha only
        {EPF_B8G8R8A8, EPF_A8L8, {3, 2, 0xEE, 0xEE}},
        {EPF_RGB16F, EPF_RGBA16F, {0, 1, 2, 0xEE}},
        {EPF_LF, EPF_RGB32F, {0, 0, 0, 0xEE}},
        {EPF_R5G6B5, EPF_R8G8B8A8, {255, 255, 255, 0xEE}}, // packed source has no components
        {EPF_R8G8B8A8, EPF_UNKNOWN, {0xEE, 0xEE, 0xEE, 0xEE}},
        {static_cast<E_PIXEL_FORMAT>(77), EPF_R8G8B8, {255, 255, 255, 0xEE}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 4> table;
        // The fill separates entries the function leaves alone from those it sets to 255. A caller
        // that reads all four entries has to preset them.
        table.fill(0xEE);
        EXPECT_EQ(pf::computeRelativeSwizzleTable(c.s, c.d, table.data()), table.data());
        EXPECT_EQ(table, c.expected) << c.s << " -> " << c.d;
    }
    // A null table is handed back as null and not written through.
    EXPECT_EQ(pf::computeRelativeSwizzleTable(EPF_L8, EPF_R8G8B8, nullptr), nullptr);
}

TEST(PixelFormatByteSwap, NothingToDoAnswersFalseAndLeavesDataAlone)
{
    const std::vector<uint8_t> original = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        E_PIXEL_FORMAT f;
        bool littleEndian;
    };
    const Case cases[] = {
        {EPF_R8G8B8A8, false}, {EPF_L8, false}, {EPF_COMPRESSED_RGB_PVRTC_4BPP, false},
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, false}, {EPF_R5G6B5, true}, {EPF_RGBA32F, true},
        {EPF_UNKNOWN, false}, {static_cast<E_PIXEL_FORMAT>(1000), false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = original;
        std::vector<uint8_t> out(8, 0xEE);
        // False also means that out received no copy, so a caller has to go on using its source.
        EXPECT_FALSE(pf::swapBytes(c.f, data.data(), 8, c.littleEndian, out.data())) << c.f;
        EXPECT_EQ(data, original) << c.f;
        EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE)) << c.f;
    }
}

TEST(PixelFormatByteSwap, SixteenBitElementsSwapInPlaceIncludingATrailingElement)
{
    struct Case {
        E_PIXEL_FORMAT f;
        // Only whole elements are swapped and the tail stays: 7 bytes of DEPTH16 are three pairs
        // and one untouched byte. STENCIL4, whose component type is none, is swapped as a 32-bit
        // word.
        std::vector<uint8_t> in, expected;
    };
    const Case cases[] = {
        {EPF_R5G6B5, {1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}}, // three elements
        {EPF_RGBA16F, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 6, 5, 8, 7}},
        {EPF_L16, {1, 2}, {2, 1}},
        {EPF_DEPTH16, {1, 2, 3, 4, 5, 6, 7}, {2, 1, 4, 3, 6, 5, 7}}, // half an element stays
        {EPF_A8L8, {1, 2, 3, 4}, {1, 2, 3, 4}},                  // byte components
        {EPF_DEPTH32, {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 5, 6}},   // whole words only
        {EPF_RGB32F, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {4, 3, 2, 1, 8, 7, 6, 5, 9}},
        {EPF_STENCIL4, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {EPF_R8G8B8A8, {}, {}},
    };
    for (const Case& c : cases) {
        // Exact-size buffers so that any access past the data is caught by the address checker.
        std::vector<uint8_t> data = c.in;
        // Source and destination are the same pointer, so an element has to be read whole before
        // any of it is overwritten.
        const bool swapped = pf::swapBytes(c.f, data.data(), static_cast<uint32_t>(data.size()), false, data.data());
        // The answer follows the component type, not whether bytes moved: byte components give
        // false, the none type of STENCIL4 gives true.
        EXPECT_EQ(swapped, pf::detail::getDesc(c.f).ComponentType != pf::EPCT_U8) << c.f;
        EXPECT_EQ(data, c.expected) << c.f;
    }
}

TEST(PixelFormatByteSwap, SeparateDestinationLeavesTheSourceAlone)
{
    const std::vector<uint8_t> in = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    std::vector<uint8_t> src = in;
    std::vector<uint8_t> out(6, 0);
    // A4R4G4B4 is one 16-bit word, so its bytes swap although each channel is only 4 bits wide.
    EXPECT_TRUE(pf::swapBytes(EPF_A4R4G4B4, src.data(), 6, false, out.data()));
    EXPECT_EQ(src, in);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}));
    // A null source is refused as long as there are bytes to swap.
    EXPECT_FALSE(pf::swapBytes(EPF_A4R4G4B4, nullptr, 6, false, out.data()));
    // With size 0 nothing is read or written, so null pointers are accepted and the answer is
    // true.
    EXPECT_TRUE(pf::swapBytes(EPF_A4R4G4B4, nullptr, 0, false, nullptr));
}
