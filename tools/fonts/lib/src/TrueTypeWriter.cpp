// The TrueType file of a pixel font: ten tables, glyph outlines of rectangles, a format-4
// character map, long locations, no hinting and no glyph names.
#include "vntools/PixelFont.h"

#include "vnf/base/ByteWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vntools::fonts {
namespace {

// x1 and y1 are the far edges, not the last pixel: the pixel in column 2 of row 0 at 128 units
// runs from (256, 0) to (384, 128).
struct Rect {
    int x0, y0, x1, y1;
};

// One glyph ready to write: its rectangles in font units, its advance and its box.
struct Outline {
    std::vector<Rect> rects;
    int advance = 0;
    // Stays all zero for a glyph without pixels, which gives a space a left side bearing of 0.
    Rect box{0, 0, 0, 0};
};

// An explicit width only sets the advance. It doesn't clip, so pixels beyond it are still drawn.
int Width(PixelGlyph const& g)
{
    if (g.width >= 0)
        return g.width;
    std::size_t w = 0;
    for (std::string const& r : g.rows)
        w = std::max(w, r.size());
    return static_cast<int>(w);
}

// Each run of pixels in a row is one rectangle.
Outline MakeOutline(PixelGlyph const& g, int unit)
{
    Outline o;
    // The extra column is the gap to the next glyph: five columns at 128 units advance by 768.
    o.advance = (Width(g) + 1) * unit;
    for (std::size_t i = 0; i < g.rows.size(); ++i) {
        std::string const& row = g.rows[i];
        int const y = g.top - static_cast<int>(i);
        // c moves on inside the body, by one over a blank or to the end of a run. "##..#" on row 6
        // at 128 units gives two rectangles, x 0 to 256 and x 512 to 640, both from y 768 to 896.
        for (std::size_t c = 0; c < row.size();) {
            if (row[c] != '#') {
                ++c;
                continue;
            }
            std::size_t end = c;
            while (end < row.size() && row[end] == '#')
                ++end;
            o.rects.push_back({static_cast<int>(c) * unit, y * unit, static_cast<int>(end) * unit, (y + 1) * unit});
            c = end;
        }
    }
    if (!o.rects.empty()) {
        // Starts from a real rectangle, since growing from zeros would pull the origin into the
        // box. The apostrophe lies on rows 5 and 6, so at 128 units its box must begin at y 640.
        o.box = o.rects.front();
        for (Rect const& r : o.rects)
            o.box = {std::min(o.box.x0, r.x0), std::min(o.box.y0, r.y0), std::max(o.box.x1, r.x1),
                     std::max(o.box.y1, r.y1)};
    }
    return o;
}

// The hollow box drawn for a character the font lacks.
PixelGlyph MissingGlyph()
{
    // The code stays 0. WriteTrueType puts this glyph in place directly, past the check that
    // refuses code 0 in the font's own list.
    PixelGlyph g;
    g.top = 6;
    g.rows = {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"};
    return g;
}

// Gives one simple glyph record, or nothing for a glyph without pixels: its two neighbouring
// offsets in loca are then equal, which is how TrueType marks an empty outline.
std::string GlyphData(Outline const& o)
{
    std::string out;
    if (o.rects.empty())
        return out;
    vnf::ByteWriter w(out);
    w.i16be(static_cast<std::int16_t>(o.rects.size()));
    w.i16be(static_cast<std::int16_t>(o.box.x0)).i16be(static_cast<std::int16_t>(o.box.y0));
    w.i16be(static_cast<std::int16_t>(o.box.x1)).i16be(static_cast<std::int16_t>(o.box.y1));
    // The index of each contour's last point. With four points to a rectangle these are 3, 7, 11
    // and so on.
    for (std::size_t i = 0; i < o.rects.size(); ++i)
        w.u16be(static_cast<std::uint16_t>(4 * i + 3));
    w.u16be(0);  // no instructions
    // Clockwise with y up, as TrueType fills: up the left side, along the top, down the right.
    std::vector<std::pair<int, int>> points;
    for (Rect const& r : o.rects)
        points.insert(points.end(), {{r.x0, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}, {r.x1, r.y0}});
    for (std::size_t i = 0; i < points.size(); ++i)
        w.u8(1);  // on the curve, both coordinates as 16-bit deltas
    // Each coordinate is stored as the difference from the point before, all x values first and
    // then all y values. The running value carries over from one contour to the next and is reset
    // only between the axes. For x values 0, 0, 128, 128 the deltas are 0, 0, 128, 0.
    int last = 0;
    for (auto const& p : points) {
        w.i16be(static_cast<std::int16_t>(p.first - last));
        last = p.first;
    }
    last = 0;
    for (auto const& p : points) {
        w.i16be(static_cast<std::int16_t>(p.second - last));
        last = p.second;
    }
    // Keeps the next glyph's offset a multiple of four; the padding counts as part of this glyph's
    // length.
    while (out.size() % 4 != 0)
        out.push_back('\0');
    return out;
}

// Segments of consecutive codes with consecutive glyphs, then the closing 0xFFFF segment.
std::string CharacterMap(std::vector<std::pair<std::uint16_t, std::uint16_t>> const& codes)
{
    // The codes start to end map to consecutive glyphs, of which glyph is the first.
    struct Segment {
        std::uint16_t start, end, glyph;
    };
    std::vector<Segment> segments;
    // Needs the codes in ascending order without repeats, as WriteTrueType supplies them. Codes 32
    // to 126 on glyphs 1 to 95 become one segment; a next code of 0xAB on glyph 96 opens another,
    // since the codes jump although the glyphs don't.
    for (auto const& [code, glyph] : codes) {
        if (!segments.empty() && segments.back().end + 1 == code &&
            segments.back().glyph + (segments.back().end - segments.back().start) + 1 == glyph)
            segments.back().end = code;
        else
            segments.push_back({code, code, glyph});
    }
    // Format 4 must end with this segment. WriteTrueType refuses codes past 0xFFFE, so no real
    // character collides with it.
    segments.push_back({0xFFFF, 0xFFFF, 0});
    auto const count = static_cast<std::uint16_t>(segments.size());
    // Finds the largest power of two within count, and its exponent, for readers that search by
    // halves. Ten segments give 8 and 3, written below as 16 and 3, with 4 for the remainder.
    std::uint16_t search = 1, selector = 0;
    while (search * 2 <= count) {
        search = static_cast<std::uint16_t>(search * 2);
        ++selector;
    }
    std::string sub;
    vnf::ByteWriter s(sub);
    // The length is 14 bytes of header, a 2-byte pad and four 2-byte arrays: 16 + 8 per segment.
    s.u16be(4).u16be(static_cast<std::uint16_t>(16 + 8 * count)).u16be(0);
    s.u16be(static_cast<std::uint16_t>(2 * count)).u16be(static_cast<std::uint16_t>(2 * search));
    s.u16be(selector).u16be(static_cast<std::uint16_t>(2 * count - 2 * search));
    for (Segment const& g : segments)
        s.u16be(g.end);
    // The pad the format puts between the end codes and the start codes.
    s.u16be(0);
    for (Segment const& g : segments)
        s.u16be(g.start);
    // A reader adds this delta to the code modulo 65536. Start 32 on glyph 1 stores 0xFFE1, that
    // is -31. The closing segment stores 1, so 0xFFFF wraps to glyph 0, the missing character.
    for (Segment const& g : segments)
        s.u16be(g.start == 0xFFFF ? 1 : static_cast<std::uint16_t>(g.glyph - g.start));
    // A range offset of zero tells the reader to use the delta alone, so no glyph array follows.
    for (std::size_t i = 0; i < segments.size(); ++i)
        s.u16be(0);
    std::string out;
    vnf::ByteWriter w(out);
    // Unicode BMP and Windows Unicode BMP share the one subtable.
    w.u16be(0).u16be(2);
    // Both records point at byte 20, right after the 4-byte header and two records of 8 bytes.
    w.u16be(0).u16be(3).u32be(20);
    w.u16be(3).u16be(1).u32be(20);
    w.bytes(sub);
    return out;
}

// Big-endian UTF-16 made by putting a zero byte before each character, which is correct for ASCII
// only.
std::string Utf16(std::string const& ascii)
{
    std::string out;
    for (char c : ascii)
        out += {'\0', c};
    return out;
}

// The records stay in ascending order of their ids, as the name table requires. Id 6 is the
// PostScript name, which can't contain spaces: "Vexmoor Pixel" becomes "VexmoorPixel-Regular".
std::string Names(std::string const& family)
{
    std::vector<std::pair<std::uint16_t, std::string>> const names = {
        {1, family}, {2, "Regular"}, {3, family + " Regular"}, {4, family + " Regular"},
        {5, "Version 1.0"}, {6, [&] {
             std::string ps;
             for (char c : family)
                 if (c != ' ')
                     ps += c;
             return ps + "-Regular";
         }()}};
    std::string strings;
    std::string out;
    vnf::ByteWriter w(out);
    w.u16be(0).u16be(static_cast<std::uint16_t>(names.size()));
    // Where the strings begin: 6 bytes of header and 12 per record, 78 for the six names.
    w.u16be(static_cast<std::uint16_t>(6 + 12 * names.size()));
    for (auto const& [id, text] : names) {
        std::string const u = Utf16(text);
        w.u16be(3).u16be(1).u16be(0x409).u16be(id);
        // The offset counts from the start of the string area, so it is taken before this name is
        // appended.
        w.u16be(static_cast<std::uint16_t>(u.size())).u16be(static_cast<std::uint16_t>(strings.size()));
        strings += u;
    }
    w.bytes(strings);
    return out;
}

// Sums big-endian 32-bit words and lets the sum wrap. Bytes missing from the last word count as
// zero, so a table has the same sum with or without its padding: 00 00 00 01 02 gives 0x02000001.
std::uint32_t CheckSum(std::string const& bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b)
            word = (word << 8) | (i + b < bytes.size() ? static_cast<std::uint8_t>(bytes[i + b]) : 0u);
        sum += word;
    }
    return sum;
}

bool Fits16(int v)
{
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

} // namespace

// Goes from the top row down and from left to right. Pixels below the baseline get negative rows,
// and the glyph's width doesn't limit the columns.
std::vector<std::pair<int, int>> GlyphPixels(PixelGlyph const& glyph)
{
    std::vector<std::pair<int, int>> pixels;
    for (std::size_t i = 0; i < glyph.rows.size(); ++i)
        for (std::size_t c = 0; c < glyph.rows[i].size(); ++c)
            if (glyph.rows[i][c] == '#')
                pixels.emplace_back(static_cast<int>(c), glyph.top - static_cast<int>(i));
    return pixels;
}

// Checks and sorts the glyphs, turns them into outlines, fills the tables, then lays out the file
// and patches its checksum. Each refusal returns an empty string, never part of a font.
std::string WriteTrueType(PixelFont const& font)
{
    int const unit = font.unitsPerPixel;
    int const em = font.emPixels * unit;
    // The glyph limit leaves room for the added glyph 0 in a 16-bit count, and 16 to 16384 is the
    // format's range for units per em. The defaults give 10 * 128 = 1280.
    if (font.glyphs.empty() || font.glyphs.size() > 0xFFF0 || unit <= 0 || em < 16 || em > 16384 ||
        font.ascentPixels <= 0 || font.descentPixels < 0 || !Fits16(font.ascentPixels * unit))
        return {};
    // Glyph 0 is the missing character's box; the others follow in the order of their codes.
    std::vector<PixelGlyph const*> sorted;
    // Pointers are sorted instead of glyphs, so the caller's font keeps its order and no rows are
    // copied.
    for (PixelGlyph const& g : font.glyphs)
        sorted.push_back(&g);
    std::sort(sorted.begin(), sorted.end(), [](PixelGlyph const* a, PixelGlyph const* b) { return a->code < b->code; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        PixelGlyph const& g = *sorted[i];
        // After the sort equal codes are neighbours, so comparing with the one before finds each
        // repeat.
        if (g.code == 0 || g.code > 0xFFFE || (i > 0 && sorted[i - 1]->code == g.code))
            return {};
        // Row r fills the space from r to r + 1, so the top row must be below ascentPixels, while
        // the lowest may equal -descentPixels. With 10 and 2 that allows rows 9 to -2.
        int const bottom = g.top - static_cast<int>(g.rows.size()) + 1;
        if (!g.rows.empty() && (g.top >= font.ascentPixels || bottom < -font.descentPixels))
            return {};
        if (!Fits16((Width(g) + 1) * unit))
            return {};
    }
    PixelGlyph const missing = MissingGlyph();
    // A glyph's number is its index here. With the box in place first, outlines.size() before each
    // push is the number the next glyph gets, starting at 1.
    std::vector<Outline> outlines = {MakeOutline(missing, unit)};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> codes;
    for (PixelGlyph const* g : sorted) {
        codes.emplace_back(static_cast<std::uint16_t>(g->code), static_cast<std::uint16_t>(outlines.size()));
        outlines.push_back(MakeOutline(*g, unit));
    }
    auto const glyphCount = static_cast<std::uint16_t>(outlines.size());

    std::string glyf, loca, hmtx;
    vnf::ByteWriter locations(loca), metrics(hmtx);
    Rect all{0, 0, 0, 0};
    bool any = false;
    int maxAdvance = 0, minLeft = std::numeric_limits<int>::max(), minRight = std::numeric_limits<int>::max();
    int maxExtent = 0, maxPoints = 0, maxContours = 0;
    long advances = 0;
    for (Outline const& o : outlines) {
        // Written before the glyph's data is appended, so glyph i lies between entries i and i +
        // 1.
        locations.u32be(static_cast<std::uint32_t>(glyf.size()));
        glyf += GlyphData(o);
        metrics.u16be(static_cast<std::uint16_t>(o.advance)).i16be(static_cast<std::int16_t>(o.box.x0));
        maxAdvance = std::max(maxAdvance, o.advance);
        advances += o.advance;
        // Blank glyphs have their location, metrics and share of the average by now. They are kept
        // out of the box and bearing limits, which describe only glyphs with outlines.
        if (o.rects.empty())
            continue;
        all = any ? Rect{std::min(all.x0, o.box.x0), std::min(all.y0, o.box.y0), std::max(all.x1, o.box.x1),
                         std::max(all.y1, o.box.y1)}
                  : o.box;
        any = true;
        minLeft = std::min(minLeft, o.box.x0);
        // The space right of the last pixel, normally the one blank column: 768 - 640 = 128.
        minRight = std::min(minRight, o.advance - o.box.x1);
        maxExtent = std::max(maxExtent, o.box.x1);
        maxPoints = std::max(maxPoints, static_cast<int>(4 * o.rects.size()));
        maxContours = std::max(maxContours, static_cast<int>(o.rects.size()));
    }
    // The closing entry, one more than there are glyphs, gives the last glyph its end.
    locations.u32be(static_cast<std::uint32_t>(glyf.size()));
    // The contour count is a signed 16-bit field in which a negative value means a composite
    // glyph, so a larger count can't be written.
    if (maxContours > 0x7FFF)
        return {};

    int const ascent = font.ascentPixels * unit;
    int const descent = font.descentPixels * unit;
    // The map keeps the tags in byte order, the order the directory needs, with "OS/2" before the
    // lower-case tags.
    std::map<std::string, std::string> tables;

    // The third value, at byte 8, is the checksum adjustment; it must stay zero until the file is
    // complete. The dates are zero too, so the same font gives the same bytes. The 1 near the end
    // announces the 32-bit offsets in loca.
    std::string& head = tables["head"];
    vnf::ByteWriter(head)
        .u32be(0x00010000).u32be(0x00010000).u32be(0).u32be(0x5F0F3CF5)
        .u16be(0x000B)  // baseline at 0, left side bearing at 0, integer scaling
        .u16be(static_cast<std::uint16_t>(em)).zeros(16)
        .i16be(static_cast<std::int16_t>(all.x0)).i16be(static_cast<std::int16_t>(all.y0))
        .i16be(static_cast<std::int16_t>(all.x1)).i16be(static_cast<std::int16_t>(all.y1))
        .u16be(0).u16be(8).i16be(2).i16be(1).i16be(0);

    // The descent is negative here. The last field counts the pairs in hmtx, one for each glyph.
    vnf::ByteWriter(tables["hhea"])
        .u32be(0x00010000).i16be(static_cast<std::int16_t>(ascent)).i16be(static_cast<std::int16_t>(-descent)).i16be(0)
        .u16be(static_cast<std::uint16_t>(maxAdvance)).i16be(static_cast<std::int16_t>(minLeft))
        .i16be(static_cast<std::int16_t>(minRight)).i16be(static_cast<std::int16_t>(maxExtent))
        .i16be(1).i16be(0).i16be(0).zeros(8).i16be(0).u16be(glyphCount);

    // The zeros stand for composite glyphs and hinting, neither of which the font has.
    vnf::ByteWriter(tables["maxp"])
        .u32be(0x00010000).u16be(glyphCount).u16be(static_cast<std::uint16_t>(maxPoints))
        .u16be(static_cast<std::uint16_t>(maxContours)).u16be(0).u16be(0).u16be(2).zeros(16);

    // The codes are sorted and the font has at least one glyph, so these are the lowest and
    // highest character.
    std::uint16_t const first = codes.front().first, last = codes.back().first;
    std::string& os2 = tables["OS/2"];
    // The average advance includes glyph 0 and blank glyphs. The descent appears twice, negative
    // in the typographic fields and positive in the Windows ones. The heights 5 and 7 units near
    // the end match small letters on rows 0 to 4 and capitals on rows 0 to 6.
    vnf::ByteWriter(os2)
        .u16be(4).i16be(static_cast<std::int16_t>(advances / glyphCount)).u16be(400).u16be(5).u16be(0)
        .i16be(static_cast<std::int16_t>(em * 6 / 10)).i16be(static_cast<std::int16_t>(em * 6 / 10))
        .i16be(0).i16be(static_cast<std::int16_t>(unit))          // subscript offset
        .i16be(static_cast<std::int16_t>(em * 6 / 10)).i16be(static_cast<std::int16_t>(em * 6 / 10))
        .i16be(0).i16be(static_cast<std::int16_t>(4 * unit))      // superscript offset
        .i16be(static_cast<std::int16_t>(unit)).i16be(static_cast<std::int16_t>(3 * unit))  // strikeout
        .i16be(0).zeros(10)
        .u32be(0x00000003).u32be(0).u32be(0).u32be(0)             // Basic Latin, Latin-1
        .bytes("VXMR")
        .u16be(0x0040).u16be(first).u16be(last)                   // regular
        .i16be(static_cast<std::int16_t>(ascent)).i16be(static_cast<std::int16_t>(-descent)).i16be(0)
        .u16be(static_cast<std::uint16_t>(ascent)).u16be(static_cast<std::uint16_t>(descent))
        .u32be(1).u32be(0)                                        // code page 1252
        .i16be(static_cast<std::int16_t>(5 * unit)).i16be(static_cast<std::int16_t>(7 * unit))
        .u16be(0).u16be(' ').u16be(1);

    tables["cmap"] = CharacterMap(codes);
    tables["glyf"] = glyf;
    tables["loca"] = loca;
    tables["hmtx"] = hmtx;
    tables["name"] = Names(font.family);
    // Version 3 of this table says that the file carries no glyph names. The underline is one
    // pixel thick.
    vnf::ByteWriter(tables["post"])
        .u32be(0x00030000).u32be(0).i16be(static_cast<std::int16_t>(-unit)).i16be(static_cast<std::int16_t>(unit))
        .u32be(0).zeros(16);

    // The directory in the order of the tags; the tables in that order too but for the header,
    // which comes last.
    std::vector<std::string> order;
    for (auto const& [tag, bytes] : tables)
        if (tag != "head")
            order.push_back(tag);
    order.push_back("head");
    auto const count = static_cast<std::uint16_t>(tables.size());
    // The same power-of-two search as in the character map, here for the ten tables: 8 and 3,
    // written as 128 and 3 with 32 for the remainder.
    std::uint16_t search = 1, selector = 0;
    while (search * 2 <= count) {
        search = static_cast<std::uint16_t>(search * 2);
        ++selector;
    }
    std::map<std::string, std::size_t> offsets;
    // The data starts after the 12-byte file header and 16 bytes per table, at 172 for ten tables.
    std::size_t offset = 12 + 16 * std::size_t(count);
    for (std::string const& tag : order) {
        offsets[tag] = offset;
        // Rounds up to a multiple of four for the next offset only: the 54 bytes of "head" take up
        // 56. The directory still records the true size.
        offset += (tables[tag].size() + 3) / 4 * 4;
    }
    std::string out;
    vnf::ByteWriter w(out);
    w.u32be(0x00010000).u16be(count).u16be(static_cast<std::uint16_t>(16 * search)).u16be(selector);
    w.u16be(static_cast<std::uint16_t>(16 * count - 16 * search));
    // The entries go in tag order while the offsets follow the data's order. The sum for "head" is
    // taken with its adjustment still zero, as the format asks, and isn't renewed after the patch
    // below.
    for (auto const& [tag, bytes] : tables) {
        w.bytes(tag).u32be(CheckSum(bytes)).u32be(static_cast<std::uint32_t>(offsets[tag]));
        w.u32be(static_cast<std::uint32_t>(bytes.size()));
    }
    // Must use the same order and padding as the loop that assigned the offsets, or the directory
    // would point into the wrong tables.
    for (std::string const& tag : order) {
        w.bytes(tables[tag]);
        // The outer remainder turns a padding of 4 into 0 when the size is already a multiple of
        // four.
        w.zeros((4 - tables[tag].size() % 4) % 4);
    }
    std::size_t const headAt = offsets["head"];
    // Chosen so that the finished file sums to 0xB1B0AFBA. It works because the field was zero
    // during the sum and lies on a 4-byte boundary, so it adds in as one whole word, stored high
    // byte first.
    std::uint32_t const adjustment = 0xB1B0AFBAu - CheckSum(out);
    for (int i = 0; i < 4; ++i)
        out[headAt + 8 + std::size_t(i)] = static_cast<char>(adjustment >> (24 - 8 * i));
    return out;
}

} // namespace vntools::fonts
