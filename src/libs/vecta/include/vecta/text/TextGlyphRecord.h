#pragma once
// The glyph runs that static text and text fields are made of. A glyph with a bitmap is one
// quad cut out of a glyph texture; a glyph without one is drawn from its font's embedded
// outline, and one with neither is drawn as an empty box.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/Rect.h"
#include "vecta/core/RefCounted.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/text/Font.h"

namespace vecta {

class BitmapInfo;
class Font;

struct Glyph {
    enum Kind : std::uint8_t { kGlyph = 0, kImage = 2 };
    static constexpr std::uint16_t kImageCode = 0xFFFF;
    // The index of a glyph whose font file is damaged: nothing is drawn for it.
    static constexpr std::int16_t kNoFont = -2;

    // Pen advance after the glyph, in the run's units.
    float advance = 512;
    smart_ptr<BitmapInfo> bitmap;
    // Bitmap glyphs: (xmin, ymin) is the pen origin and (xmax, ymax) the used extent, both as
    // fractions of the glyph's texture cell. Inline images: xmax and ymax are the size in twips.
    Rect bounds;
    // The provider's face or bitmap-font entity; part of the glyph textures' keys.
    void const* entity = nullptr;
    std::uint16_t size = 0;
    std::int16_t index = -1;
    std::uint16_t code = 0;
    std::uint8_t kind = kGlyph;
};

struct TextGlyphRecord {
    int fontId = -1;
    smart_ptr<Font> font;
    Color color{255, 255, 255, 255};
    bool underline = false;
    float xOffset = 0;
    float yOffset = 0;
    float textHeight = 1.0f;
    bool hasXOffset = false;
    bool hasYOffset = false;
    bool fontById = true;
    array<Glyph> glyphs;

    // Everything but the glyphs.
    void copyStyle(TextGlyphRecord const& other);
};

} // namespace vecta
