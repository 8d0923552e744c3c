#pragma once
// The shared alpha texture of FreeType glyphs. A glyph is rendered into a region when it is
// first asked for, plain or as a glowed or blurred variant, with one clear texel around it.
// Regions are keyed by face, code, full pixel size and filter, so sizes that differ only above
// 255 pixels do not share a region. A glyph FreeType cannot render is remembered as such: it
// neither evicts other glyphs nor empties the texture.
#include <cstdint>

#include "vecta/core/Hash.h"
#include "vecta/core/Rect.h"
#include "vecta/render/TextureCache.h"

namespace vecta {

class GlyphProvider;

// The key of a glyph region in a glyph texture: the provider entity, the code, the full pixel
// size and the filter bytes.
TextureCache::key glyphRegionKey(void const* entity, std::uint16_t code, int size, std::uint8_t glow = 0,
                                 std::uint8_t blurX = 0, std::uint8_t blurY = 0);
// A region's rectangle in texels.
void glyphRegionRect(TextureCache const& cache, TextureCache::region const* r, Rect& rect);

class glyph_texture_cache : public TextureCache {
public:
    // Sizes in pixels of the unscaled text size.
    struct filter_info {
        std::uint8_t glowSize = 0;
        std::uint8_t blurX = 0;
        std::uint8_t blurY = 0;
    };
    enum AddResult { kAdded, kNoRoom, kNoGlyph };

    glyph_texture_cache(int width, int height, GlyphProvider* provider);

    static key makeKey(std::uint16_t code, void const* entity, int size, filter_info const& filter);

    // The region's texel rectangle, rendering the glyph first when needed; the rectangle is
    // left as it was when the glyph has no region.
    void get_glyph_region(std::uint16_t code, void const* entity, int size, filter_info const& filter, Rect& rect);
    AddResult add_glyph_region(std::uint16_t code, void const* entity, int size, filter_info const& filter, bool evict);
    // Empties the texture and forgets which glyphs could not be rendered.
    void resetGlyphs();

private:
    GlyphProvider* mProvider;
    array<std::uint8_t> mScratch;
    hash<key, bool> mFailed;
};

} // namespace vecta
