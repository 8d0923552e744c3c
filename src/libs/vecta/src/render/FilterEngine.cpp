/*
 * Applies filters to pixel rasters on the CPU. prepare derives the size and offset of the
 * destination from the filter, and apply chooses the steps by filterId, exchanging the source and
 * destination rasters where a step's output is the next one's input. A blur is split into a
 * horizontal and a vertical pass that share one Gaussian routine. Shadows are drawn by
 * applyShadow, which can lay the source image over them with blend.
 */
#include "vecta/render/FilterEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vecta/render/Effect.h"

namespace vecta {
namespace {

// A blur radius from an amount: truncated, and no more than the weight table holds.
int radiusOf(float amount)
{
    // Written as a negation so that NaN also gives 0. The limit is applied before the cast,
    // because converting a float too large for an int is undefined.
    if (!(amount > 0.0f))
        return 0;
    return static_cast<int>(std::min(amount, static_cast<float>(FilterEngine::kMaxRadius)));
}

// Negative sums and NaN fail the comparison and give 0; 254.9 gives 254.
std::uint8_t store(float v)
{
    // Truncated; a sum that rounding lifts past 255 stays 255 instead of wrapping to 0.
    unsigned const u = v > 0.0f ? static_cast<unsigned>(std::min(v, 255.0f)) : 0u;
    return static_cast<std::uint8_t>(u & 0xFFu);
}

// One blur pass along rows (horizontal) or columns; the kernel is cut at the ends of a line,
// not renormalised.
void blurPass(FilterEngine::Raster const& src, FilterEngine::Raster const& dst, float amount, bool horizontal)
{
    int const r = radiusOf(amount);
    float w[2 * FilterEngine::kMaxRadius + 1];
    gaussian_kernel(w, r);
    int const bpp = src.bytesPerPixel == 4 ? 4 : 1;
    int const length = horizontal ? src.width : src.height;
    int const lines = horizontal ? src.height : src.width;
    // A step leads to the next pixel of a line and a line distance to the next line. Exchanging
    // the two is what lets the same loops run along rows or columns.
    long const step = horizontal ? bpp : src.pitch;
    long const srcLine = horizontal ? src.pitch : bpp;
    long const dstStep = horizontal ? bpp : dst.pitch;
    long const dstLine = horizontal ? dst.pitch : bpp;
    // The two rasters must not share pixels: neighbours are still read from the source after
    // earlier results have been written.
    std::uint8_t const* s0 = src.first();
    std::uint8_t* d0 = dst.first();
    for (int line = 0; line < lines; ++line) {
        std::uint8_t const* s = s0 + line * srcLine;
        std::uint8_t* d = d0 + line * dstLine;
        for (int c = 0; c < length; ++c) {
            // Keeps c + k within the line: with a length of 10, r = 3 and c = 1, k runs from -1 to
            // 3. The weights left out are lost, so an image fades towards its borders.
            int const k0 = std::max(-r, -c);
            int const k1 = std::min(r, length - 1 - c);
            if (bpp == 1) {
                float sum = 0;
                for (int k = k0; k <= k1; ++k)
                    sum += w[k + r] * s[(c + k) * step];
                d[c * dstStep] = store(sum);
            } else {
                float sum[4] = {0, 0, 0, 0};
                for (int k = k0; k <= k1; ++k) {
                    std::uint8_t const* p = s + (c + k) * step;
                    float const a = p[3];
                    // Colours are weighted by their alpha so that transparent pixels do not bleed
                    // into the result, while alpha takes the plain weight. The output colours are
                    // therefore premultiplied: 200 at alpha 128 with r = 0 becomes 100.
                    float const wa = w[k + r] * (a / 255.0f);
                    sum[0] += wa * p[0];
                    sum[1] += wa * p[1];
                    sum[2] += wa * p[2];
                    sum[3] += w[k + r] * a;
                }
                std::uint8_t* q = d + c * dstStep;
                for (int ch = 0; ch < 4; ++ch)
                    q[ch] = store(sum[ch]);
            }
        }
    }
}

} // namespace

// Fills 2 * r + 1 weights with the centre at w[r]; the caller's table must have room for them.
void gaussian_kernel(float* w, int r)
{
    r = std::clamp(r, 0, FilterEngine::kMaxRadius);
    if (r == 0) {
        // Sigma would be 0: the pass leaves the pixels as they are.
        w[0] = 1.0f;
        return;
    }
    float const sigma = static_cast<float>(r) * 0.5f;
    float const norm = 1.0f / (sigma * std::sqrt(6.2831855f));
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
        w[i + r] = norm * std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
        sum += w[i + r];
    }
    // Makes the weights add up to 1, so that an even area keeps its level despite the cut tails.
    // For r = 1 they come to about 0.107, 0.787 and 0.107.
    for (int i = 0; i <= 2 * r; ++i)
        w[i] /= sum;
}

void swap(FilterEngine::Raster* a, FilterEngine::Raster* b)
{
    // Exchanges the descriptions of the rasters, pointers included; no pixels move.
    std::swap(*a, *b);
}

void FilterEngine::apply(params& p)
{
    if (!p.filter)
        return;
    switch (p.filter->filterId) {
    case 1:
        if (p.filter->blurX > 0) {
            applyBlurH(p);
            swap(&p.src, &p.dst);
        }
        if (p.filter->blurY > 0) {
            applyBlurV(p);
            swap(&p.src, &p.dst);
        }
        // After a pass and its swap the result lies in src, and this last swap presents it as dst.
        // With blurs of 4 both ways, the second pass writes into the original image's buffer, so
        // the source is not preserved.
        swap(&p.src, &p.dst);
        break;
    case 2:
        swap(&p.src, &p.dst);
        clear(p.dst);
        break;
    case 0:
        copy(p.src, p.dst);
        break;
    default:
        break;
    }
}

// A pass runs for amounts of a half pixel and more (not for NaN).
static bool passRuns(float amount)
{
    return amount >= 0.5f;
}

void FilterEngine::applyBlurH(params& p)
{
    if (!p.filter || !passRuns(p.filter->blurX) || p.src.height <= 0)
        return;
    blurPass(p.src, p.dst, p.filter->blurX, true);
}

void FilterEngine::applyBlurV(params& p)
{
    if (!p.filter || !passRuns(p.filter->blurY) || p.src.width <= 0)
        return;
    blurPass(p.src, p.dst, p.filter->blurY, false);
}

void FilterEngine::prepare(params& p)
{
    if (!p.filter)
        return;
    Filter const& f = *p.filter;
    p.dst.x = p.dst.y = 0;
    p.dst.width = p.src.width;
    p.dst.height = p.src.height;
    if (f.filterId == 0) {
        // With a distance of 4 and an angle of 0 the offset is 4 and 0, and the width grows by 4
        // to hold both image and shadow.
        p.dst.x = static_cast<int>(0.5f + f.distance * std::cos(f.angle));
        p.dst.y = static_cast<int>(0.5f + f.distance * std::sin(f.angle));
        p.dst.width += std::abs(p.dst.x);
        p.dst.height += std::abs(p.dst.y);
    } else if (f.filterId == 2) {
        p.dst.width = p.src.width + 2;
        p.dst.height = p.src.height + 2;
    }
    p.dst.width += static_cast<int>(f.blurX + 0.5f);
    p.dst.height += static_cast<int>(f.blurY + 0.5f);
    // Moves the origin back by half the blur so that the added room lies on both sides: a blur of
    // 5 adds 5 to the width and takes 2 from x.
    p.dst.x -= static_cast<int>(f.blurX * 0.5f);
    p.dst.y -= static_cast<int>(f.blurY * 0.5f);
}

void FilterEngine::applyShadow(params& p)
{
    if (!p.filter || p.src.bytesPerPixel != 4 || p.dst.bytesPerPixel != 4)
        return;
    Filter const& f = *p.filter;
    int const dx = static_cast<int>(f.distance * std::cos(f.angle));
    int const dy = static_cast<int>(f.distance * std::sin(f.angle));
    for (int row = 0; row < p.src.height; ++row) {
        for (int col = 0; col < p.src.width; ++col) {
            std::uint8_t const* s = p.src.first() + static_cast<long>(row) * p.src.pitch + col * 4;
            // A fully transparent pixel casts no shadow and leaves the destination as it is.
            if (s[3] == 0)
                continue;
            int const tx = col + dx;
            int const ty = row + dy;
            // The shadow stays inside the destination.
            if (tx < 0 || ty < 0 || tx >= p.dst.width || ty >= p.dst.height)
                continue;
            std::uint8_t* d = p.dst.first() + static_cast<long>(ty) * p.dst.pitch + tx * 4;
            d[0] = f.color[0];
            d[1] = f.color[1];
            d[2] = f.color[2];
            // The shadow's own alpha is scaled by that of the pixel casting it: 128 * 100 / 255
            // gives 50.
            d[3] = static_cast<std::uint8_t>(f.color[3] * s[3] / 255);
        }
    }
    // The image must come after the shadow loop, which overwrites pixels without blending.
    if (f.flags & 0x20)
        blend(p.src, p.dst);
}

void FilterEngine::blend(Raster const& src, Raster const& dst)
{
    if (src.bytesPerPixel != 4 || dst.bytesPerPixel != 4)
        return;
    for (int row = 0; row < src.height; ++row) {
        std::uint8_t const* s = src.pixels + static_cast<long>(row) * src.width * 4;
        std::uint8_t* d = dst.pixels + static_cast<long>(row) * dst.pitch;
        for (int col = 0; col < src.width; ++col, s += 4, d += 4) {
            int const a = s[3];
            if (a == 0)
                continue;
            // The source colour is added unscaled, so it has to be premultiplied. A source of 100
            // at alpha 128 over 200 gives 100 + 200 * 127 / 255 = 199.
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<std::uint8_t>(std::min(255, s[c] + d[c] * (255 - a) / 255));
        }
    }
}

void FilterEngine::copy(Raster const& src, Raster const& dst)
{
    // A negative width would turn into a huge size_t, so it counts as 0. The destination must be
    // at least as large as the source, and rows are copied one by one because the pitches may
    // differ.
    std::size_t const rowBytes = static_cast<std::size_t>(std::max(0, src.width)) * src.bytesPerPixel;
    for (int row = 0; row < src.height; ++row)
        std::memcpy(dst.first() + static_cast<long>(row) * dst.pitch, src.first() + static_cast<long>(row) * src.pitch,
                    rowBytes);
}

void FilterEngine::clear(Raster const& r)
{
    // Clears the full pitch, including bytes past the visible width.
    for (int row = 0; row < r.height; ++row)
        std::memset(r.pixels + static_cast<long>(row) * r.pitch, 0, static_cast<std::size_t>(std::max(0, r.pitch)));
}

} // namespace vecta
