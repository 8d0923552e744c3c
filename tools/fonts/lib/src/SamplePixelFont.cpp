// The sample's label font, drawn on a 5 x 7 grid: capitals and digits stand on rows 0 to 6,
// small letters on rows 0 to 4 with ascenders to row 6 and descenders to row -2; accents sit on
// rows 6 and 7 over small letters and on rows 8 and 9 over capitals.
#include "vntools/PixelFont.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace vntools::fonts {
namespace {

// rows: top row first, rows apart by '/'.
PixelGlyph Glyph(char32_t code, int top, std::string const& rows, int width = -1)
{
    PixelGlyph g;
    g.code = code;
    g.top = top;
    // A negative width is kept as it is; whoever uses the glyph then measures the longest row.
    g.width = width;
    std::size_t start = 0;
    // The test is <= so that an empty text still gives one empty row, as the space needs, and a
    // text ending in '/' gives a last empty row. For "#/#" the passes start at 0 and 2 and give
    // two rows of one pixel.
    while (start <= rows.size()) {
        std::size_t const end = rows.find('/', start);
        g.rows.push_back(rows.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return g;
}

// A base glyph with a mark over it (or under it, for a negative top); the mark's rows are as
// wide as the base's.
PixelGlyph Marked(char32_t code, PixelGlyph base, int markTop, std::string const& mark)
{
    // Only the mark's rows and top are used. Its code is a placeholder and its width stays unset,
    // since the base alone decides how wide the result is.
    PixelGlyph const m = Glyph(code, markTop, mark);
    // An explicit width wins, otherwise the longest row counts. A mark thus never changes a
    // letter's advance.
    int const baseWidth = base.width >= 0 ? base.width : [&] {
        std::size_t w = 0;
        for (std::string const& r : base.rows)
            w = std::max(w, r.size());
        return static_cast<int>(w);
    }();
    // One grid from the higher top to the lower bottom.
    int const top = std::max(base.top, m.top);
    // Rows count downwards from top, so the lowest is top - rows + 1. An 'A' (top 6, seven rows)
    // ends on row 0 and a two-row mark at 9 ends on row 8, so the grid spans rows 9 to 0. With the
    // cedilla at -1 under a 'C' it spans 6 to -2.
    int const bottom = std::min(base.top - static_cast<int>(base.rows.size()) + 1,
                                m.top - static_cast<int>(m.rows.size()) + 1);
    // Starts out blank, so a row that neither glyph covers, such as row 7 between a capital and
    // its accent, stays empty. The mark has at least one row, so the grid has one too and rows[0]
    // exists below.
    std::vector<std::string> rows(static_cast<std::size_t>(top - bottom + 1), std::string(std::size_t(baseWidth), '.'));
    // Copies only set pixels, so where base and mark overlap neither erases the other. The row
    // index shifts by the distance between the tops: an 'A' with top 6 in a grid with top 9 starts
    // at grid row 3. Columns past the base's width are dropped, which is why a mark must be drawn
    // as wide as its base. The cast gives both list elements one type.
    for (PixelGlyph const* g : {static_cast<PixelGlyph const*>(&base), &m})
        for (std::size_t i = 0; i < g->rows.size(); ++i)
            for (std::size_t c = 0; c < g->rows[i].size() && c < rows[0].size(); ++c)
                if (g->rows[i][c] == '#')
                    rows[std::size_t(top - g->top) + i][c] = '#';
    PixelGlyph out;
    out.code = code;
    out.top = top;
    out.rows = rows;
    out.width = baseWidth;
    return out;
}

// The codes from space to '~', 95 glyphs without a gap. The second argument sets the height and
// the number of rows sets how far down a shape reaches: 'g' starts at 4 with seven rows and ends
// on row -2, '_' lies wholly on row -1. The space has no pixels to measure, so its width of 3 is
// given.
std::vector<PixelGlyph> Ascii()
{
    return {
        Glyph(' ', 6, "", 3),
        Glyph('!', 6, "#/#/#/#/#/./#"),
        Glyph('"', 6, "#.#/#.#"),
        Glyph('#', 6, ".#.#./.#.#./#####/.#.#./#####/.#.#./.#.#."),
        Glyph('$', 6, "..#../.####/#.#../.###./..#.#/####./..#.."),
        Glyph('%', 6, "##..#/##..#/...#./..#../.#.../#..##/#..##"),
        Glyph('&', 6, ".##../#..#./#.#../.#.../#.#.#/#..#./.##.#"),
        Glyph('\'', 6, "#/#"),
        Glyph('(', 6, "..#/.#./#../#../#../.#./..#"),
        Glyph(')', 6, "#../.#./..#/..#/..#/.#./#.."),
        Glyph('*', 5, "..#../#.#.#/.###./#.#.#/..#.."),
        Glyph('+', 5, "..#../..#../#####/..#../..#.."),
        Glyph(',', 1, ".#/.#/#."),
        Glyph('-', 3, "#####"),
        Glyph('.', 0, "#"),
        Glyph('/', 6, "....#/....#/...#./..#../.#.../#..../#...."),
        Glyph('0', 6, ".###./#...#/#..##/#.#.#/##..#/#...#/.###."),
        Glyph('1', 6, "..#../.##../..#../..#../..#../..#../.###."),
        Glyph('2', 6, ".###./#...#/....#/...#./..#../.#.../#####"),
        Glyph('3', 6, "####./....#/....#/.###./....#/....#/####."),
        Glyph('4', 6, "...#./..##./.#.#./#..#./#####/...#./...#."),
        Glyph('5', 6, "#####/#..../####./....#/....#/#...#/.###."),
        Glyph('6', 6, ".###./#..../#..../####./#...#/#...#/.###."),
        Glyph('7', 6, "#####/....#/...#./..#../.#.../.#.../.#..."),
        Glyph('8', 6, ".###./#...#/#...#/.###./#...#/#...#/.###."),
        Glyph('9', 6, ".###./#...#/#...#/.####/....#/....#/.###."),
        Glyph(':', 4, "#/./././#"),
        Glyph(';', 4, ".#/../../../.#/#."),
        Glyph('<', 6, "...#/..#./.#../#.../.#../..#./...#"),
        Glyph('=', 4, "#####/...../#####"),
        Glyph('>', 6, "#.../.#../..#./...#/..#./.#../#..."),
        Glyph('?', 6, ".###./#...#/....#/...#./..#../...../..#.."),
        Glyph('@', 6, ".###./#...#/#.###/#.#.#/#.###/#..../.####"),
        Glyph('A', 6, ".###./#...#/#...#/#####/#...#/#...#/#...#"),
        Glyph('B', 6, "####./#...#/#...#/####./#...#/#...#/####."),
        Glyph('C', 6, ".###./#...#/#..../#..../#..../#...#/.###."),
        Glyph('D', 6, "####./#...#/#...#/#...#/#...#/#...#/####."),
        Glyph('E', 6, "#####/#..../#..../####./#..../#..../#####"),
        Glyph('F', 6, "#####/#..../#..../####./#..../#..../#...."),
        Glyph('G', 6, ".###./#...#/#..../#.###/#...#/#...#/.####"),
        Glyph('H', 6, "#...#/#...#/#...#/#####/#...#/#...#/#...#"),
        Glyph('I', 6, "###/.#./.#./.#./.#./.#./###"),
        Glyph('J', 6, "..###/...#./...#./...#./...#./#..#./.##.."),
        Glyph('K', 6, "#...#/#..#./#.#../##.../#.#../#..#./#...#"),
        Glyph('L', 6, "#..../#..../#..../#..../#..../#..../#####"),
        Glyph('M', 6, "#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#"),
        Glyph('N', 6, "#...#/#...#/##..#/#.#.#/#..##/#...#/#...#"),
        Glyph('O', 6, ".###./#...#/#...#/#...#/#...#/#...#/.###."),
        Glyph('P', 6, "####./#...#/#...#/####./#..../#..../#...."),
        Glyph('Q', 6, ".###./#...#/#...#/#...#/#.#.#/#..#./.##.#"),
        Glyph('R', 6, "####./#...#/#...#/####./#.#../#..#./#...#"),
        Glyph('S', 6, ".####/#..../#..../.###./....#/....#/####."),
        Glyph('T', 6, "#####/..#../..#../..#../..#../..#../..#.."),
        Glyph('U', 6, "#...#/#...#/#...#/#...#/#...#/#...#/.###."),
        Glyph('V', 6, "#...#/#...#/#...#/#...#/#...#/.#.#./..#.."),
        Glyph('W', 6, "#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#."),
        Glyph('X', 6, "#...#/#...#/.#.#./..#../.#.#./#...#/#...#"),
        Glyph('Y', 6, "#...#/#...#/.#.#./..#../..#../..#../..#.."),
        Glyph('Z', 6, "#####/....#/...#./..#../.#.../#..../#####"),
        Glyph('[', 6, "###/#../#../#../#../#../###"),
        Glyph('\\', 6, "#..../#..../.#.../..#../...#./....#/....#"),
        Glyph(']', 6, "###/..#/..#/..#/..#/..#/###"),
        Glyph('^', 6, "..#../.#.#./#...#"),
        Glyph('_', -1, "#####"),
        Glyph('`', 6, "#./.#"),
        Glyph('a', 4, ".###./....#/.####/#...#/.####"),
        Glyph('b', 6, "#..../#..../####./#...#/#...#/#...#/####."),
        Glyph('c', 4, ".###/#.../#.../#.../.###"),
        Glyph('d', 6, "....#/....#/.####/#...#/#...#/#...#/.####"),
        Glyph('e', 4, ".###./#...#/#####/#..../.###."),
        Glyph('f', 6, "..##/.#../###./.#../.#../.#../.#.."),
        Glyph('g', 4, ".####/#...#/#...#/#...#/.####/....#/.###."),
        Glyph('h', 6, "#..../#..../####./#...#/#...#/#...#/#...#"),
        Glyph('i', 6, ".#./.../##./.#./.#./.#./###"),
        Glyph('j', 6, "..#/.../.##/..#/..#/..#/..#/#.#/.#."),
        Glyph('k', 6, "#.../#.../#..#/#.#./##../#.#./#..#"),
        Glyph('l', 6, "##./.#./.#./.#./.#./.#./###"),
        Glyph('m', 4, "##.#./#.#.#/#.#.#/#.#.#/#.#.#"),
        Glyph('n', 4, "####./#...#/#...#/#...#/#...#"),
        Glyph('o', 4, ".###./#...#/#...#/#...#/.###."),
        Glyph('p', 4, "####./#...#/#...#/#...#/####./#..../#...."),
        Glyph('q', 4, ".####/#...#/#...#/#...#/.####/....#/....#"),
        Glyph('r', 4, "#.##./##..#/#..../#..../#...."),
        Glyph('s', 4, ".####/#..../.###./....#/####."),
        Glyph('t', 6, ".#../.#../###./.#../.#../.#../..##"),
        Glyph('u', 4, "#...#/#...#/#...#/#...#/.####"),
        Glyph('v', 4, "#...#/#...#/#...#/.#.#./..#.."),
        Glyph('w', 4, "#...#/#...#/#.#.#/#.#.#/.#.#."),
        Glyph('x', 4, "#...#/.#.#./..#../.#.#./#...#"),
        Glyph('y', 4, "#...#/#...#/#...#/#...#/.####/....#/.###."),
        Glyph('z', 4, "#####/...#./..#../.#.../#####"),
        Glyph('{', 6, "..##/.#../.#../##../.#../.#../..##"),
        Glyph('|', 6, "#/#/#/#/#/#/#"),
        Glyph('}', 6, "##../..#./..#./..##/..#./..#./##.."),
        Glyph('~', 4, ".#.../#.#.#/...#."),
    };
}

// Returns a copy, so the result stays valid while the caller appends to the same vector. A code
// that isn't there gives a glyph with no rows; the letters looked up below are all in Ascii().
PixelGlyph Find(std::vector<PixelGlyph> const& glyphs, char32_t code)
{
    for (PixelGlyph const& g : glyphs)
        if (g.code == code)
            return g;
    return {};
}

} // namespace

// Starts from the ASCII glyphs, composes the accented letters from them, then adds shapes drawn
// whole. The order of the additions is free, because WriteTrueType sorts by code, but a code must
// appear only once or the whole font is refused.
PixelFont SamplePixelFont()
{
    // The default sizes leave room for rows 9 down to -2, exactly what accented capitals and
    // descenders use. A mark placed higher needs a larger ascentPixels, or WriteTrueType refuses
    // the font.
    PixelFont font;
    font.glyphs = Ascii();
    // A reference to the vector itself, not to an element, so it stays good while push_back moves
    // the glyphs. Searches through it also see the letters added so far.
    std::vector<PixelGlyph> const& ascii = font.glyphs;
    // The dotless i takes the marks of î and ï.
    PixelGlyph const dotlessI = Glyph(U'\u0131', 4, "##./.#./.#./.#./###");
    // Marks over five columns; I and i are three wide.
    std::string const grave = ".#.../..#..", acute = "...#./..#..", circumflex = "..#../.#.#.", diaeresis = ".#.#.";
    // The mark is held by pointer, so several letters share one drawing; the strings above outlive
    // the table.
    struct Mark {
        char32_t code;
        char base;
        std::string const* mark;
    };
    // Each base letter here is five columns wide, matching the marks. A letter of another width
    // needs a mark of its own, as I, i and c have below.
    Mark const marks[] = {
        {U'\u00C0', 'A', &grave}, {U'\u00C2', 'A', &circumflex}, {U'\u00C4', 'A', &diaeresis},
        {U'\u00C8', 'E', &grave}, {U'\u00C9', 'E', &acute},      {U'\u00CA', 'E', &circumflex},
        {U'\u00CB', 'E', &diaeresis}, {U'\u00D4', 'O', &circumflex}, {U'\u00D6', 'O', &diaeresis},
        {U'\u00D9', 'U', &grave}, {U'\u00DB', 'U', &circumflex}, {U'\u00DC', 'U', &diaeresis},
        {U'\u0178', 'Y', &diaeresis}, {U'\u00E0', 'a', &grave},  {U'\u00E2', 'a', &circumflex},
        {U'\u00E4', 'a', &diaeresis}, {U'\u00E8', 'e', &grave},  {U'\u00E9', 'e', &acute},
        {U'\u00EA', 'e', &circumflex}, {U'\u00EB', 'e', &diaeresis}, {U'\u00F4', 'o', &circumflex},
        {U'\u00F6', 'o', &diaeresis}, {U'\u00F9', 'u', &grave},  {U'\u00FB', 'u', &circumflex},
        {U'\u00FC', 'u', &diaeresis}, {U'\u00FF', 'y', &diaeresis},
    };
    // é has a two-row mark, so it starts at 7 and fills rows 7 and 6, leaving row 5 blank above
    // the 'e'. Ä has a one-row mark, so it starts at 8, with row 7 blank above the 'A'.
    for (Mark const& m : marks) {
        bool const capital = m.base >= 'A' && m.base <= 'Z';
        // A one-row mark sits on the lower of the two mark rows.
        int const top = (capital ? 9 : 7) - (m.mark->find('/') == std::string::npos ? 1 : 0);
        font.glyphs.push_back(Marked(m.code, Find(ascii, char32_t(m.base)), top, *m.mark));
    }
    std::string const narrowCircumflex = ".#./#.#", narrowDiaeresis = "#.#";
    // The tops follow the loop's rule, written out: 9 and 7 for the two-row mark, 8 and 6 for the
    // one-row mark.
    font.glyphs.push_back(Marked(U'\u00CE', Find(ascii, 'I'), 9, narrowCircumflex));
    font.glyphs.push_back(Marked(U'\u00CF', Find(ascii, 'I'), 8, narrowDiaeresis));
    // Built on the dotless form because the dot of 'i' lies on row 6, where it would fill the gap
    // in the circumflex's lower row "#.#".
    font.glyphs.push_back(Marked(U'\u00EE', dotlessI, 7, narrowCircumflex));
    font.glyphs.push_back(Marked(U'\u00EF', dotlessI, 6, narrowDiaeresis));
    // The dotless i is also a character of the font in its own right.
    font.glyphs.push_back(dotlessI);
    // A mark under the letter: from top -1 its two rows fill -1 and -2, directly below the
    // letter's row 0.
    std::string const cedilla = "..#../.##..";
    font.glyphs.push_back(Marked(U'\u00C7', Find(ascii, 'C'), -1, cedilla));
    // The small c is four columns wide, so its cedilla is drawn again at that width.
    font.glyphs.push_back(Marked(U'\u00E7', Find(ascii, 'c'), -1, "..#./.##."));
    // From here on the shapes are drawn whole. Their widths come from their rows, so the
    // seven-column ligatures advance by eight columns.
    font.glyphs.push_back(Glyph(U'\u00DF', 6, ".##../#..#./#..#./#.##./#...#/#...#/#.##."));
    font.glyphs.push_back(Glyph(U'\u0152', 6, ".######/#..#.../#..#.../#..####/#..#.../#..#.../.######"));
    font.glyphs.push_back(Glyph(U'\u0153', 4, ".##.##./#..#..#/#..####/#..#.../.##.###"));
    // The two guillemets mirror each other, on the rows of the small letters; a change to one
    // needs the same change in the other.
    font.glyphs.push_back(Glyph(U'\u00AB', 4, "..#.#/.#.#./#.#../.#.#./..#.#"));
    font.glyphs.push_back(Glyph(U'\u00BB', 4, "#.#../.#.#./..#.#/.#.#./#.#.."));
    // The comma's shape five rows higher: top 6 instead of 1.
    font.glyphs.push_back(Glyph(U'\u2019', 6, ".#/.#/#."));
    // Three dots on the baseline row with a blank column between them; the advance is six columns.
    font.glyphs.push_back(Glyph(U'\u2026', 0, "#.#.#"));
    // Six columns on rows 4 to 1, one row clear of the baseline.
    font.glyphs.push_back(Glyph(U'\u2713', 4, ".....#/#...#./.#.#../..#..."));
    return font;
}

} // namespace vntools::fonts
