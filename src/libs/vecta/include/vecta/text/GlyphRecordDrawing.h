#pragma once
// Drawing glyph runs, shared by static text and text fields, and filling the glyph textures
// ahead of drawing. Bitmap glyphs are single quads cut out of a glyph texture; glyphs without a
// bitmap are drawn from their font's outline, and glyphs with neither as an empty box. The
// filter sizes (pixels) pick a glowed or blurred variant of each bitmap glyph; callers pass a
// glow or a blur pair, never both.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/Point.h"
#include "vecta/text/GlyphTextureCache.h"
#include "vecta/text/TextGlyphRecord.h"

namespace vecta {

class Character;
class MovieDefinition;
class PlayerContext;
class RenderCache;
struct Filter;

// The empty box drawn for a glyph the font cannot supply, in glyph units.
extern float const s_empty_char_box[10];

// Fonts of the records are looked up by id when empty and kept. The offset is in twips. With
// a cache, the bitmap quads are also recorded in the instance's own space.
void displayGlyphRecords(Character* instance, array<TextGlyphRecord>& records, MovieDefinition* movie,
                         Point offset, Color const* color, std::uint8_t glow, std::uint8_t blurX,
                         std::uint8_t blurY, RenderCache* cache = nullptr);

// The glyph texture variant a text filter needs: glow (type 2) takes the larger blur, drop
// shadow and blur (types 0 and 1) take both; other filters none.
glyph_texture_cache::filter_info filterInfoOf(Filter const* filter);

// Puts the glyphs of the codes into the glyph textures; answers the count.
int preloadGlyphCodes(PlayerContext* context, std::uint16_t const* codes, int count, Font* font, int size,
                      Filter const* filter = nullptr);

} // namespace vecta
