#pragma once
// Filters on the processor, over rasters that view pixel memory they do not own: the separable
// Gaussian blur (glyph images), drop shadow, compositing, copy and clear. Rasters are 1 byte per
// pixel (alpha) or 4 (colour channels, alpha last).
#include <cstdint>

namespace vecta {

struct Filter;

class FilterEngine {
public:
    static constexpr int kMaxRadius = 128;

    struct Raster {
        std::uint8_t* pixels = nullptr;
        int x = 0; // bytes into the row
        int y = 0; // first row
        int width = 0;
        int height = 0;
        int pitch = 0;
        int bytesPerPixel = 1;

        std::uint8_t* first() const { return pixels + static_cast<long>(y) * pitch + x; }
    };

    struct params {
        Filter const* filter = nullptr;
        Raster src;
        Raster dst;
    };

    // Runs the filter from src into dst (blur; a drop shadow copies; a glow clears).
    static void apply(params& p);
    static void prepare(params& p);
    static void applyBlurH(params& p);
    static void applyBlurV(params& p);
    static void applyShadow(params& p);
    static void applyGlow(params&) {}
    static void blend(Raster const& src, Raster const& dst);
    static void copy(Raster const& src, Raster const& dst);
    static void clear(Raster const& r);
};

// 2r + 1 weights summing to 1 (sigma r / 2); r is clamped to 0..kMaxRadius and r = 0 gives the
// single weight 1.
void gaussian_kernel(float* w, int r);
void swap(FilterEngine::Raster* a, FilterEngine::Raster* b);

} // namespace vecta
