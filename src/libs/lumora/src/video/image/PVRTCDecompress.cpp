/*
 * Decodes PVRTC data with 2 or 4 bits per pixel into 8-bit RGBA. Every 8-byte block carries a word
 * of modulation values and a word with two colours, A and B. For each pixel both colours are
 * interpolated between the four nearest block centres, then mixed by the weight that the pixel's
 * own block stores for it. Blocks are found through twiddleUV, and one that lies outside the data
 * reads as zeros. The output must have room for width * height * 4 bytes.
 */
#include "video/image/PVRTCDecompress.h"

#include "lumora/video/image/PixelFormat.h"

#include <algorithm>

namespace lumora::video::pixel_format::detail {

namespace {

struct SColor4 {
    int R, G, B, A; // 8-bit channels
};

int expand(int value, int bits)
{
    // Bit replication to 8 bits.
    int out = 0;
    // The value is repeated until 8 bits are filled, then the surplus is shifted out. For 3 bits,
    // 5 becomes 101101101 and drops one bit to give 182; the largest value of any width used here
    // becomes 255.
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | value;
        filled += bits;
    }
    return out >> (filled - 8);
}

// Colour A (low half of the colour word) or B (high half).
SColor4 blockColor(std::uint32_t word, bool colorB)
{
    std::uint32_t const half = colorB ? word >> 16 : word & 0xFFFF;
    if (half & 0x8000) { // opaque
        int const r = (half >> 10) & 0x1F;
        int const g = (half >> 5) & 0x1F;
        if (colorB)
            return {expand(r, 5), expand(g, 5), expand(half & 0x1F, 5), 255};
        // Colour A gives its lowest bit to the mode flag, so its blue is one bit shorter than that
        // of colour B: 4 bits here, 3 in the translucent case.
        return {expand(r, 5), expand(g, 5), expand((half >> 1) & 0xF, 4), 255};
    }
    // With the top bit clear, three bits hold alpha, and red and green shrink to four bits each.
    int const a = (half >> 12) & 0x7;
    int const r = (half >> 8) & 0xF;
    int const g = (half >> 4) & 0xF;
    int const b = colorB ? half & 0xF : (half >> 1) & 0x7;
    return {expand(r, 4), expand(g, 4), colorB ? expand(b, 4) : expand(b, 3), expand(a, 3)};
}

// Bit 0 of Color selects how Modulation is read; the rest of the word holds the two colours.
struct SBlock {
    std::uint32_t Modulation;
    std::uint32_t Color;
};

} // namespace

void PVRTCDecompress(const void* data, std::size_t dataSize, bool do2bitMode, std::uint32_t width,
                     std::uint32_t height, std::uint8_t* output)
{
    if (width == 0 || height == 0 || output == nullptr)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t const blockW = do2bitMode ? 8 : 4, blockH = 4;
    // At least two blocks are addressed each way, so a 4x4 image at 4 bits per pixel still spans
    // 2x2 blocks, or 32 bytes.
    std::uint32_t const blocksX = std::max<std::uint32_t>((width + blockW - 1) / blockW, 2);
    std::uint32_t const blocksY = std::max<std::uint32_t>((height + blockH - 1) / blockH, 2);

    auto block = [&](std::int64_t bx, std::int64_t by) {
        // The image wraps around at its edges, as the format's bilinear colour images do.
        auto const x = static_cast<std::uint32_t>(((bx % blocksX) + blocksX) % blocksX);
        // The remainder keeps the sign, hence the added count: -1 with 4 blocks gives -1, then 3,
        // the last row.
        auto const y = static_cast<std::uint32_t>(((by % blocksY) + blocksY) % blocksY);
        std::uint64_t const at = static_cast<std::uint64_t>(twiddleUV(blocksX, blocksY, x, y)) * 8;
        SBlock b{0, 0};
        // A block past the end keeps both words at zero, which decodes as black with alpha 0 and
        // weight 0.
        if (bytes != nullptr && at + 8 <= dataSize) {
            const std::uint8_t* p = bytes + at;
            // Assembled byte by byte, so the result does not depend on the host's byte order. The
            // top byte is widened first to keep its shift out of an int's sign bit.
            b.Modulation = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            b.Color = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint32_t>(p[7]) << 24);
        }
        return b;
    };

    // Modulation weight (in eighths) of a pixel inside its block; punch sets alpha to 0.
    auto modulation = [&](const SBlock& b, std::uint32_t px, std::uint32_t py, bool& punch) -> int {
        bool const mode = (b.Color & 1) != 0;
        punch = false;
        if (!do2bitMode) {
            // Two bits per pixel, row by row: px 1, py 2 is pixel 9 and starts at bit 18.
            int const v = static_cast<int>((b.Modulation >> (2 * (py * 4 + px))) & 3);
            if (!mode)
                return v == 0 ? 0 : v == 1 ? 3 : v == 2 ? 5 : 8;
            // In this mode values 1 and 2 both weigh 4, and 2 also clears alpha.
            punch = v == 2;
            return v == 0 ? 0 : v == 3 ? 8 : 4;
        }
        if (!mode)
            return ((b.Modulation >> (py * 8 + px)) & 1) ? 8 : 0;
        // Two bits for every other pixel of a checkerboard; the pixels between take the mean
        // of their stored neighbours inside the block.
        auto stored = [&](std::uint32_t x, std::uint32_t y) {
            // Only pixels with an even x + y are stored, 16 values in 32 bits. For x 3, y 1 the
            // index is 11 / 2 = 5, so the value starts at bit 10.
            int const v = static_cast<int>((b.Modulation >> (2 * ((y * 8 + x) / 2))) & 3);
            return v == 0 ? 0 : v == 1 ? 3 : v == 2 ? 5 : 8;
        };
        if (((px + py) & 1) == 0)
            return stored(px, py);
        int sum = 0, count = 0;
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            std::int64_t const x = static_cast<std::int64_t>(px) + dx, y = static_cast<std::int64_t>(py) + dy;
            if (x >= 0 && x < 8 && y >= 0 && y < 4) {
                sum += stored(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                ++count;
            }
        }
        // Neighbours beyond the block are left out of the count: px 7, py 0 averages just two.
        return count ? sum / count : 0;
    };

    std::int64_t const halfW = blockW / 2, halfH = blockH / 2;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The four blocks whose centres surround the pixel, and its place between them.
            std::int64_t const sx = static_cast<std::int64_t>(x) - halfW;
            std::int64_t const sy = static_cast<std::int64_t>(y) - halfH;
            // Division would round a negative sx towards 0 and pick the wrong block, so -1 is set
            // directly. For x 0 and blocks 4 wide, sx is -2, bx is -1 and fx is 2.
            std::int64_t const bx = sx >= 0 ? sx / blockW : -1;
            std::int64_t const by = sy >= 0 ? sy / blockH : -1;
            std::int64_t const fx = sx - bx * blockW; // 0 .. blockW - 1
            std::int64_t const fy = sy - by * blockH;
            SBlock const q[4] = {block(bx, by), block(bx + 1, by), block(bx, by + 1), block(bx + 1, by + 1)};
            // The four weights add up to total, 16 or 32. With fx 2 and fy 2 in a 4x4 block each
            // is 4, an even mix.
            std::int64_t const w[4] = {(blockW - fx) * (blockH - fy), fx * (blockH - fy), (blockW - fx) * fy, fx * fy};
            std::int64_t const total = static_cast<std::int64_t>(blockW) * blockH;
            int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                SColor4 const ca = blockColor(q[k].Color, false), cb = blockColor(q[k].Color, true);
                int const ac[4] = {ca.R, ca.G, ca.B, ca.A}, bc[4] = {cb.R, cb.G, cb.B, cb.A};
                for (int c = 0; c < 4; ++c) {
                    a[c] += static_cast<int>(ac[c] * w[k]);
                    b[c] += static_cast<int>(bc[c] * w[k]);
                }
            }
            // The weight belongs to the block that contains the pixel, which need not be the first
            // of the four: pixel 0 lies in block 0 while bx is -1.
            SBlock const own = block(static_cast<std::int64_t>(x / blockW), static_cast<std::int64_t>(y / blockH));
            bool punch = false;
            int const m = modulation(own, x % blockW, y % blockH, punch);
            std::uint8_t* out = output + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                int const ca = static_cast<int>(a[c] / total), cb = static_cast<int>(b[c] / total);
                // Weight 0 gives colour A and 8 gives colour B; from 0 to 255 with weight 3 the
                // result is 765 / 8 = 95.
                out[c] = static_cast<std::uint8_t>(std::clamp(ca + ((cb - ca) * m) / 8, 0, 255));
            }
            // Has to follow the loop, which writes a mixed alpha to the same byte.
            if (punch)
                out[3] = 0;
        }
    }
}

} // namespace lumora::video::pixel_format::detail
