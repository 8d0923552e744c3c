/*
 * Serialises fonts, glyph outlines, static text and editable text fields into SWF tag bytes, and
 * bitmap fonts into a separate big-endian file. The tag builders fill a local BitWriter in the
 * order the format fixes, then wrap its bytes with tag(). Outlines from glyphShape are the kind of
 * data defineFont embeds as a glyph's shape, with their sizes driving its offset table. Text runs
 * refer to fonts by id and to glyphs by index, so ids and glyph order must agree between the tags
 * of a movie. No state is kept between calls.
 */
#include "swfwriter/TextTags.h"

#include <algorithm>

namespace swfwriter {
namespace {

// Big-endian, unlike the little-endian integers of SWF tags, so these helpers serve only
// bitmapFontFile.
void put32be(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put16be(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

} // namespace

// Encodes one closed, filled outline without the style arrays a full shape carries. An empty
// polygon still yields a valid blank glyph: the two width fields and the end record.
Bytes glyphShape(std::vector<Point> const& polygon)
{
    BitWriter w;
    w.writeUB(1, 4); // fill bits
    w.writeUB(0, 4); // line bits
    if (!polygon.empty()) {
        // Style change: move to the first point, fill style 0 = 1.
        w.writeUB(0, 1);
        w.writeUB(0x03, 5); // new styles 0, line 0, fill1 0, fill0 1, move 1
        int bits = std::max(signedBits(polygon[0].x), signedBits(polygon[0].y));
        w.writeUB(static_cast<std::uint32_t>(bits), 5);
        w.writeSB(polygon[0].x, bits);
        w.writeSB(polygon[0].y, bits);
        // One bit wide because the header declared one fill bit; changing that width means
        // changing this write too.
        w.writeUB(1, 1);
        // Runs one step past the last point, where the modulo wraps to point 0 and closes the
        // outline. Three points give the edges 0-1, 1-2 and 2-0.
        for (std::size_t i = 1; i <= polygon.size(); ++i) {
            Point a = polygon[i - 1];
            Point b = polygon[i % polygon.size()];
            std::int32_t dx = b.x - a.x, dy = b.y - a.y;
            int n = std::max({signedBits(dx), signedBits(dy), 2});
            w.writeUB(1, 1); // edge
            w.writeUB(1, 1); // straight
            // The field holds the width minus 2, which is why n is at least 2 even for a zero
            // delta. Four bits cover widths 2 to 17, so 8 is stored as 6.
            w.writeUB(static_cast<std::uint32_t>(n - 2), 4);
            w.writeUB(1, 1); // general line
            w.writeSB(dx, n);
            w.writeSB(dy, n);
        }
    }
    w.writeUB(0, 6); // end
    return w.data();
}

// Code 10 takes a bare form with offsets and shapes only, ignoring name, style, codes and layout.
// Other codes share the fuller form, whose tables are written column by column, each in glyph
// order.
Bytes defineFont(FontDefinition const& f)
{
    BitWriter w;
    w.u16(f.id);
    if (f.code == 10) {
        // Offsets count from the start of the table, so the first equals the table's size: 3
        // glyphs start at 6. A reader can recover the glyph count by halving it.
        std::uint32_t offset = static_cast<std::uint32_t>(f.glyphs.size() * 2);
        for (auto const& g : f.glyphs) {
            w.u16(static_cast<std::uint16_t>(offset));
            offset += static_cast<std::uint32_t>(g.shape.size());
        }
        for (auto const& g : f.glyphs)
            w.bytes(g.shape);
        return tag(10, w.data(), true);
    }
    std::uint8_t flags = static_cast<std::uint8_t>((f.hasLayout ? 0x80 : 0) | (f.shiftJIS ? 0x40 : 0)
                                                   | (f.smallText ? 0x20 : 0) | (f.ansi ? 0x10 : 0)
                                                   | (f.wideOffsets ? 0x08 : 0) | (f.wideCodes ? 0x04 : 0)
                                                   | (f.italic ? 0x02 : 0) | (f.bold ? 0x01 : 0));
    w.u8(flags);
    w.u8(1); // language
    w.lengthString(f.name);
    w.u16(static_cast<std::uint16_t>(f.glyphs.size()));
    std::uint32_t entry = f.wideOffsets ? 4 : 2;
    // The extra entry is the code table offset that follows the glyph offsets. Three glyphs start
    // at 8 with narrow entries and at 16 with wide ones.
    std::uint32_t offset = static_cast<std::uint32_t>((f.glyphs.size() + 1) * entry);
    auto putOffset = [&](std::uint32_t v) {
        if (f.wideOffsets)
            w.u32(v);
        else
            w.u16(static_cast<std::uint16_t>(v));
    };
    for (auto const& g : f.glyphs) {
        putOffset(offset);
        offset += static_cast<std::uint32_t>(g.shape.size());
    }
    // By now offset points just past the last shape, where the codes begin. The adjustment changes
    // only the recorded number, not where the codes are written, so a nonzero value makes the two
    // disagree. The 64-bit sum lets it be negative.
    putOffset(static_cast<std::uint32_t>(static_cast<std::int64_t>(offset) + f.codeTableOffsetAdjust));
    for (auto const& g : f.glyphs)
        w.bytes(g.shape);
    for (auto const& g : f.glyphs) {
        if (f.wideCodes)
            w.u16(g.code);
        else
            w.u8(static_cast<std::uint8_t>(g.code));
    }
    if (f.hasLayout) {
        w.s16(f.ascent);
        w.s16(f.descent);
        w.s16(f.leading);
        for (auto const& g : f.glyphs)
            w.s16(g.advance);
        for (auto const& g : f.glyphs)
            writeRect(w, g.bounds);
        // Rectangles are bit-packed, so the kerning count has to start on a fresh byte. It is
        // written even when there are no pairs.
        w.align();
        w.u16(static_cast<std::uint16_t>(f.kerning.size()));
        for (auto const& k : f.kerning) {
            if (f.wideCodes) {
                w.u16(k.first);
                w.u16(k.second);
            } else {
                w.u8(static_cast<std::uint8_t>(k.first));
                w.u8(static_cast<std::uint8_t>(k.second));
            }
            w.s16(k.adjustment);
        }
    }
    return tag(f.code, w.data(), true);
}

// Maps glyphs to character codes for a font defined elsewhere. The codes carry no count, so they
// must follow that font's glyph order, one per glyph.
Bytes defineFontInfoCodes(int code, std::uint16_t fontId, std::string const& name, bool bold, bool italic,
                          bool wideCodes, std::vector<std::uint16_t> const& codes)
{
    BitWriter w;
    w.u16(fontId);
    w.lengthString(name);
    // Italic and bold sit one bit higher here than in defineFont's flags, so the two masks can't
    // be shared.
    w.u8(static_cast<std::uint8_t>((italic ? 0x04 : 0) | (bold ? 0x02 : 0) | (wideCodes ? 0x01 : 0)));
    // Only code 62 has a language byte between the flags and the codes.
    if (code == 62)
        w.u8(1);
    for (std::uint16_t c : codes) {
        if (wideCodes)
            w.u16(c);
        else
            w.u8(static_cast<std::uint8_t>(c));
    }
    return tag(code, w.data(), true);
}

Bytes defineFontAlignZones(std::uint16_t fontId, int csmHint, std::vector<AlignZone> const& zones)
{
    BitWriter w;
    w.u16(fontId);
    w.writeUB(static_cast<std::uint32_t>(csmHint), 2);
    // Pads the 2-bit hint to a full byte before the zone records.
    w.writeUB(0, 6);
    for (auto const& z : zones) {
        w.u8(static_cast<std::uint8_t>(z.zones.size()));
        for (auto const& pair : z.zones) {
            w.u16(pair.first);
            w.u16(pair.second);
        }
        w.u8(static_cast<std::uint8_t>((z.maskY ? 0x02 : 0) | (z.maskX ? 0x01 : 0)));
    }
    return tag(73, w.data(), true);
}

// All runs share the two bit widths, so glyphBits must fit the largest glyph index and advanceBits
// the widest signed advance in any of them.
Bytes defineText(int code, std::uint16_t id, Rect const& bounds, std::vector<TextRun> const& runs, int glyphBits,
                 int advanceBits)
{
    BitWriter w;
    w.u16(id);
    writeRect(w, bounds);
    writeMatrix(w, Matrix{});
    w.u8(static_cast<std::uint8_t>(glyphBits));
    w.u8(static_cast<std::uint8_t>(advanceBits));
    for (auto const& r : runs) {
        std::uint8_t flags = static_cast<std::uint8_t>(0x80 | (r.hasFont ? 0x08 : 0) | (r.hasColor ? 0x04 : 0)
                                                       | (r.hasY ? 0x02 : 0) | (r.hasX ? 0x01 : 0));
        w.u8(flags);
        if (r.hasFont)
            w.u16(r.fontId);
        if (r.hasColor) {
            w.u8(r.color[0]);
            w.u8(r.color[1]);
            w.u8(r.color[2]);
            if (code == 33)
                w.u8(r.color[3]);
        }
        if (r.hasX)
            w.s16(r.x);
        if (r.hasY)
            w.s16(r.y);
        // Height depends on the font flag but comes after the offsets, so it can't be merged with
        // the font id above.
        if (r.hasFont)
            w.u16(r.height);
        // The count is a single byte, so a run can hold at most 255 glyphs; longer text has to be
        // split into several runs.
        w.u8(static_cast<std::uint8_t>(r.glyphs.size()));
        for (auto const& g : r.glyphs) {
            w.writeUB(g.first, glyphBits);
            w.writeSB(g.second, advanceBits);
        }
        w.align();
    }
    // A zero byte in place of a run's flags ends the list; real runs have 0x80 set.
    w.u8(0);
    return tag(code, w.data(), true);
}

Bytes defineEditText(EditText const& e)
{
    BitWriter w;
    w.u16(e.id);
    writeRect(w, e.bounds);
    w.align();
    // Negative means absent for both fontId and maxLength, so 0 is written as a real value.
    bool hasFont = e.fontId >= 0;
    // These sixteen single bits fill exactly two bytes, and the optional fields below must appear
    // just when their bit is set.
    w.writeUB(e.hasText, 1);
    w.writeUB(e.wordWrap, 1);
    w.writeUB(e.multiline, 1);
    w.writeUB(e.password, 1);
    w.writeUB(e.readOnly, 1);
    w.writeUB(e.hasColor, 1);
    w.writeUB(e.maxLength >= 0, 1);
    w.writeUB(hasFont, 1);
    w.writeUB(0, 1); // font class
    w.writeUB(e.autoSize, 1);
    w.writeUB(e.hasLayout, 1);
    w.writeUB(e.noSelect, 1);
    w.writeUB(e.border, 1);
    w.writeUB(0, 1); // was static
    w.writeUB(e.html, 1);
    w.writeUB(e.useOutlines, 1);
    if (hasFont) {
        w.u16(static_cast<std::uint16_t>(e.fontId));
        w.u16(e.height);
    }
    if (e.hasColor) {
        for (std::uint8_t c : e.color)
            w.u8(c);
    }
    if (e.maxLength >= 0)
        w.u16(static_cast<std::uint16_t>(e.maxLength));
    if (e.hasLayout) {
        w.u8(e.align);
        w.u16(e.leftMargin);
        w.u16(e.rightMargin);
        w.s16(e.indent);
        w.s16(e.leading);
    }
    w.string(e.variable);
    if (e.hasText)
        w.string(e.text);
    return tag(37, w.data(), true);
}

// Lays out a header, an offset table and run-length coded glyphs. Records are built first because
// the table needs their sizes.
Bytes bitmapFontFile(BitmapFont const& font)
{
    std::uint32_t n = static_cast<std::uint32_t>(font.glyphs.size());
    Bytes records;
    std::vector<std::uint32_t> offsets;
    // File position of the first record: 12 zero bytes, 7 header words and n + 1 offsets make 40 +
    // 4(n + 1) bytes. Two glyphs give 52. Adding a header field means raising the 11.
    std::uint32_t base = (n + 11) * 4;
    for (auto const& g : font.glyphs) {
        offsets.push_back(base + static_cast<std::uint32_t>(records.size()));
        // A missing glyph keeps its table slot but adds no bytes, so its offset equals the next
        // one.
        if (!g.present)
            continue;
        put16be(records, g.left);
        put16be(records, g.right);
        std::size_t pixels = g.rgba.size() / 4;
        std::size_t i = 0;
        while (i < pixels) {
            std::size_t run = 1;
            // A run stops at 128 because its length minus one must fit in seven bits. Five equal
            // pixels become 0x84 plus one pixel; 300 split into 128, 128 and 44.
            while (i + run < pixels && run < 128
                   && std::equal(g.rgba.begin() + static_cast<long>(i * 4), g.rgba.begin() + static_cast<long>(i * 4 + 4),
                                 g.rgba.begin() + static_cast<long>((i + run) * 4)))
                ++run;
            if (run > 1) {
                records.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
                records.insert(records.end(), g.rgba.begin() + static_cast<long>(i * 4),
                               g.rgba.begin() + static_cast<long>(i * 4 + 4));
                i += run;
            } else {
                // A lone pixel gets a zero control byte, so it takes five bytes.
                records.push_back(0);
                records.insert(records.end(), g.rgba.begin() + static_cast<long>(i * 4),
                               g.rgba.begin() + static_cast<long>(i * 4 + 4));
                i += 1;
            }
        }
    }
    // The closing offset marks the end of the data, letting the last glyph's length be found by
    // subtraction like the others.
    offsets.push_back(base + static_cast<std::uint32_t>(records.size()));
    Bytes out(12, 0);
    put32be(out, n);
    put32be(out, font.cellWidth);
    put32be(out, font.cellHeight);
    put32be(out, font.baseline);
    put32be(out, font.size);
    put32be(out, font.spacing);
    put32be(out, font.firstCode);
    for (std::uint32_t o : offsets)
        put32be(out, o);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

} // namespace swfwriter
