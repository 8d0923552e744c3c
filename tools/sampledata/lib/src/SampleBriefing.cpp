// The mission's briefing background: a run-length encoded 24-bit TGA, rows from the top.
#include "vntools/SampleMission.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vntools::sample {

std::string BriefingImage()
{
    std::string tga(18, '\0');
    tga[2] = 10;  // run-length encoded true colour
    tga[12] = static_cast<char>(kBriefingWidth & 0xFF);
    tga[13] = static_cast<char>(kBriefingWidth >> 8);
    tga[14] = static_cast<char>(kBriefingHeight & 0xFF);
    tga[15] = static_cast<char>(kBriefingHeight >> 8);
    tga[16] = 24;
    tga[17] = 0x20;  // first row at the top
    // A run packet repeats one pixel up to 128 times; a row is two halves of runs.
    auto runs = [&tga](Colour const& c, int count) {
        while (count > 0) {
            int const n = std::min(count, 128);
            tga.push_back(static_cast<char>(0x80 | (n - 1)));
            tga.push_back(static_cast<char>(c[2]));
            tga.push_back(static_cast<char>(c[1]));
            tga.push_back(static_cast<char>(c[0]));
            count -= n;
        }
    };
    for (int y = 0; y < kBriefingHeight; ++y) {
        runs(kBriefingLeftColour, kBriefingWidth / 2);
        runs(kBriefingRightColour, kBriefingWidth - kBriefingWidth / 2);
    }
    return tga;
}

// An uncompressed 32-bit TGA, rows from the top: kShadowColour, opaque to kShadowAlpha within the
// circle that fills it, clear outside.
std::string ShadowTexture()
{
    int const n = kShadowTextureSize;
    std::string tga(18, '\0');
    tga[2] = 2;  // true colour
    tga[12] = static_cast<char>(n);
    tga[14] = static_cast<char>(n);
    tga[16] = 32;
    tga[17] = 0x28;  // eight alpha bits, first row at the top
    float const r = static_cast<float>(n) / 2.0f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float const dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            tga.push_back(static_cast<char>(kShadowColour[2]));
            tga.push_back(static_cast<char>(kShadowColour[1]));
            tga.push_back(static_cast<char>(kShadowColour[0]));
            tga.push_back(static_cast<char>(dx * dx + dy * dy < r * r ? kShadowAlpha : 0));
        }
    return tga;
}

} // namespace vntools::sample
