#pragma once
// Drawing glyph runs, shared by static text and text fields, and filling the glyph textures
// ahead of drawing. Bitmap glyphs are single quads; the filter sizes (pixels) pick a glowed or
// blurred variant of each bitmap glyph, callers pass a glow or a blur pair, never both.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/Point.h"
#include "vecta/text/TextGlyphRecord.h"

namespace vecta {

class Character;
class MovieDefinition;
class PlayerContext;
struct Filter;

// Fonts of the records are looked up by id when empty and kept. The offset is in twips.
void displayGlyphRecords(Character* instance, array<TextGlyphRecord>& records, MovieDefinition* movie,
                         Point offset, Color const* color, std::uint8_t glow, std::uint8_t blurX,
                         std::uint8_t blurY);

// The glyph's quad (glyph units) and texture rectangle (0..1); false when it draws nothing.
// zoneFont: the run's font has align zones (glyph units 20 times finer).
bool glyphQuad(Glyph const& glyph, bool zoneFont, Rect* quad, Rect* uv);

// Puts the glyphs of the codes into the glyph textures; answers the count.
int preloadGlyphCodes(PlayerContext* context, std::uint16_t const* codes, int count, Font* font, int size);

} // namespace vecta
