#pragma once
// TrueType fonts whose glyphs are squares on a pixel grid: each run of pixels in a row is one
// rectangle contour, every point on the curve, no hinting instructions. Rows count up from the
// baseline (row 0 is the lowest row of a capital); a font pixel is unitsPerPixel font units and
// the em is emPixels of them, so at a size of emPixels screen pixels each font pixel covers
// exactly one screen pixel.
//
// The font's header is the last table of the file: a file cut short loses it and is refused
// whole, rather than read without its glyphs or its glyph count.
#include <string>
#include <utility>
#include <vector>

namespace vntools::fonts {

struct PixelGlyph {
    char32_t code = 0;
    // The row of rows[0]; the rows below it follow, one string each, '#' a pixel.
    int top = 6;
    std::vector<std::string> rows;
    // Columns; the advance is one more, so that neighbours keep a column apart. Negative: the
    // longest row.
    int width = -1;
};

struct PixelFont {
    std::string family = "Vexmoor Pixel";
    int unitsPerPixel = 128;
    int emPixels = 10;
    int ascentPixels = 10;  // room for the accents over capitals
    int descentPixels = 2;
    std::vector<PixelGlyph> glyphs;
};

// The file's bytes; empty when the font cannot be written (a code twice, a code past U+FFFF,
// a row past the ascent or the descent, no glyphs, sizes out of the format's range).
std::string WriteTrueType(PixelFont const& font);

// The sample's label font: printable ASCII, the French and German letters, guillemets, the
// typographic apostrophe, the ellipsis and the check mark the language buttons carry.
PixelFont SamplePixelFont();

// A glyph's pixels as (column, row) pairs, row counted from the baseline up.
std::vector<std::pair<int, int>> GlyphPixels(PixelGlyph const& glyph);

} // namespace vntools::fonts
