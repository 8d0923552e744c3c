/*
 * Copies one glyph record's style into another; whatever copyStyle does not assign keeps its
 * value, so new style fields need adding.
 */
#include "vecta/text/TextGlyphRecord.h"

namespace vecta {

void TextGlyphRecord::copyStyle(TextGlyphRecord const& other)
{
    fontId = other.fontId;
    font = other.font;
    color = other.color;
    underline = other.underline;
    xOffset = other.xOffset;
    yOffset = other.yOffset;
    textHeight = other.textHeight;
    hasXOffset = other.hasXOffset;
    hasYOffset = other.hasYOffset;
    fontById = other.fontById;
}

} // namespace vecta
