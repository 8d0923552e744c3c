#pragma once
// Writes vector shapes: DefineShape 1 to 4 with fill styles (solid, linear and radial
// gradients, bitmaps), line styles and outlines of straight and curved edges, and filter lists
// for PlaceObject3. Coordinates are twips.
#include <array>
#include <cstdint>
#include <vector>

#include "swfwriter/SwfWriter.h"

namespace swfwriter {

using RGBA = std::array<std::uint8_t, 4>;

struct GradientStop {
    std::uint8_t ratio = 0;
    RGBA color{255, 255, 255, 255};
};

struct FillStyle {
    int type = 0x00; // 0x00 solid, 0x10 linear, 0x12 radial, 0x13 focal, 0x40-0x43 bitmap
    RGBA color{255, 255, 255, 255};
    Matrix matrix;   // gradient or bitmap matrix
    std::vector<GradientStop> stops;
    std::uint16_t bitmapId = 0;
    // Written in the record-count byte above the count (spread and interpolation modes).
    std::uint8_t gradientModeBits = 0;
};

struct LineStyle {
    std::uint16_t width = 20;
    RGBA color{0, 0, 0, 255};
};

FillStyle solidFill(RGBA color);
// The gradient square (-16384..16384 twips) scaled and moved onto x0..x1 (and y0..y1).
FillStyle linearGradient(std::vector<GradientStop> stops, std::int32_t x0, std::int32_t x1);
FillStyle radialGradient(std::vector<GradientStop> stops, std::int32_t cx, std::int32_t cy, std::int32_t radius);
// A bitmap drawn with twipsPerPixel twips per bitmap pixel, its origin at (x, y).
FillStyle bitmapFill(int type, std::uint16_t bitmapId, std::int32_t x, std::int32_t y, std::int32_t twipsPerPixel);

class ShapeBuilder {
public:
    // tagCode: 2, 22, 32 or 83.
    explicit ShapeBuilder(int tagCode = 32) : mCode(tagCode) {}

    // 1-based index of the style.
    int addFill(FillStyle const& f);
    int addLine(LineStyle const& l);

    // A style change record; -1 leaves that style as it was.
    void setStyles(int fill0, int fill1, int line);
    void moveTo(std::int32_t x, std::int32_t y);
    void lineTo(std::int32_t x, std::int32_t y);
    void curveTo(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay);
    // A closed axis-aligned rectangle from the pen's move.
    void rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    // Starts new style arrays (DefineShape2 and later); later indices count from 1 again.
    void newStyles(std::vector<FillStyle> const& fills, std::vector<LineStyle> const& lines);

    // The tag's body after the id (bounds, styles, records).
    Bytes body(Rect const& bounds) const;
    // A SHAPE without styles (the fill and line bit counts sized for the given style counts,
    // then the records), as morph shapes and fonts hold their outlines.
    Bytes records(int fillCount, int lineCount) const;
    Bytes tag(std::uint16_t id, Rect const& bounds) const;
    int code() const { return mCode; }

private:
    struct Record {
        enum Kind { kStyle, kMove, kLine, kCurve, kNewStyles } kind;
        std::int32_t a = 0, b = 0, c = 0, d = 0;
        std::size_t styleSet = 0;
    };
    struct StyleSet {
        std::vector<FillStyle> fills;
        std::vector<LineStyle> lines;
    };
    void writeStyles(BitWriter& w, StyleSet const& s) const;
    void writeRecords(BitWriter& w, int fillCount, int lineCount) const;

    int mCode;
    std::vector<StyleSet> mSets{1};
    std::vector<Record> mRecords;
    std::int32_t mPenX = 0, mPenY = 0;
};

void writeFillStyle(BitWriter& w, FillStyle const& f, int tagCode);

// A morph shape: start and end styles of the same kind, start and end outlines (records only).
struct MorphFill {
    FillStyle start, end;
};
struct MorphLine {
    std::uint16_t startWidth = 20, endWidth = 20;
    RGBA startColor{0, 0, 0, 255}, endColor{0, 0, 0, 255};
};
// code 46 (DefineMorphShape) or 84 (DefineMorphShape2).
Bytes defineMorphShape(int code, std::uint16_t id, Rect const& startBounds, Rect const& endBounds,
                       std::vector<MorphFill> const& fills, std::vector<MorphLine> const& lines,
                       ShapeBuilder const& start, ShapeBuilder const& end);

// Filter list records for PlaceObject3 (the count byte included).
struct BlurFilter {
    float blurX = 4, blurY = 4; // pixels
    int passes = 1;
};
struct ColorMatrixFilter {
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
};
Bytes filterList(std::vector<BlurFilter> const& blurs, std::vector<ColorMatrixFilter> const& matrices);

} // namespace swfwriter
