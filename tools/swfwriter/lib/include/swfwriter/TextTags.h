#pragma once
// Font and text tags for the Flash player's text tests: glyph outlines, DefineFont 1-3 with
// their code tables, layout and kerning, DefineFontInfo with codes, DefineFontAlignZones,
// DefineText 1-2 and DefineEditText; and bitmap font files (".fnt").
#include <cstdint>
#include <string>
#include <vector>

#include "swfwriter/SwfWriter.h"

namespace swfwriter {

struct Point {
    std::int32_t x = 0, y = 0;
};

// A SHAPE without styles' arrays (one fill bit, no line bits): a closed polygon filled with
// style 1, in glyph units.
Bytes glyphShape(std::vector<Point> const& polygon);

struct FontGlyph {
    std::uint16_t code = 0;
    Bytes shape;
    std::int16_t advance = 0;
    Rect bounds;
};

struct KerningRecord {
    std::uint16_t first = 0, second = 0;
    std::int16_t adjustment = 0;
};

struct FontDefinition {
    int code = 48; // 10 DefineFont, 48 DefineFont2, 75 DefineFont3
    std::uint16_t id = 1;
    std::string name = "Sans";
    bool bold = false, italic = false, smallText = false, shiftJIS = false, ansi = false;
    bool wideOffsets = false;
    bool wideCodes = true;
    std::vector<FontGlyph> glyphs;
    bool hasLayout = false;
    std::int16_t ascent = 0, descent = 0, leading = 0;
    std::vector<KerningRecord> kerning;
    // Added to the stored code-table offset, for damaged fixtures.
    int codeTableOffsetAdjust = 0;
};
Bytes defineFont(FontDefinition const& f);
// DefineFontInfo (13) or DefineFontInfo2 (62) with a code table.
Bytes defineFontInfoCodes(int code, std::uint16_t fontId, std::string const& name, bool bold, bool italic,
                          bool wideCodes, std::vector<std::uint16_t> const& codes);
struct AlignZone {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> zones; // FLOAT16 bits
    bool maskY = true, maskX = false;
};
Bytes defineFontAlignZones(std::uint16_t fontId, int csmHint, std::vector<AlignZone> const& zones);

struct TextRun {
    bool hasFont = true;
    std::uint16_t fontId = 1;
    std::uint16_t height = 240;
    bool hasColor = false;
    std::uint8_t color[4] = {0, 0, 0, 255};
    bool hasX = false, hasY = false;
    std::int16_t x = 0, y = 0;
    std::vector<std::pair<std::uint32_t, std::int32_t>> glyphs; // index, advance
};
// DefineText (11) or DefineText2 (33).
Bytes defineText(int code, std::uint16_t id, Rect const& bounds, std::vector<TextRun> const& runs, int glyphBits = 8,
                 int advanceBits = 12);

struct EditText {
    std::uint16_t id = 1;
    Rect bounds{0, 2000, 0, 400};
    bool wordWrap = false, multiline = false, password = false, readOnly = false, autoSize = false;
    bool noSelect = false, border = false, html = false, useOutlines = false;
    int fontId = -1;
    std::uint16_t height = 240;
    bool hasColor = false;
    std::uint8_t color[4] = {0, 0, 0, 255};
    int maxLength = -1;
    bool hasLayout = false;
    std::uint8_t align = 0;
    std::uint16_t leftMargin = 0, rightMargin = 0;
    std::int16_t indent = 0, leading = 0;
    std::string variable;
    bool hasText = false;
    std::string text;
};
Bytes defineEditText(EditText const& e);

// A ".fnt" file: big-endian header, offset table and run-length coded RGBA cells.
struct BitmapFontGlyph {
    bool present = true;
    std::uint16_t left = 0, right = 0;
    std::vector<std::uint8_t> rgba; // cellWidth x cellHeight pixels
};
struct BitmapFont {
    std::uint32_t cellWidth = 8, cellHeight = 8, baseline = 6, size = 8, spacing = 1, firstCode = 32;
    std::vector<BitmapFontGlyph> glyphs;
};
// Runs of equal pixels become run packets, the rest literal packets.
Bytes bitmapFontFile(BitmapFont const& font);

} // namespace swfwriter
