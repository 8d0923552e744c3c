#pragma once
// A frame read back from Mesa against what a test computes for each of its pixels from another
// frame: the frames' pixels by window place, read between pixels as an effect's linear filter
// reads its texture, and the tally of the pixels an effect shows on and how many of those are
// as the test computes them.
#include "gameplay/sample/SampleMesaRun.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace sampletest {

// The index of the pixel `top` rows from the window's top, at column x, in a frame read back
// (rows from the bottom of the screen, four bytes a pixel).
inline std::size_t FrameIndex(int x, int top)
{
    return (static_cast<std::size_t>(kMesaHeight - 1 - top) * static_cast<std::size_t>(kMesaWidth) + static_cast<std::size_t>(x)) * 4;
}

// Channel k of the frame at (x, y) in its own rows, read between pixels as an effect's linear
// filter reads its texture, clamped at the borders.
inline float FilteredAt(std::vector<unsigned char> const& f, float x, float y, int k)
{
    int const w = kMesaWidth, h = kMesaHeight;
    x = std::clamp(x, 0.0f, static_cast<float>(w - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(h - 1));
    int const x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int const x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    float const fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int px, int py) {
        return static_cast<float>(f[(static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)) * 4 + static_cast<std::size_t>(k)]);
    };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

// Of the pixels an effect moves by more than the frame's dither from the plain frame: how many,
// how many drawn within the tolerance of what the test computes, the worst and the first beyond.
struct EffectMatch {
    int changed = 0, matched = 0, worst = 0;
    std::string first;
};

// Every pixel of the parts (left, top, right, bottom, window rows from the top) is given to
// `pixel(x, top, moved, off)`, which says by how much the effect moves it from the plain frame
// and by how much the drawn frame is off what the test computes (the most of its channels).
template <typename Regions, typename PixelRule>
EffectMatch MatchEffect(Regions const& parts, int tolerance, PixelRule const& pixel)
{
    EffectMatch m;
    for (auto const& part : parts)
        for (int top = part[1]; top < part[3]; ++top)
            for (int x = part[0]; x < part[2]; ++x) {
                int moved = 0, off = 0;
                pixel(x, top, moved, off);
                if (moved <= 24)
                    continue;
                ++m.changed;
                if (off <= tolerance)
                    ++m.matched;
                else if (m.first.empty())
                    m.first = std::to_string(x) + ", " + std::to_string(top) + " by " + std::to_string(off);
                m.worst = std::max(m.worst, off);
            }
    return m;
}

} // namespace sampletest
