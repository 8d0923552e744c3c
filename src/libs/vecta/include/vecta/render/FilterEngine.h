#pragma once
// Filters on the processor, over rasters that view pixel memory they do not own: the separable
// Gaussian blur (glyph images), drop shadow, compositing, copy and clear. Rasters are 1 byte per
// pixel (alpha) or 4 (colour channels, alpha last).
//
// An engine instance is also a cache of filtered characters: one pass over a root's display
// list renders each visible character that carries filters once into a shared 256 x 256
// texture, after which it can be drawn as one textured rectangle. Only createFilterEngine
// makes the instance; without it text fields draw their filters themselves.
#include <array>
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/Rect.h"
#include "vecta/core/RefCounted.h"
#include "vecta/render/TextureCache.h"

namespace vecta {

struct Filter;
class Character;
class Root;

// One character in the cache.
struct FilterCacheInfos {
    // Weak: a character that dies while cached is dropped, never drawn.
    weak_ptr<Character> character;
    Rect bound; // twips, its own coordinates, when it was entered
    TextureCache::region* region = nullptr;
    bool dirty = true;
};

class FilterTextureCache : public TextureCache {
public:
    using TextureCache::TextureCache;
};

class FilterEngine : public FilterTextureCache {
public:
    static constexpr int kCacheSize = 256;
    static FilterEngine* s_instance;

    FilterEngine();
    ~FilterEngine();

    // Renders the dirty filtered characters of the root's display list into the cache.
    void run(Root* root);
    // Draws a character from the cache; false when it has no cached image (it is drawn
    // normally then). True without a render handler, when nothing is drawn.
    bool displayCached(Character* c);
    void collectFilteredCharacters(Character* c);
    // Reads a frame-buffer rectangle into framePixels, turned from the buffer's order and
    // premultiplication into the texture's.
    void readFrameBuffer(int x, int y, int width, int height);

    array<Character*> characters;
    array<std::uint8_t> framePixels;
    hash<Character*, FilterCacheInfos> infos;
    Character* current = nullptr;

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

// Make and destroy FilterEngine::s_instance; a second create while one exists does nothing.
void createFilterEngine();
void closeFilterEngine();

// Entry a is floor(sqrt(255 * a)).
extern std::array<std::uint8_t, 256> const sqrt_table;

} // namespace vecta
