/*
 * Encodes SWF vector shapes, morph shapes and filter lists. A ShapeBuilder collects style sets and
 * drawing records in memory and turns them into bits only when tag(), body() or records() is
 * called. Drawing calls take absolute coordinates and use a pen position to store edges as
 * differences. Style indexes are written in as few bits as the current style set needs, so the
 * style tables and the records that follow them must agree. The tag code given to the builder
 * decides which variant of the format is written.
 */
#include "swfwriter/ShapeWriter.h"

#include <algorithm>
#include <tuple>

namespace swfwriter {
namespace {

void writeColor(BitWriter& w, RGBA const& c, bool alpha)
{
    w.u8(c[0]);
    w.u8(c[1]);
    w.u8(c[2]);
    if (alpha)
        w.u8(c[3]);
}

// Converts to 16.16 fixed point, so 1.5 becomes 98304. The cast cuts toward zero, and v must stay
// between -32768 and 32768 to fit.
std::int32_t fixed16(double v)
{
    return static_cast<std::int32_t>(v * 65536.0);
}

} // namespace

FillStyle solidFill(RGBA color)
{
    FillStyle f;
    f.color = color;
    return f;
}

// SWF defines gradients on a square 32768 units wide and centred on the origin. For x0 = 0 and x1
// = 2000 the scale is 2000 / 32768, stored as 4000, and the centre moves to 1000.
FillStyle linearGradient(std::vector<GradientStop> stops, std::int32_t x0, std::int32_t x1)
{
    FillStyle f;
    f.type = 0x10;
    f.stops = std::move(stops);
    f.matrix.hasScale = true;
    f.matrix.scaleX = fixed16((x1 - x0) / 32768.0);
    f.matrix.scaleY = fixed16((x1 - x0) / 32768.0);
    f.matrix.translateX = (x0 + x1) / 2;
    return f;
}

// The gradient circle has a radius of 16384 units, so a radius of 800 gives a scale stored as
// 3200.
FillStyle radialGradient(std::vector<GradientStop> stops, std::int32_t cx, std::int32_t cy, std::int32_t radius)
{
    FillStyle f;
    f.type = 0x12;
    f.stops = std::move(stops);
    f.matrix.hasScale = true;
    f.matrix.scaleX = f.matrix.scaleY = fixed16(radius / 16384.0);
    f.matrix.translateX = cx;
    f.matrix.translateY = cy;
    return f;
}

FillStyle bitmapFill(int type, std::uint16_t bitmapId, std::int32_t x, std::int32_t y, std::int32_t twipsPerPixel)
{
    FillStyle f;
    f.type = type;
    f.bitmapId = bitmapId;
    f.matrix.hasScale = true;
    // One bitmap pixel covers one unit before scaling, so 20 twips per pixel is a scale of 20.0.
    // The product must fit 32 bits, which limits twipsPerPixel to 32767.
    f.matrix.scaleX = f.matrix.scaleY = twipsPerPixel * 65536;
    f.matrix.translateX = x;
    f.matrix.translateY = y;
    return f;
}

// Tag codes from 32 store colours with alpha, lower ones without. A type outside the handled
// ranges gets its type byte and nothing else.
void writeFillStyle(BitWriter& w, FillStyle const& f, int tagCode)
{
    bool const alpha = tagCode >= 32;
    w.u8(static_cast<std::uint8_t>(f.type));
    if (f.type == 0x00) {
        writeColor(w, f.color, alpha);
    } else if (f.type == 0x10 || f.type == 0x12 || f.type == 0x13) {
        writeMatrix(w, f.matrix);
        // The stop count shares its byte with the mode bits and has only four bits, so a gradient
        // may hold at most 15 stops.
        w.u8(static_cast<std::uint8_t>((f.gradientModeBits << 4) | (f.stops.size() & 0x0F)));
        for (GradientStop const& s : f.stops) {
            w.u8(s.ratio);
            writeColor(w, s.color, alpha || f.type == 0x13);
        }
        // A focal gradient ends with its focal point; zero puts it in the centre.
        if (f.type == 0x13)
            w.u16(0);
    } else if (f.type >= 0x40 && f.type <= 0x43) {
        w.u16(f.bitmapId);
        writeMatrix(w, f.matrix);
    }
}

// Returns a 1-based index, because 0 stands for no fill. The fill joins the newest set, so after
// newStyles() the numbering follows that set.
int ShapeBuilder::addFill(FillStyle const& f)
{
    mSets.back().fills.push_back(f);
    return static_cast<int>(mSets.back().fills.size());
}

int ShapeBuilder::addLine(LineStyle const& l)
{
    mSets.back().lines.push_back(l);
    return static_cast<int>(mSets.back().lines.size());
}

// Zero selects no style, and a negative index leaves the current one as it is, because
// writeRecords() then omits the field.
void ShapeBuilder::setStyles(int fill0, int fill1, int line)
{
    mRecords.push_back({Record::kStyle, fill0, fill1, line, 0, 0});
}

void ShapeBuilder::moveTo(std::int32_t x, std::int32_t y)
{
    // Moves stay absolute because SWF measures them from the shape origin, not from the pen. The
    // pen is still updated, since the next edge is a difference from it.
    mRecords.push_back({Record::kMove, x, y, 0, 0, 0});
    mPenX = x;
    mPenY = y;
}

void ShapeBuilder::lineTo(std::int32_t x, std::int32_t y)
{
    mRecords.push_back({Record::kLine, x - mPenX, y - mPenY, 0, 0, 0});
    mPenX = x;
    mPenY = y;
}

// The control point is stored relative to the pen and the anchor relative to the control point.
// From (0, 0) with control (100, 0) and anchor (100, 100) the record holds 100, 0, 0, 100.
void ShapeBuilder::curveTo(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay)
{
    mRecords.push_back({Record::kCurve, cx - mPenX, cy - mPenY, ax - cx, ay - cy, 0});
    mPenX = ax;
    mPenY = ay;
}

// The last edge is drawn explicitly and the pen returns to (x0, y0). Styles must be chosen
// beforehand.
void ShapeBuilder::rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    moveTo(x0, y0);
    lineTo(x1, y0);
    lineTo(x1, y1);
    lineTo(x0, y1);
    lineTo(x0, y0);
}

void ShapeBuilder::newStyles(std::vector<FillStyle> const& fills, std::vector<LineStyle> const& lines)
{
    mSets.push_back({fills, lines});
    // Keeps an index into mSets, because a pointer could dangle when the vector grows. Fills added
    // later to this set are still written, as the set is read only on output.
    mRecords.push_back({Record::kNewStyles, 0, 0, 0, 0, mSets.size() - 1});
}

void ShapeBuilder::writeStyles(BitWriter& w, StyleSet const& s) const
{
    std::size_t const nf = s.fills.size();
    // A count of 255 announces a 16-bit count, so 300 fills are written as FF 2C 01. Code 2 keeps
    // the single byte for fills.
    if (nf >= 255 && mCode != 2) {
        w.u8(255);
        w.u16(static_cast<std::uint16_t>(nf));
    } else {
        w.u8(static_cast<std::uint8_t>(nf));
    }
    for (FillStyle const& f : s.fills)
        writeFillStyle(w, f, mCode);
    std::size_t const nl = s.lines.size();
    if (nl >= 255) {
        w.u8(255);
        w.u16(static_cast<std::uint16_t>(nl));
    } else {
        w.u8(static_cast<std::uint8_t>(nl));
    }
    for (LineStyle const& l : s.lines) {
        w.u16(l.width);
        if (mCode == 83)
            w.u16(0); // caps, joins and flags: round, no fill
        writeColor(w, l.color, mCode >= 32);
    }
}

// Everything in the shape tag after the id. Code 83 wants separate edge bounds and a flags byte;
// the edge bounds repeat the shape bounds here.
Bytes ShapeBuilder::body(Rect const& bounds) const
{
    BitWriter w;
    writeRect(w, bounds);
    if (mCode == 83) {
        writeRect(w, bounds);
        w.u8(0);
    }
    writeStyles(w, mSets[0]);
    // The widths must come from the same set that was just written, or a reader would split the
    // index fields at the wrong bits.
    writeRecords(w, static_cast<int>(mSets[0].fills.size()), static_cast<int>(mSets[0].lines.size()));
    return w.data();
}

// Leaves out bounds and style tables, for defineMorphShape(), which writes its own and passes in
// their sizes.
Bytes ShapeBuilder::records(int fillCount, int lineCount) const
{
    BitWriter w;
    writeRecords(w, fillCount, lineCount);
    return w.data();
}

void ShapeBuilder::writeRecords(BitWriter& w, int fillCount, int lineCount) const
{
    auto bitsFor = [](StyleSet const& s) {
        return std::pair<int, int>(unsignedBits(static_cast<std::uint32_t>(s.fills.size())),
                                   unsignedBits(static_cast<std::uint32_t>(s.lines.size())));
    };
    // The width must hold the highest 1-based index, so 3 fills need 2 bits and 4 fills need 3. An
    // empty table gives width 0.
    int fillBits = unsignedBits(static_cast<std::uint32_t>(fillCount));
    int lineBits = unsignedBits(static_cast<std::uint32_t>(lineCount));
    w.writeUB(static_cast<std::uint32_t>(fillBits), 4);
    w.writeUB(static_cast<std::uint32_t>(lineBits), 4);
    for (Record const& r : mRecords) {
        switch (r.kind) {
        case Record::kStyle: {
            // A field is left out when its index is negative or its table is empty, and the flag
            // tells the reader which fields follow. Values are then written as fill 0, fill 1,
            // line.
            int flags = 0;
            if (r.a >= 0 && fillBits > 0)
                flags |= 0x02;
            if (r.b >= 0 && fillBits > 0)
                flags |= 0x04;
            if (r.c >= 0 && lineBits > 0)
                flags |= 0x08;
            w.writeUB(0, 1);
            w.writeUB(static_cast<std::uint32_t>(flags), 5);
            if (flags & 0x02)
                w.writeUB(static_cast<std::uint32_t>(r.a), fillBits);
            if (flags & 0x04)
                w.writeUB(static_cast<std::uint32_t>(r.b), fillBits);
            if (flags & 0x08)
                w.writeUB(static_cast<std::uint32_t>(r.c), lineBits);
            break;
        }
        case Record::kMove: {
            // Both coordinates share the wider size. For 100 and -20 these are 8 and 6 bits, so 8
            // is used.
            int const bits = std::max(signedBits(r.a), signedBits(r.b));
            w.writeUB(0, 1);
            w.writeUB(0x01, 5);
            w.writeUB(static_cast<std::uint32_t>(bits), 5);
            w.writeSB(r.a, bits);
            w.writeSB(r.b, bits);
            break;
        }
        case Record::kLine: {
            // The width is stored minus 2 in four bits, which explains the minimum of 2 and sets a
            // maximum of 17. Each difference must therefore lie between -65536 and 65535; split
            // longer edges.
            int const bits = std::max({signedBits(r.a), signedBits(r.b), 2});
            w.writeUB(1, 1);
            w.writeUB(1, 1);
            w.writeUB(static_cast<std::uint32_t>(bits - 2), 4);
            // Horizontal and vertical edges store one difference plus a direction bit. An edge of
            // zero length takes the vertical form with difference 0.
            if (r.a != 0 && r.b != 0) {
                w.writeUB(1, 1);
                w.writeSB(r.a, bits);
                w.writeSB(r.b, bits);
            } else {
                w.writeUB(0, 1);
                w.writeUB(r.a == 0 ? 1 : 0, 1);
                w.writeSB(r.a == 0 ? r.b : r.a, bits);
            }
            break;
        }
        case Record::kCurve: {
            // All four differences share one width, with the same 17-bit limit as straight edges.
            int const bits = std::max({signedBits(r.a), signedBits(r.b), signedBits(r.c), signedBits(r.d), 2});
            w.writeUB(1, 1);
            w.writeUB(0, 1);
            w.writeUB(static_cast<std::uint32_t>(bits - 2), 4);
            w.writeSB(r.a, bits);
            w.writeSB(r.b, bits);
            w.writeSB(r.c, bits);
            w.writeSB(r.d, bits);
            break;
        }
        case Record::kNewStyles: {
            w.writeUB(0, 1);
            w.writeUB(0x10, 5);
            // The style tables start on a byte boundary because their first write aligns the
            // stream. The new index widths follow and apply to all later style changes, whose
            // indexes refer to this set.
            writeStyles(w, mSets[r.styleSet]);
            std::tie(fillBits, lineBits) = bitsFor(mSets[r.styleSet]);
            w.writeUB(static_cast<std::uint32_t>(fillBits), 4);
            w.writeUB(static_cast<std::uint32_t>(lineBits), 4);
            break;
        }
        }
    }
    w.writeUB(0, 6); // end of shape
}

Bytes ShapeBuilder::tag(std::uint16_t id, Rect const& bounds) const
{
    BitWriter w;
    w.u16(id);
    Bytes const b = body(bounds);
    w.bytes(b);
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    return swfwriter::tag(mCode, w.data());
}

// Writes one morph style table, then the edges of both shapes. The style sets inside the two
// builders are not written; indexes refer to the fills and lines passed here.
Bytes defineMorphShape(int code, std::uint16_t id, Rect const& startBounds, Rect const& endBounds,
                       std::vector<MorphFill> const& fills, std::vector<MorphLine> const& lines,
                       ShapeBuilder const& start, ShapeBuilder const& end)
{
    BitWriter w;
    w.u16(id);
    writeRect(w, startBounds);
    writeRect(w, endBounds);
    if (code == 84) {
        writeRect(w, startBounds);
        writeRect(w, endBounds);
        w.u8(0);
    }
    // Styles go to a separate writer because an offset that depends on their size has to be
    // written before them.
    BitWriter styles;
    auto count = [&styles](std::size_t n) {
        if (n >= 255) {
            styles.u8(255);
            styles.u16(static_cast<std::uint16_t>(n));
        } else {
            styles.u8(static_cast<std::uint8_t>(n));
        }
    };
    count(fills.size());
    for (MorphFill const& f : fills) {
        // The start fill alone decides the type, so both ends must be of the same kind.
        styles.u8(static_cast<std::uint8_t>(f.start.type));
        if (f.start.type == 0x00) {
            writeColor(styles, f.start.color, true);
            writeColor(styles, f.end.color, true);
        } else if (f.start.type == 0x10 || f.start.type == 0x12) {
            writeMatrix(styles, f.start.matrix);
            writeMatrix(styles, f.end.matrix);
            styles.u8(static_cast<std::uint8_t>(f.start.stops.size()));
            for (std::size_t i = 0; i < f.start.stops.size(); ++i) {
                styles.u8(f.start.stops[i].ratio);
                writeColor(styles, f.start.stops[i].color, true);
                // Both ends share one stop count. A missing end stop repeats the start stop, and
                // surplus end stops are ignored.
                GradientStop const& e = i < f.end.stops.size() ? f.end.stops[i] : f.start.stops[i];
                styles.u8(e.ratio);
                writeColor(styles, e.color, true);
            }
        } else if (f.start.type >= 0x40 && f.start.type <= 0x43) {
            styles.u16(f.start.bitmapId);
            writeMatrix(styles, f.start.matrix);
            writeMatrix(styles, f.end.matrix);
        }
    }
    count(lines.size());
    for (MorphLine const& l : lines) {
        styles.u16(l.startWidth);
        styles.u16(l.endWidth);
        if (code == 84)
            styles.u16(0);
        writeColor(styles, l.startColor, true);
        writeColor(styles, l.endColor, true);
    }
    Bytes const styleBytes = styles.data();
    Bytes const startEdges = start.records(static_cast<int>(fills.size()), static_cast<int>(lines.size()));
    // The end shape has no style widths and takes its styles from the start edges, so its builder
    // should hold moves and edges only.
    Bytes const endEdges = end.records(0, 0);
    // Offset from after this field to the end edges.
    w.u32(static_cast<std::uint32_t>(styleBytes.size() + startEdges.size()));
    w.bytes(styleBytes);
    w.bytes(startEdges);
    w.bytes(endEdges);
    return swfwriter::tag(code, w.data());
}

// Blurs come before colour matrices whatever order the caller had in mind. The count is one byte,
// and the result fits PlaceObject2::filterList.
Bytes filterList(std::vector<BlurFilter> const& blurs, std::vector<ColorMatrixFilter> const& matrices)
{
    BitWriter w;
    w.u8(static_cast<std::uint8_t>(blurs.size() + matrices.size()));
    for (BlurFilter const& b : blurs) {
        w.u8(1);
        w.fixed(fixed16(b.blurX));
        w.fixed(fixed16(b.blurY));
        // Five bits of passes and three zero bits fill one byte, which keeps the next filter
        // aligned.
        w.writeUB(static_cast<std::uint32_t>(b.passes), 5);
        w.writeUB(0, 3);
    }
    for (ColorMatrixFilter const& m : matrices) {
        w.u8(6);
        for (float v : m.matrix)
            w.f32(v);
    }
    return w.data();
}

} // namespace swfwriter
