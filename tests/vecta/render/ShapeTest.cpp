/*
 * Follows shapes from SWF tag to triangles. Builders write shape records, the loader turns them
 * into styles and paths, and a MeshSet built from those at a tolerance in twips holds layers, each
 * with mesh slots indexed by fill and a list of line strips. Tests load a tag through readShape,
 * or fill a ShapeCharacterDef by hand to reach the tessellator directly. Results are checked by
 * area, index range, point sampling or a pinned hash. The render handler and the edge
 * anti-aliasing switch are global, so tests that set them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "../swf/MovieFixture.h"
#include "swfwriter/ShapeWriter.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/MeshSet.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/render/ShapeCharacterDef.h"
#include "vecta/render/Tesselator.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;
namespace sw = swfwriter;

namespace {

// Sums half the absolute cross product of two sides for each index triple; coordinates are x, y
// pairs, hence the factor 2. For (0,0), (1000,0), (1000,1000) that is 1,000,000 / 2 = 500,000.
// Winding does not matter, and overlapping triangles count twice, so an overlap shows up as too
// much area. One or two leftover indices are ignored.
double triangleArea(float const* c, unsigned short const* idx, int indexCount)
{
    double area = 0;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        float const* a = c + 2 * idx[i];
        float const* b = c + 2 * idx[i + 1];
        float const* d = c + 2 * idx[i + 2];
        area += std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) / 2.0;
    }
    return area;
}

// A fill that a layer does not use has a null slot, which counts as no area. Tests that need a
// mesh must therefore expect an area above zero or check the pointer.
double meshArea(Mesh const* m)
{
    return m ? triangleArea(m->triangleList.data(), m->triangleIndices.data(), m->triangleIndices.size()) : 0.0;
}

class ShapeTest : public vectatest::MovieFixture {
protected:
    // The shape a single DefineShape tag of the builder gives, or null when refused.
    smart_ptr<ShapeCharacterDef> readShape(sw::ShapeBuilder const& b, sw::Rect bounds = {0, 2000, 0, 2000})
    {
        mBytes = swf(sw::concat({b.tag(1, bounds), sw::showFrame(), sw::endTag()}));
        mMovie = load(mBytes);
        // Null for a refused tag, and the cast below keeps it null. The cast is unchecked:
        // character 1 must be a shape. The movie stays in mMovie, so it is a second holder of the
        // shape beside the pointer returned.
        CharacterDef* def = mMovie->getCharacterDef(1);
        return smart_ptr<ShapeCharacterDef>(static_cast<ShapeCharacterDef*>(def));
    }
    void TearDown() override
    {
        // Lets go of the movie, and with it the shapes it holds, before the base fixture is torn
        // down.
        mMovie = nullptr;
        MovieFixture::TearDown();
    }
    sw::Bytes mBytes;
    smart_ptr<MovieDefImpl> mMovie;
};

sw::ShapeBuilder square(int x0, int y0, int x1, int y1, sw::RGBA color = {255, 0, 0, 255})
{
    sw::ShapeBuilder b(32);
    // addFill returns the number by which the records refer to the style. That count starts at 1,
    // with 0 for no fill, while the loaded arrays and the mesh slots start at 0.
    int f = b.addFill(sw::solidFill(color));
    b.setStyles(f, -1, -1);
    b.rectangle(x0, y0, x1, y1);
    return b;
}

TEST_F(ShapeTest, FilledSquareGivesTwoTrianglesOverTheSquare)
{
    smart_ptr<ShapeCharacterDef> s = readShape(square(0, 0, 1000, 1000));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fillStyles.size(), 1);
    EXPECT_EQ(s->fillStyles[0].color.r, 255);
    // All tessellation happens in this constructor; the tests read the finished layers afterwards.
    // The tolerance matters for curves and for the edge fringe, not for the area of a
    // straight-edged square.
    MeshSet set(s.get_ptr(), 15.0f);
    ASSERT_EQ(set.layers.size(), 1);
    ASSERT_EQ(set.layers[0].meshes.size(), 1);
    Mesh const* m = set.layers[0].meshes[0];
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->triangleIndices.size(), 6);
    EXPECT_NEAR(meshArea(m), 1000.0 * 1000.0, 1.0);
    EXPECT_EQ(set.layers[0].lineStrips.size(), 0);
}

TEST_F(ShapeTest, NestedSquaresOfOneFillMakeARing)
{
    sw::ShapeBuilder b = square(0, 0, 1000, 1000);
    // Both squares run in the same direction, so a winding count would fill the middle. Under the
    // even-odd rule it is a hole: 1,000,000 - 250,000 = 750,000.
    b.rectangle(250, 250, 750, 750);
    smart_ptr<ShapeCharacterDef> s = readShape(b);
    ASSERT_TRUE(s);
    MeshSet set(s.get_ptr(), 15.0f);
    EXPECT_NEAR(meshArea(set.layers[0].meshes[0]), 1000.0 * 1000.0 - 500.0 * 500.0, 1.0);
}

TEST_F(ShapeTest, OpenPiecesOfOneFillAreJoinedInEitherDirection)
{
    for (bool reversed : {false, true}) {
        sw::ShapeBuilder b(32);
        int f = b.addFill(sw::solidFill({0, 0, 255, 255}));
        // The first corner is repeated as the fifth, so piece k runs from corner k to k + 1.
        // Reversed, piece 0 runs from corner 4 to 3. Each piece starts with its own move and
        // becomes a path of one edge, so no path is closed by itself and the pieces must be joined
        // by their end points.
        int const xs[5] = {0, 1000, 1000, 0, 0};
        int const ys[5] = {0, 0, 1000, 1000, 0};
        for (int k = 0; k < 4; ++k) {
            int const from = reversed ? 4 - k : k;
            int const to = reversed ? 3 - k : k + 1;
            b.setStyles(f, -1, -1);
            b.moveTo(xs[from], ys[from]);
            b.lineTo(xs[to], ys[to]);
        }
        smart_ptr<ShapeCharacterDef> s = readShape(b);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->paths.size(), 4);
        MeshSet set(s.get_ptr(), 15.0f);
        EXPECT_NEAR(meshArea(set.layers[0].meshes[0]), 1e6, 1.0) << reversed;
    }
}

TEST_F(ShapeTest, TheSameFillOnBothSidesCancels)
{
    sw::ShapeBuilder b(32);
    int f = b.addFill(sw::solidFill({0, 0, 255, 255}));
    // Each edge borders the same fill on its left and on its right, so it separates nothing and
    // the outline encloses no area of that fill.
    b.setStyles(f, f, -1);
    b.rectangle(0, 0, 1000, 1000);
    smart_ptr<ShapeCharacterDef> s = readShape(b);
    MeshSet set(s.get_ptr(), 15.0f);
    // No slot, a null mesh and a mesh without area are equally good results here.
    EXPECT_NEAR(meshArea(set.layers[0].meshes.size() ? set.layers[0].meshes[0] : nullptr), 0.0, 1.0);
}

TEST_F(ShapeTest, StrokesKeepTheirPolylines)
{
    struct Case {
        int edges;
        int points;
    };
    // A single straight edge still draws (two points); a closed square ends where it began.
    for (Case c : {Case{1, 2}, Case{2, 3}, Case{4, 5}}) {
        sw::ShapeBuilder b(32);
        int l = b.addLine({40, {0, 0, 0, 255}});
        b.setStyles(-1, -1, l);
        b.moveTo(0, 0);
        int const xs[4] = {1000, 1000, 0, 0};
        int const ys[4] = {0, 1000, 1000, 0};
        for (int k = 0; k < c.edges; ++k)
            b.lineTo(xs[k], ys[k]);
        smart_ptr<ShapeCharacterDef> s = readShape(b);
        MeshSet set(s.get_ptr(), 15.0f);
        ASSERT_EQ(set.layers[0].lineStrips.size(), 1) << c.edges;
        LineStrip const* strip = set.layers[0].lineStrips[0];
        // Two floats a point, and one point more than there are edges: the closed square has 5
        // points or 10 floats, with the last point in floats 8 and 9. Style 0 is the first line
        // style, which the record calls 1.
        EXPECT_EQ(strip->coords.size(), 2 * c.points);
        EXPECT_EQ(strip->style, 0);
        if (c.edges == 4) {
            EXPECT_EQ(strip->coords[0], strip->coords[8]);
            EXPECT_EQ(strip->coords[1], strip->coords[9]);
        }
    }
}

TEST_F(ShapeTest, CurvesAreSplitUntilWithinTolerance)
{
    // Control 60 twips off the chord: the curve midpoint is 30 twips from the chord midpoint.
    sw::ShapeBuilder b(32);
    int l = b.addLine({20, {0, 0, 0, 255}});
    b.setStyles(-1, -1, l);
    b.moveTo(0, 0);
    b.curveTo(500, 60, 1000, 0);
    smart_ptr<ShapeCharacterDef> s = readShape(b);
    struct Case {
        float tolerance;
        int points;
    };
    // Each halving of the curve quarters its distance from the chord. 30 is within 40, so one
    // segment does; at 15 one split leaves 7.5, giving 3 points; at 5 a second split leaves under
    // 2, giving 4 segments and 5 points.
    for (Case c : {Case{40, 2}, Case{15, 3}, Case{5, 5}}) {
        MeshSet set(s.get_ptr(), c.tolerance);
        ASSERT_EQ(set.layers[0].lineStrips.size(), 1);
        EXPECT_EQ(set.layers[0].lineStrips[0]->coords.size(), 2 * c.points) << c.tolerance;
    }
}

TEST_F(ShapeTest, NewStylesOpenLayersDrawnInOrder)
{
    sw::ShapeBuilder b = square(0, 0, 1000, 1000);
    b.newStyles({sw::solidFill({0, 255, 0, 255})}, {});
    // After new styles the numbers in the record start at 1 again, while the loaded styles are
    // appended to one array. This 1 is therefore the second fill of the shape, found in slot 1 of
    // the new layer, and slot 0 stays null.
    b.setStyles(1, -1, -1);
    b.rectangle(500, 500, 1500, 1500);
    smart_ptr<ShapeCharacterDef> s = readShape(b);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fillStyles.size(), 2);
    MeshSet set(s.get_ptr(), 15.0f);
    ASSERT_EQ(set.layers.size(), 2);
    EXPECT_NEAR(meshArea(set.layers[0].meshes[0]), 1e6, 1.0);
    ASSERT_EQ(set.layers[1].meshes.size(), 2);
    EXPECT_EQ(set.layers[1].meshes[0], nullptr);
    EXPECT_NEAR(meshArea(set.layers[1].meshes[1]), 1e6, 1.0) << "indices after new styles count on";
}

TEST_F(ShapeTest, HitTestByPath)
{
    struct Case {
        int fill0, fill1;
        bool inside;
    };
    // fill0 absent (0) still tests; only a negative fill0 never hits.
    for (Case c : {Case{1, 0, true}, Case{0, 1, true}, Case{0, 0, true}}) {
        sw::ShapeBuilder b(32);
        b.addFill(sw::solidFill({1, 2, 3, 255}));
        b.setStyles(c.fill0, c.fill1, -1);
        b.rectangle(100, 100, 900, 900);
        smart_ptr<ShapeCharacterDef> s = readShape(b);
        EXPECT_EQ(s->pointTestLocal(500, 500), c.inside);
        EXPECT_FALSE(s->pointTestLocal(50, 500));
        EXPECT_FALSE(s->pointTestLocal(950, 950));
    }
    smart_ptr<ShapeCharacterDef> s = readShape(square(100, 100, 900, 900));
    // Set by hand after loading, to reach the negative value that rules a path out.
    s->paths[0].fill0 = -1;
    EXPECT_FALSE(s->pointTestLocal(500, 500));
    // A curved edge bulging right: inside near the bulge, outside beyond it.
    sw::ShapeBuilder curved(32);
    int f = curved.addFill(sw::solidFill({1, 2, 3, 255}));
    curved.setStyles(f, -1, -1);
    curved.moveTo(0, 0);
    // Halfway along, the curve is at x = (0 + 2 x 1600 + 0) / 4 = 800, y = 500. 700 lies inside
    // that and 850 outside, although 850 is well within the control point: the test must follow
    // the curve, not its control polygon.
    curved.curveTo(1600, 500, 0, 1000);
    curved.lineTo(0, 0);
    smart_ptr<ShapeCharacterDef> c = readShape(curved);
    EXPECT_TRUE(c->pointTestLocal(700, 500));
    EXPECT_FALSE(c->pointTestLocal(850, 500));
}

TEST_F(ShapeTest, MeshSetsAreReusedWithinAFactorOfThree)
{
    smart_ptr<ShapeCharacterDef> s = readShape(square(0, 0, 1000, 1000));
    auto drawAt = [&](float error) {
        // error = 20 / scale with pixel scale 1
        Matrix m;
        m.m00 = m.m11 = 20.0f / error;
        s->display(m, CxForm::identity, 1.0f, s->fillStyles, s->lineStyles);
    };
    // Without a handler drawing still builds: the cache does not depend on one.
    drawAt(20);
    ASSERT_EQ(s->cachedMeshes.size(), 1);
    // Three quarters of the error asked for. The next call asks for 30, which is not above 3 x 15
    // = 45, so this set serves again. 50 is above it and gets a coarser set, and 10 is finer than
    // 15 and gets a finer one. The cache is kept from coarse to fine.
    EXPECT_FLOAT_EQ(s->cachedMeshes[0]->errorTolerance, 15.0f);
    drawAt(30);
    EXPECT_EQ(s->cachedMeshes.size(), 1);
    drawAt(50);
    EXPECT_EQ(s->cachedMeshes.size(), 2);
    drawAt(10);
    ASSERT_EQ(s->cachedMeshes.size(), 3);
    EXPECT_GT(s->cachedMeshes[0]->errorTolerance, s->cachedMeshes[1]->errorTolerance);
    EXPECT_GT(s->cachedMeshes[1]->errorTolerance, s->cachedMeshes[2]->errorTolerance);
    // A zero scale would mean an error of 20 / 0, for which there is no tolerance to build at.
    Matrix zero;
    zero.m00 = zero.m11 = 0;
    s->display(zero, CxForm::identity, 1.0f, s->fillStyles, s->lineStyles);
    EXPECT_EQ(s->cachedMeshes.size(), 3) << "a zero scale builds nothing";
    s->flushCache();
    EXPECT_EQ(s->cachedMeshes.size(), 0);
}

TEST_F(ShapeTest, GradientSamplesAndBitmaps)
{
    sw::ShapeBuilder b(32);
    b.addFill(sw::linearGradient({{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}, 0, 1000));
    b.addFill(sw::radialGradient({{0, {255, 255, 255, 255}}, {128, {0, 0, 0, 255}}}, 500, 500, 500));
    smart_ptr<ShapeCharacterDef> s = readShape(b);
    ASSERT_TRUE(s);
    FillStyle const& lin = s->fillStyles[0];
    EXPECT_EQ(lin.sampleGradient(0).r, 255);
    EXPECT_EQ(lin.sampleGradient(255).b, 255);
    Color mid = lin.sampleGradient(128);
    EXPECT_EQ(mid.r, 127); // 255 - 128/255 * 255 + 0.5, truncated
    EXPECT_EQ(mid.b, 128);
    // gradientBitmap() reports what the style already holds, while getGradientBitmap() makes the
    // bitmap when it is missing. The order of these two checks matters: the second call changes
    // what the first one reports.
    EXPECT_FALSE(lin.gradientBitmap()) << "nothing is drawn while loading";
    ASSERT_TRUE(lin.getGradientBitmap());
    EXPECT_EQ(lin.gradientBitmap()->getWidth(), 256);
    // The gradient matrix takes shape twips 0..1000 onto columns 0..256.
    Point p0 = lin.gradientMatrix().transform(Point(0, 0));
    Point p1 = lin.gradientMatrix().transform(Point(1000, 0));
    EXPECT_NEAR(p0.x, 0.0f, 0.5f);
    EXPECT_NEAR(p1.x, 256.0f, 0.5f);
    FillStyle const& rad = s->fillStyles[1];
    ASSERT_TRUE(rad.getGradientBitmap());
    Image const& img = rad.gradientBitmap()->getImage();
    // A radial gradient is drawn into a 64-pixel square with its centre at (32, 32). The corners
    // lie outside the circle, so they take the colour of the last stop, here black.
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.pixels[0], 0) << "a corner takes the last stop";
    Point c = rad.gradientMatrix().transform(Point(500, 500));
    EXPECT_NEAR(c.x, 32.0f, 0.1f);
    EXPECT_NEAR(c.y, 32.0f, 0.1f);
}

// Counts the bitmaps made and notes which one each bitmap fill is drawn with. Creation is passed
// on to the base class, so the bitmaps are real. The noted pointers own nothing and serve for
// comparison alone.
class GradientCountingHandler : public RenderHandler {
public:
    void drawBitmap(Matrix const&, BitmapInfo*, Rect const&, Rect const&, Color) override {}
    bool isVisible(Rect const&) override { return true; }
    BitmapInfo* createBitmapInfo(int kind, int width, int height, Image* image) override
    {
        ++made;
        return RenderHandler::createBitmapInfo(kind, width, height, image);
    }
    void fillStyleBitmap(int, BitmapInfo* bitmap, Matrix const&, BitmapWrapMode) override { drawn.push_back(bitmap); }
    int made = 0;
    std::vector<BitmapInfo*> drawn;
};

// Four styles of two distinct gradients: two bitmaps, made on the first draw, not at load.
TEST_F(ShapeTest, EqualGradientsShareOneBitmapMadeWhenFirstDrawn)
{
    GradientCountingHandler handler;
    // The handler is a local object, so the global pointer is cleared at the end of the test,
    // before the handler goes out of scope.
    setRenderHandler(&handler);
    sw::ShapeBuilder b(32);
    auto redBlue = sw::linearGradient({{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}, 0, 1000);
    // One step of blue in the last stop is enough to make this a different gradient.
    auto other = sw::linearGradient({{0, {255, 0, 0, 255}}, {255, {0, 0, 254, 255}}}, 0, 1000);
    b.addFill(redBlue);
    b.addFill(other);
    // The same stops as redBlue over another span. Sharing goes by the stops; the span is in the
    // style's own matrix, so this style uses the first one's bitmap.
    b.addFill(sw::linearGradient({{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}, 50, 2000));
    b.addFill(other);
    smart_ptr<ShapeCharacterDef> s = readShape(b);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->fillStyles.size(), 4);
    EXPECT_EQ(handler.made, 0);
    for (int i = 0; i < 4; ++i)
        s->fillStyles[i].apply(0, 0.0f);
    // A second round over the same styles makes nothing new: eight draws, two bitmaps.
    for (int i = 0; i < 4; ++i)
        s->fillStyles[i].apply(1, 0.0f);
    EXPECT_EQ(handler.made, 2);
    ASSERT_EQ(handler.drawn.size(), 8u);
    EXPECT_EQ(handler.drawn[0], handler.drawn[2]);
    EXPECT_EQ(handler.drawn[1], handler.drawn[3]);
    EXPECT_NE(handler.drawn[0], handler.drawn[1]);
    // Once every holder has let go, the same gradient is made again.
    s = nullptr;
    // The noted pointers go stale once the first shape is freed.
    handler.drawn.clear();
    // mMovie was still holding the first shape; replacing it here drops the last holders of the
    // shared bitmaps. Loading makes no bitmap, so the draw below makes the third.
    smart_ptr<ShapeCharacterDef> again = readShape(b);
    ASSERT_TRUE(again);
    again->fillStyles[0].apply(0, 0.0f);
    EXPECT_EQ(handler.made, 3);
    again = nullptr;
    setRenderHandler(nullptr);
}

TEST_F(ShapeTest, EqualRatiosTakeTheEarlierColour)
{
    FillStyle f;
    f.type = FillStyle::kLinearGradient;
    f.gradients().resize(3);
    f.gradients()[0].ratio = 10;
    f.gradients()[0].color = Color(1, 1, 1);
    f.gradients()[1].ratio = 100;
    f.gradients()[1].color = Color(2, 2, 2);
    f.gradients()[2].ratio = 100;
    f.gradients()[2].color = Color(3, 3, 3);
    // Below the first ratio the first colour holds, and beyond the last ratio the last one. At 100
    // two stops are equal and the earlier one wins, without a division by their distance of zero.
    EXPECT_EQ(f.sampleGradient(0).r, 1);
    EXPECT_EQ(f.sampleGradient(100).r, 2);
    EXPECT_EQ(f.sampleGradient(200).r, 3);
}

TEST_F(ShapeTest, FocalGradientIsReadPastAndTheNextStyleStillReads)
{
    sw::ShapeBuilder b(32);
    sw::FillStyle focal = sw::radialGradient({{0, {1, 2, 3, 4}}, {255, {5, 6, 7, 8}}}, 0, 0, 100);
    // The type of a focal radial gradient. Its length must be read correctly, since the solid fill
    // starts right behind it: one byte too many or too few would change the 9 expected as its red.
    focal.type = 0x13;
    b.addFill(focal);
    b.addFill(sw::solidFill({9, 8, 7, 255}));
    smart_ptr<ShapeCharacterDef> s = readShape(b);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->fillStyles.size(), 2);
    EXPECT_EQ(s->fillStyles[1].color.r, 9);
    EXPECT_FALSE(s->fillStyles[0].gradientBitmap());
}

// Style arrays build their records without zeroing them first: every member must come from
// the record's own defaults, also over storage that held other styles.
TEST_F(ShapeTest, StylesBuiltOverUsedStorageHoldTheirDefaults)
{
    array<LineStyle> lines;
    array<FillStyle> fills;
    lines.resize(40);
    fills.resize(40);
    for (LineStyle& l : lines) {
        l.width = 99;
        l.color = Color(1, 2, 3, 4);
        l.fillStyle->type = FillStyle::kRadialGradient;
        l.fillStyle->gradients().resize(3);
        l.startCapStyle() = l.joinStyle() = l.endCapStyle() = 7;
        l.hasFill() = l.noHScale() = l.noVScale() = l.pixelHinting() = l.noClose() = true;
        l.miterLimitFactor() = 500;
    }
    for (FillStyle& f : fills) {
        f.type = FillStyle::kBitmapClip;
        f.color = Color(5, 6, 7, 8);
        f.gradientMatrix().m02 = 3;
        f.bitmapMatrix().m12 = 4;
    }
    // Cut to zero and grown to the same size again, the arrays build the new records where the
    // changed ones stood. A fresh array could pass by chance on memory that happened to be clear.
    lines.truncate(0);
    fills.truncate(0);
    lines.resize(40);
    fills.resize(40);
    Matrix const identity;
    auto white = [](Color c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; };
    for (LineStyle const& l : lines) {
        EXPECT_EQ(l.width, 0.0f);
        EXPECT_TRUE(white(l.color));
        EXPECT_EQ(l.fillStyle->type, FillStyle::kSolid);
        EXPECT_EQ(l.fillStyle->gradients().size(), 0);
        // The values are unsigned, so a sum of zero means that each of them is zero.
        EXPECT_EQ(l.startCapStyle() + l.joinStyle() + l.endCapStyle() + l.miterLimitFactor(), 0);
        EXPECT_FALSE(l.hasFill() || l.noHScale() || l.noVScale() || l.pixelHinting() || l.noClose());
    }
    for (FillStyle const& f : fills) {
        EXPECT_EQ(f.type, FillStyle::kSolid);
        EXPECT_TRUE(white(f.color));
        EXPECT_EQ(f.gradientMatrix().m02, identity.m02);
        EXPECT_EQ(f.bitmapMatrix().m12, identity.m12);
        EXPECT_EQ(f.bitmapMatrix().m00, 1.0f);
        EXPECT_FALSE(f.gradientBitmap() || f.bitmapCharacter());
    }
}

TEST_F(ShapeTest, ShapesThatDoNotFitTheirTagAreRefused)
{
    struct Case {
        char const* name;
        std::size_t cut; // bytes removed from the end of the tag body
        int claimedFills;
    };
    for (Case c : {Case{"edges cut", 6, 0}, Case{"style count", 0, 200}}) {
        sw::ShapeBuilder b = square(0, 0, 1000, 1000);
        sw::Bytes body = b.body({0, 1000, 0, 1000});
        sw::BitWriter w;
        // The body comes without its character id, so the id is written in front here.
        w.u16(1);
        sw::Bytes full = body;
        full.resize(full.size() - c.cut);
        if (c.claimedFills) {
            // The fill count byte follows the 9-byte... bounds: find it after the RECT.
            std::size_t const rectBytes = (5 + 4 * 12 + 7) / 8;
            // The bounds take 5 + 4 x 12 = 53 bits, rounded up to 7 bytes, so the count is byte 7
            // of the body. It now claims 200 fills where one follows. 200 stays below 255, the
            // value that announces a longer count.
            full[rectBytes] = static_cast<std::uint8_t>(c.claimedFills);
        }
        w.bytes(full);
        // Empties the log, so that the message found below belongs to this case and not to the
        // round before.
        host.lines.clear();
        mBytes = swf(sw::concat({sw::tag(32, w.data()), sw::showFrame(), sw::endTag()}));
        mMovie = load(mBytes);
        EXPECT_EQ(mMovie->getCharacterDef(1), nullptr) << c.name;
        EXPECT_TRUE(logged("define_shape_loader: shape 1 refused\n")) << c.name;
    }
}

// Outlines from movies are outside input: whatever they hold, tessellation ends with triangles
// or a logged refusal.
TEST_F(ShapeTest, HostileOutlinesGiveAResultOrARefusal)
{
    // Builds a definition without a file: one fill, one line style and a single path that uses
    // both. The path is not closed for the caller; an outline that should close needs a last edge
    // back to its start.
    auto shapeOf = [](std::vector<Edge> const& edges, float x0, float y0) {
        smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
        s->fillStyles.resize(1);
        s->lineStyles.resize(1);
        Path p;
        p.reset(x0, y0, 1, 0, 1);
        for (Edge const& e : edges)
            p.edges.push_back(e);
        s->paths.push_back(p);
        return s;
    };
    // A straight edge is stored as a curve whose control point equals its end point.
    auto line = [](float x, float y) { return Edge(x, y, x, y); };
    std::vector<std::vector<Edge>> cases = {
        {},                                                                   // nothing
        {line(0, 0), line(0, 0), line(0, 0)},                                 // one point
        {line(1000, 0), line(2000, 0), line(0, 0)},                           // no area
        {line(1000, 1000), line(1000, 0), line(0, 1000), line(0, 0)},         // bow tie
        {line(3e37f, 0), line(3e37f, 3e37f), line(0, 0)},                     // huge
        {Edge(1e30f, -1e30f, 1000, 0), line(0, 0)},                           // absurd curve
        {Edge(NAN, INFINITY, 5, 5), line(0, 0)},                              // not finite
    };
    // A star of many self-crossings.
    std::vector<Edge> star;
    // Each step turns 50/101 of a circle, so each edge runs almost straight across and crosses
    // most of the others. k = 101 ends at (1000, 0), the start point given to shapeOf.
    for (int k = 1; k <= 101; ++k) {
        double const a = k * 3.14159265358979 * 2 * 50 / 101;
        star.push_back(line(static_cast<float>(1000 * std::cos(a)), static_cast<float>(1000 * std::sin(a))));
    }
    cases.push_back(star);
    // More points than 16-bit indices reach.
    std::vector<Edge> many;
    // A zigzag that widens as it climbs, so that its points are distinct and cannot be merged to
    // fit.
    for (int k = 0; k < 70000; ++k)
        many.push_back(line(static_cast<float>(k % 2 ? k : -k), static_cast<float>(k)));
    cases.push_back(many);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        smart_ptr<ShapeCharacterDef> s = shapeOf(cases[i], 1000, 0);
        MeshSet set(s.get_ptr(), 15.0f);
        for (auto const& l : set.layers) {
            for (Mesh const* m : l.meshes) {
                if (!m)
                    continue;
                // Two floats make a vertex. An index at or past this count would read beyond the
                // coordinate array, which is the failure looked for in each of these outlines.
                int const vertices = m->triangleList.size() / 2;
                for (unsigned short idx : m->triangleIndices)
                    ASSERT_LT(idx, vertices) << "case " << i;
            }
        }
    }
    EXPECT_GE(host.errorCount(), 1) << "the outline past 16-bit indices is refused aloud";
}

TEST_F(ShapeTest, RandomOutlinesNeverBreakTheTessellator)
{
    // The fixed seed gives the same rounds on each run, so a failure can be repeated. What is
    // drawn can be an empty path, a path with no fill on either side or, as a rule, one that does
    // not return to its start.
    std::mt19937 rng(53);
    std::uniform_real_distribution<float> coord(-3000, 3000);
    for (int round = 0; round < 60; ++round) {
        smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
        s->fillStyles.resize(2);
        int const paths = 1 + static_cast<int>(rng() % 4);
        for (int p = 0; p < paths; ++p) {
            Path path;
            // 0 stands for no fill, 1 and 2 for the two styles above, so both sides may also carry
            // the same fill.
            path.reset(coord(rng), coord(rng), static_cast<int>(rng() % 3), static_cast<int>(rng() % 3), 0);
            int const edges = static_cast<int>(rng() % 30);
            for (int e = 0; e < edges; ++e) {
                if (rng() % 3 == 0) {
                    path.edges.push_back(Edge(coord(rng), coord(rng), coord(rng), coord(rng)));
                } else {
                    float x = coord(rng), y = coord(rng);
                    path.edges.push_back(Edge(x, y, x, y));
                }
            }
            s->paths.push_back(path);
        }
        MeshSet set(s.get_ptr(), 10.0f);
        for (auto const& l : set.layers) {
            for (Mesh const* m : l.meshes) {
                if (!m)
                    continue;
                for (unsigned short idx : m->triangleIndices)
                    ASSERT_LT(idx, m->triangleList.size() / 2);
            }
        }
    }
}

// Each triangle of an outline's mesh lies inside its even-odd region and every point of the
// region is covered once: checked on a grid of points, for outlines monotone along one axis, the
// other or neither, with points along edges, a repeated point, chains that cross or touch, in
// both directions.
TEST_F(ShapeTest, SingleOutlinesAreCoveredOnceByTheirTriangles)
{
    using Outline = std::vector<std::pair<float, float>>;
    // One arm runs outwards over 12 radians, almost two turns, and the next loop returns along it
    // with a radius 80 smaller. A full turn adds about 377 to the radius, so neighbouring turns of
    // the band do not touch.
    Outline spiral;
    for (int k = 0; k <= 40; ++k) {
        double const a = k * 0.3;
        double const r = 200 + 60 * a;
        spiral.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    for (int k = 40; k >= 0; --k) {
        double const a = k * 0.3;
        double const r = 120 + 60 * a;
        spiral.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    // sawY has two jagged sides that both climb steadily in y, so it is monotone along y and not
    // along x. combX has its teeth along x over a flat base at y = 0, which makes it monotone the
    // other way.
    Outline sawY, combX;
    for (int k = 0; k <= 10; ++k)
        sawY.emplace_back(static_cast<float>(k % 2 ? 300 : 0), static_cast<float>(100 * k));
    for (int k = 10; k >= 0; --k)
        sawY.emplace_back(static_cast<float>(k % 2 ? 600 : 900), static_cast<float>(100 * k));
    for (int k = 0; k <= 10; ++k)
        combX.emplace_back(static_cast<float>(100 * k), static_cast<float>(k % 2 ? 800 : 200));
    combX.emplace_back(1000.0f, 0.0f);
    combX.emplace_back(0.0f, 0.0f);
    struct Case {
        char const* name;
        Outline points;
    } const cases[] = {
        {"hexagon", {{0, 0}, {400, -100}, {800, 0}, {800, 500}, {400, 600}, {0, 500}}},
        {"saw along y", sawY},
        {"comb along x", combX},
        {"spiral", spiral},
        {"points along edges and a repeated corner",
         {{0, 0}, {250, 0}, {500, 0}, {500, 0}, {1000, 0}, {1000, 500}, {1000, 1000}, {0, 1000}, {0, 500}}},
        {"chains that cross", {{0, 1000}, {1000, 0}, {200, 0}, {1000, 600}}},
        {"chains that cross evenly", {{0, 1000}, {1000, 0}, {0, 0}, {1000, 1000}}},
        {"chains that touch", {{0, 0}, {1000, 0}, {500, 500}, {1000, 1000}, {0, 1000}, {500, 500}}},
        {"steps", {{0, 0}, {300, 0}, {300, 300}, {600, 300}, {600, 600}, {900, 600}, {900, 900}, {0, 900}}},
    };
    // The reference the mesh is compared with: a ray from the point towards larger x flips the
    // answer at each edge it crosses. Taking one end as above and the other as not above counts a
    // shared vertex once and skips horizontal edges, so yj - yi is not zero in the division.
    auto evenOdd = [](Outline const& o, double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) {
            double const xi = o[i].first, yi = o[i].second, xj = o[j].first, yj = o[j].second;
            if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
                in = !in;
        }
        return in;
    };
    // A point is inside when it lies on the same side of all three edges, whichever way the
    // triangle winds. The comparisons are strict: a point on an edge belongs to neither neighbour,
    // and a triangle without area covers nothing.
    auto inTriangle = [](float const* a, float const* b, float const* c, double x, double y) {
        auto side = [&](float const* p, float const* q) {
            return (static_cast<double>(q[0]) - p[0]) * (y - p[1]) - (static_cast<double>(q[1]) - p[1]) * (x - p[0]);
        };
        double const d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
        return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
    };
    for (Case const& c : cases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            Outline o = c.points;
            if (reversed)
                std::reverse(o.begin(), o.end());
            smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
            s->fillStyles.resize(1);
            Path p;
            p.reset(o[0].first, o[0].second, 1, 0, 0);
            // Runs one step past the last point; the modulo turns that step into the edge back to
            // the start.
            for (std::size_t k = 1; k <= o.size(); ++k)
                p.edges.push_back(Edge(o[k % o.size()].first, o[k % o.size()].second, o[k % o.size()].first,
                                       o[k % o.size()].second));
            s->paths.push_back(p);
            MeshSet set(s.get_ptr(), 15.0f);
            ASSERT_EQ(set.layers.size(), 1);
            ASSERT_FALSE(set.layers[0].meshes.empty());
            Mesh const* m = set.layers[0].meshes[0];
            ASSERT_TRUE(m);
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (auto const& [x, y] : o) {
                lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
                hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
            }
            int wrong = 0;
            for (int gy = 0; gy < 60; ++gy) {
                for (int gx = 0; gx < 60; ++gx) {
                    // The uneven offsets keep the samples away from the round coordinates of edges
                    // and corners, where inTriangle would report no cover. For a width of 1000 the
                    // first x is 6.17 and the step 16.67.
                    double const x = lo[0] + (hi[0] - lo[0]) * (gx + 0.37) / 60;
                    double const y = lo[1] + (hi[1] - lo[1]) * (gy + 0.61) / 60;
                    int covered = 0;
                    for (int i = 0; i + 2 < m->triangleIndices.size(); i += 3) {
                        float const* v = m->triangleList.data();
                        covered += inTriangle(v + 2 * m->triangleIndices[i], v + 2 * m->triangleIndices[i + 1],
                                              v + 2 * m->triangleIndices[i + 2], x, y);
                    }
                    // Inside the region exactly one triangle must cover the sample and outside
                    // none, so gaps, overlaps and spill are counted alike.
                    wrong += covered != (evenOdd(o, x, y) ? 1 : 0);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Outlines of many vertices are tessellated in bands; the bands together cover exactly the
// even-odd region of the whole.
TEST_F(ShapeTest, LargeOutlinesCoverTheirAreaInBands)
{
    smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
    s->fillStyles.resize(1);
    double expected = 0;
    struct Ring {
        int points;
        double radius, wave;
    };
    // A wavy outer ring and a plain circle within it, both with the same fill, so that the circle
    // is a hole. The outer radius does not fall below 9000, so the two outlines stay apart.
    // Together they have 4500 vertices.
    for (Ring r : {Ring{3000, 10000, 0.1}, Ring{1500, 5000, 0.0}}) {
        Path p;
        std::vector<std::pair<float, float>> pts;
        for (int k = 0; k < r.points; ++k) {
            double const a = 2 * 3.14159265358979 * k / r.points;
            double const rr = r.radius * (1 + r.wave * std::sin(40 * a));
            pts.emplace_back(static_cast<float>(rr * std::cos(a)), static_cast<float>(rr * std::sin(a)));
        }
        p.reset(pts[0].first, pts[0].second, 1, 0, 0);
        double area = 0;
        for (int k = 1; k <= r.points; ++k) {
            auto const& a = pts[static_cast<std::size_t>(k - 1)];
            auto const& b = pts[static_cast<std::size_t>(k % r.points)];
            p.edges.push_back(Edge(b.first, b.second, b.first, b.second));
            // The shoelace sum: each edge adds half the cross product of its ends. It is worked
            // out in double from the same rounded floats the path gets, so the expected area is
            // that of the stored outline and not of an ideal circle.
            area += (static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second) / 2;
        }
        // Zero marks the first ring, whose area is taken; the second ring's area is subtracted as
        // the hole.
        expected = expected == 0 ? std::fabs(area) : expected - std::fabs(area);
        s->paths.push_back(p);
    }
    MeshSet set(s.get_ptr(), 15.0f);
    ASSERT_EQ(set.layers.size(), 1);
    EXPECT_NEAR(meshArea(set.layers[0].meshes[0]), expected, expected * 1e-4);
}

// A star whose edges all cross each other cannot be cut into small parts: past a size it is
// refused instead of keeping GLU busy with millions of crossings; a comb of many teeth is cut
// the other way and drawn.
TEST_F(ShapeTest, CrossingStarsAreRefusedAndCombsAreDrawn)
{
    auto outline = [](std::vector<std::pair<float, float>> const& pts) {
        smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
        s->fillStyles.resize(1);
        Path p;
        p.reset(pts[0].first, pts[0].second, 1, 0, 0);
        for (std::size_t k = 1; k <= pts.size(); ++k) {
            auto const& b = pts[k % pts.size()];
            p.edges.push_back(Edge(b.first, b.second, b.first, b.second));
        }
        s->paths.push_back(p);
        return s;
    };
    std::vector<std::pair<float, float>> star;
    int const n = 1001;
    for (int k = 0; k < n; ++k) {
        // n / 2 is 500 in whole numbers, so each step goes almost to the opposite side. 500 and
        // 1001 share no factor, so each point is visited once before the outline closes, and
        // almost each pair of edges without a common point crosses.
        double const a = 2 * 3.14159265358979 * (static_cast<double>(k) * (n / 2) / n);
        star.emplace_back(static_cast<float>(10000 * std::cos(a)), static_cast<float>(10000 * std::sin(a)));
    }
    host.lines.clear();
    // The shape is a temporary that is gone after this statement, so the set must not be asked for
    // anything that needs the definition. The same holds for combSet.
    MeshSet starSet(outline(star).get_ptr(), 15.0f);
    EXPECT_TRUE(starSet.layers[0].meshes.size() == 0 || starSet.layers[0].meshes[0] == nullptr);
    EXPECT_GE(host.errorCount(), 1);
    std::vector<std::pair<float, float>> comb;
    // Teeth 20 wide and 10,000 high stand 40 apart on a bar 1000 high. The outline has 6002 points
    // but no crossings. A horizontal cut meets every tooth, a vertical one few edges.
    int const teeth = 1500;
    for (int t = 0; t < teeth; ++t) {
        float const x = static_cast<float>(t * 40);
        comb.emplace_back(x, 0.0f);
        comb.emplace_back(x, 10000.0f);
        comb.emplace_back(x + 20, 10000.0f);
        comb.emplace_back(x + 20, 0.0f);
    }
    comb.emplace_back(teeth * 40.0f, -1000.0f);
    comb.emplace_back(0.0f, -1000.0f);
    MeshSet combSet(outline(comb).get_ptr(), 15.0f);
    ASSERT_NE(combSet.layers[0].meshes.size(), 0);
    // 300,000,000 for the teeth and 60,000,000 for the bar; the allowed difference is one part in
    // ten thousand.
    double const area = teeth * 20.0 * 10000.0 + teeth * 40.0 * 1000.0;
    EXPECT_NEAR(meshArea(combSet.layers[0].meshes[0]), area, area * 1e-4);
}

TEST_F(ShapeTest, EdgeFringeRingsTheSquare)
{
    // The switch is read while the mesh set is built, so it is on for the constructor and off
    // again before the checks, which may end the test early.
    setEdgeAntiAliasingEnabled(true);
    smart_ptr<ShapeCharacterDef> s = readShape(square(0, 0, 1000, 1000));
    MeshSet set(s.get_ptr(), 10.0f);
    setEdgeAntiAliasingEnabled(false);
    Mesh const* m = set.layers[0].meshes[0];
    ASSERT_NE(m, nullptr);
    // Five pairs of a corner and its fringe vertex, the first corner being repeated to close the
    // ring. Each of the four sides is a strip of two triangles, which makes 8 x 3 = 24 indices.
    EXPECT_EQ(m->aaTriangles.size() / 2, 10);
    EXPECT_EQ(m->aaIndices.size(), 24);
    int outline = 0;
    for (std::uint8_t f : m->aaEdges)
        outline += f;
    EXPECT_EQ(outline, 5);
    EXPECT_EQ(m->aaAxisAligned, 1);
    // Each fringe vertex stands 1.8 x tolerance from its corner.
    for (int v = 0; v < 10; v += 2) {
        float const dx = m->aaTriangles[2 * (v + 1)] - m->aaTriangles[2 * v];
        float const dy = m->aaTriangles[2 * (v + 1) + 1] - m->aaTriangles[2 * v + 1];
        // 1.8 x the tolerance of 10. Even vertices are corners, odd ones their fringe partners.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 18.0f, 0.01f);
    }
}

} // namespace

namespace {

// FNV-1a over every value a mesh set holds, in layer order: any change to a vertex, an index or
// their order changes it.
struct MeshHash {
    std::uint64_t h = 1469598103934665603ull;
    // The state carries over from call to call, so the order of the calls is part of the result.
    // It works on raw memory: what is passed in must have no padding bytes, whose content is not
    // defined.
    void bytes(void const* p, std::size_t n)
    {
        auto const* b = static_cast<unsigned char const*>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void values(array<T> const& a)
    {
        // The length goes in before the elements, so that an element moving from the end of one
        // array to the start of the next still changes the hash. An empty array adds its length
        // alone.
        int const n = a.size();
        bytes(&n, sizeof n);
        if (n)
            bytes(a.data(), sizeof(T) * static_cast<std::size_t>(n));
    }
    void set(MeshSet const& s)
    {
        for (auto const& l : s.layers) {
            for (Mesh const* m : l.meshes) {
                // A null slot is hashed as 0, so a mesh that moves to another fill is noticed even
                // when its triangles are the same.
                int const present = m ? 1 : 0;
                bytes(&present, sizeof present);
                if (!m)
                    continue;
                values(m->triangleStrip);
                values(m->triangleList);
                values(m->triangleIndices);
                values(m->aaTriangles);
                values(m->aaIndices);
                values(m->aaEdges);
                bytes(&m->aaAxisAligned, 1);
            }
            for (LineStrip const* ls : l.lineStrips) {
                bytes(&ls->style, sizeof ls->style);
                values(ls->coords);
            }
        }
    }
};

// A closed wavy outline around the origin, every other edge a curve bulging outwards.
Path wavyOutline(int edges, double radius, double wave, int fill0, int fill1, int line, bool curves)
{
    double const pi = 3.14159265358979;
    // k counts edges around the circle and may be fractional: k - 0.5 is halfway between two
    // corners, where the control points go. The radius swings 37 times a turn by the share given
    // in wave. k = edges comes back to the start up to rounding.
    auto at = [&](double k, double r) {
        double const a = 2 * pi * k / edges;
        double const rr = r * (1.0 + wave * std::sin(37.0 * a));
        return Point(static_cast<float>(rr * std::cos(a)), static_cast<float>(rr * std::sin(a)));
    };
    Path p;
    Point const start = at(0, radius);
    p.reset(start.x, start.y, fill0, fill1, line);
    for (int k = 1; k <= edges; ++k) {
        Point const a = at(k, radius);
        if (curves && k % 2) {
            // The factor 1.002 lifts the control point just outside the outline, so the curves are
            // shallow and the tolerance decides how often they are split.
            Point const c = at(k - 0.5, radius * 1.002);
            p.edges.push_back(Edge(c.x, c.y, a.x, a.y));
        } else {
            p.edges.push_back(Edge(a.x, a.y, a.x, a.y));
        }
    }
    return p;
}

} // namespace

// The tessellator's output is pinned for a table of shapes (large wavy outlines cut into bands,
// a ring with a hole, styles on both sides, strokes, a second layer, random outlines, the edge
// fringe), so that work on its speed cannot change a single triangle.
TEST_F(ShapeTest, TessellationGivesTheSameMeshesAsBefore)
{
    struct Case {
        char const* name;
        std::function<void(ShapeCharacterDef&)> build;
        float tolerance;
        bool edgeAA;
        std::uint64_t expected;
    };
    auto random = [](ShapeCharacterDef& s) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-3000, 3000);
        s.fillStyles.resize(3);
        s.lineStyles.resize(2);
        // One draw a statement: the order a call's arguments are evaluated in is the compiler's
        // choice, and the shapes (and their pinned meshes) must not depend on it.
        for (int p = 0; p < 12; ++p) {
            Path path;
            int const line = static_cast<int>(rng() % 3);
            int const fill1 = static_cast<int>(rng() % 4);
            int const fill0 = static_cast<int>(rng() % 4);
            float const y0 = coord(rng);
            float const x0 = coord(rng);
            path.reset(x0, y0, fill0, fill1, line);
            // The seventh path opens the second layer, which leaves six paths in each.
            path.newShape = p == 6;
            for (int e = 0; e < 20; ++e) {
                float x = coord(rng), y = coord(rng);
                if (rng() % 3 == 0) {
                    float const cy = coord(rng);
                    float const cx = coord(rng);
                    path.edges.push_back(Edge(cx, cy, x, y));
                } else {
                    path.edges.push_back(Edge(x, y, x, y));
                }
            }
            s.paths.push_back(path);
        }
    };
    std::vector<Case> const cases = {
        {"ring of 10,000 edges", [](ShapeCharacterDef& s) {
             s.fillStyles.resize(1);
             s.lineStyles.resize(1);
             s.lineStyles[0].width = 40;
             s.paths.push_back(wavyOutline(10000, 100000, 0.05, 1, 0, 1, true));
         }, 20.0f, false, 0xe9a67b5d64c884c7ull},
        {"straight ring with a hole, fills both sides", [](ShapeCharacterDef& s) {
             s.fillStyles.resize(2);
             s.paths.push_back(wavyOutline(3000, 50000, 0.1, 1, 2, 0, false));
             s.paths.push_back(wavyOutline(1200, 20000, 0.2, 0, 1, 0, false));
         }, 15.0f, false, 0xb4207aa4570d568full},
        {"curved ring at a coarse tolerance", [](ShapeCharacterDef& s) {
             s.fillStyles.resize(1);
             s.paths.push_back(wavyOutline(800, 30000, 0.3, 0, 1, 0, true));
         }, 200.0f, false, 0x0b15b4dca1df7094ull},
        {"random outlines over two layers", random, 10.0f, false, 0x30b65d0eb8aaeb4bull},
        {"ring with the edge fringe", [](ShapeCharacterDef& s) {
             s.fillStyles.resize(1);
             s.paths.push_back(wavyOutline(600, 30000, 0.1, 1, 0, 0, true));
         }, 20.0f, true, 0x15169348f262beb5ull},
    };
    // The switch is global: the value found is kept and put back right after each set is built,
    // before anything is checked.
    bool const aaBefore = getEdgeAntiAliasingEnabled();
    for (Case const& c : cases) {
        smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
        c.build(*s);
        setEdgeAntiAliasingEnabled(c.edgeAA);
        MeshSet set(s.get_ptr(), c.tolerance);
        setEdgeAntiAliasingEnabled(aaBefore);
        MeshHash h;
        h.set(set);
        // A hash says nothing about what it was taken from, so this count makes sure that each
        // pinned result has triangles in it.
        std::size_t triangles = 0;
        for (auto const& l : set.layers)
            for (Mesh const* m : l.meshes)
                triangles += m ? static_cast<std::size_t>(m->triangleIndices.size() / 3) : 0;
        EXPECT_GT(triangles, 0u) << c.name;
        // On a mismatch the hash found is printed in hex. It is the value to pin when a change in
        // the meshes is intended; otherwise one vertex, index or their order has moved.
        EXPECT_EQ(h.h, c.expected) << c.name << std::hex << " 0x" << h.h;
    }
}

// A stroke's LINESTYLE2 fill: read from a DefineShape4 record into the stroke's own fill, a
// stroke without one reads as the default fill, and copies and moves carry it by value.
TEST_F(ShapeTest, StrokeFillsAreReadAndCopiedByValue)
{
    // Width 40; join 0, HasFill, NoClose; a radial gradient of two stops; then a plain stroke.
    sw::Bytes bytes = {40, 0, 0x08, 0x04, 0x12, 0x00, 0x02, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                       20, 0, 0x00, 0x00, 1, 2, 3, 4,
                       // Width 30; miter join with a factor of 3, square end caps, no fill.
                       30, 0, 0x20, 0x01, 0x00, 0x03, 5, 6, 7, 8};
    // The three records follow each other without gaps, 17, 8 and 10 bytes long, so each read must
    // end exactly where its record does. In the first, the gradient's matrix is the single byte
    // 0x00 and each stop is a ratio with four colour bytes. In the third, the two miter bytes are
    // there because the join is 2; without them the colour would start two bytes early.
    File file(File::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
    Stream in(&file, false);
    LineStyle filled;
    LineStyle plain;
    // 83 is the DefineShape4 tag, which selects the longer line record with flags and an optional
    // fill.
    ASSERT_TRUE(filled.read(&in, 83, nullptr));
    ASSERT_TRUE(plain.read(&in, 83, nullptr));
    EXPECT_FALSE(plain.fillStyle.hasBlock()) << "a stroke with the default settings keeps no block";
    // Filled in by a function called on the spot, so that the variable can be const and the checks
    // below use the const accessors.
    LineStyle const mitred = [&] {
        LineStyle l;
        EXPECT_TRUE(l.read(&in, 83, nullptr));
        return l;
    }();
    EXPECT_EQ(mitred.joinStyle(), 2);
    // 8.8 fixed point kept as read, low byte first: 0x00, 0x03 is 3.0.
    EXPECT_EQ(mitred.miterLimitFactor(), 0x300);
    EXPECT_EQ(mitred.endCapStyle(), 1);
    EXPECT_EQ(mitred.startCapStyle(), 0);
    EXPECT_FALSE(mitred.hasFill());
    EXPECT_EQ(mitred.width, 30.0f);
    EXPECT_EQ(mitred.color.a, 8);
    EXPECT_TRUE(filled.hasFill());
    EXPECT_TRUE(filled.noClose());
    EXPECT_EQ(filled.width, 40.0f);
    EXPECT_EQ(filled.fillStyle->type, FillStyle::kRadialGradient);
    ASSERT_EQ(filled.fillStyle->gradients().size(), 2);
    EXPECT_EQ(filled.fillStyle->gradients()[1].ratio, 255);
    EXPECT_EQ(filled.fillStyle->gradients()[1].color.g, 0);
    EXPECT_EQ(filled.color.r, 255) << "a stroke with a fill keeps the default colour";
    // Reading through a const reference picks the const accessors. The writable ones return
    // something to assign to, which a stroke without a block does not have yet.
    LineStyle const& plainView = plain;
    EXPECT_FALSE(plainView.hasFill());
    EXPECT_EQ(plainView.fillStyle->type, FillStyle::kSolid);
    EXPECT_EQ(plainView.fillStyle->gradients().size(), 0);
    EXPECT_EQ(plain.color.r, 1);
    EXPECT_EQ(plain.color.a, 4);

    LineStyle copy(filled);
    LineStyle assigned;
    assigned = filled;
    // Changes the style the copies were taken from. Had they shared its fill, both would now show
    // ratio 7 and a solid type.
    filled.fillStyle->gradients()[1].ratio = 7;
    filled.fillStyle->type = FillStyle::kSolid;
    for (LineStyle const* l : {&copy, &assigned}) {
        EXPECT_EQ(l->fillStyle->type, FillStyle::kRadialGradient);
        ASSERT_EQ(l->fillStyle->gradients().size(), 2);
        EXPECT_EQ(l->fillStyle->gradients()[1].ratio, 255);
    }
    // Assigning a plain stroke over a filled one must take the old fill away, not leave it in
    // place.
    assigned = plain;
    EXPECT_EQ(static_cast<LineStyle const&>(assigned).fillStyle->gradients().size(), 0);
    LineStyle moved(std::move(copy));
    EXPECT_EQ(moved.fillStyle->gradients().size(), 2);
    // A hundred more strokes make the array move to larger storage, probably several times, and
    // the first record must arrive with its fill each time.
    array<LineStyle> many;
    many.push_back(moved);
    for (int i = 0; i < 100; ++i)
        many.push_back(plain);
    EXPECT_EQ(many[0].fillStyle->type, FillStyle::kRadialGradient) << "growth moves the fill along";
    EXPECT_EQ(many[0].fillStyle->gradients()[0].color.r, 255);
}

// Arrays of strokes are freed without visiting their records only while no stroke holds a
// block: a shape whose strokes hold some frees them (the leak check sees any left).
TEST_F(ShapeTest, StrokeBlocksAreCountedAndFreedWithTheirShape)
{
    // Compared with the state before and not with false, because strokes outside this test may
    // hold blocks.
    bool const before = LineFill::anyBlocks();
    {
        smart_ptr<ShapeCharacterDef> s(create<ShapeCharacterDef>());
        s->lineStyles.resize(3);
        // Any setting other than the default, even a join alone, needs a block; the stroke at
        // index 0 keeps none.
        s->lineStyles[1].joinStyle() = 2;
        s->lineStyles[2].fillStyle->type = FillStyle::kLinearGradient;
        s->lineStyles[2].fillStyle->gradients().resize(2);
        EXPECT_TRUE(LineFill::anyBlocks());
        LineStyle copy = s->lineStyles[2];
        // The move hands the block over: it must be freed once, by moved, and not a second time by
        // copy.
        LineStyle moved = std::move(copy);
        EXPECT_EQ(moved.fillStyle->gradients().size(), 2);
    }
    EXPECT_EQ(LineFill::anyBlocks(), before);
    smart_ptr<ShapeCharacterDef> plain(create<ShapeCharacterDef>());
    plain->lineStyles.resize(5);
    // Width is part of the stroke itself, so setting it takes no block.
    plain->lineStyles[4].width = 3;
    EXPECT_EQ(LineFill::anyBlocks(), before) << "strokes with the default settings hold none";
}

// A fill's gradient and bitmap parts travel with it by value: copies and assignments are
// independent, moves and array growth carry them, and a solid fill reads the defaults.
TEST_F(ShapeTest, FillStylesCopyTheirGradientAndBitmapParts)
{
    FillStyle gradient;
    gradient.type = FillStyle::kLinearGradient;
    gradient.gradients().resize(2);
    gradient.gradients()[1].ratio = 200;
    gradient.gradientMatrix().m02 = 5;
    gradient.bitmapMatrix().m12 = 6;
    FillStyle const solid;
    EXPECT_EQ(solid.gradients().size(), 0);
    EXPECT_EQ(solid.gradientMatrix().m02, Matrix().m02);
    EXPECT_FALSE(solid.gradientBitmap() || solid.bitmapCharacter());

    FillStyle copy(gradient);
    FillStyle assigned;
    assigned = gradient;
    // From here on the source differs from its copies, so parts shared by pointer would show up as
    // 9 and 7 below.
    gradient.gradients()[1].ratio = 9;
    gradient.gradientMatrix().m02 = 7;
    for (FillStyle const* f : {&copy, &assigned}) {
        ASSERT_EQ(f->gradients().size(), 2);
        EXPECT_EQ(f->gradients()[1].ratio, 200);
        EXPECT_EQ(f->gradientMatrix().m02, 5.0f);
        EXPECT_EQ(f->bitmapMatrix().m12, 6.0f);
    }
    // A solid fill assigned over a gradient must bring back the defaults for the stops and for
    // both matrices. The casts read them through the const accessors.
    assigned = solid;
    EXPECT_EQ(static_cast<FillStyle const&>(assigned).gradients().size(), 0);
    EXPECT_EQ(static_cast<FillStyle const&>(assigned).bitmapMatrix().m12, Matrix().m12);
    array<FillStyle> many;
    many.push_back(FillStyle(std::move(copy)));
    for (int i = 0; i < 100; ++i)
        many.push_back(solid);
    EXPECT_EQ(many[0].gradients()[1].ratio, 200) << "growth moves the parts along";
    EXPECT_EQ(many[0].gradientMatrix().m02, 5.0f);
    // The gradient's bitmap is made on a const style and kept by it.
    FillStyle const& drawn = many[0];
    // The first call makes the bitmap although the style is const; the second must return the same
    // one, and gradientBitmap() then reports it.
    BitmapInfo* bitmap = drawn.getGradientBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(drawn.getGradientBitmap(), bitmap);
    EXPECT_EQ(drawn.gradientBitmap().get_ptr(), bitmap);
}

// Shape tags as movies hold them, well formed (layers of new styles growing the arrays:
// solid, gradient and bitmap fills) and random bytes under every shape tag: which are
// refused, every style and path of the others and the log are the same as before the style
// readers changed.
TEST_F(ShapeTest, ShapeTagsReadTheSameStylesPathsAndLogAsBefore)
{
    std::mt19937 rng(11);
    std::vector<sw::Bytes> tags;
    std::uint16_t id = 1;
    // One well-formed shape for each of these tags. Its six layers bring 20, 35, 50, 65, 80 and 95
    // fills, 345 in all, so the style arrays have to grow while they already hold gradients, and
    // there are as many line styles.
    for (int code : {22, 32, 83}) {
        sw::ShapeBuilder b(code);
        for (int layer = 0; layer < 6; ++layer) {
            std::vector<sw::FillStyle> fills;
            std::vector<sw::LineStyle> lines;
            for (int i = 0; i < 20 + 15 * layer; ++i) {
                // Values in braces are evaluated from left to right, so the four draws from rng
                // land in the same channels with each compiler, which a pinned hash needs.
                sw::RGBA const c{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                 static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
                switch (i % 4) {
                case 0: fills.push_back(sw::solidFill(c)); break;
                case 1: fills.push_back(sw::linearGradient({{0, c}, {255, {1, 2, 3, 255}}}, -i * 10, i * 30)); break;
                case 2: fills.push_back(sw::radialGradient({{10, c}, {200, {4, 5, 6, 128}}}, i, -i, 100 + i)); break;
                // Character 999 is not in this movie, whose ids end at 243, so the style is read
                // with a reference that leads nowhere.
                default: fills.push_back(sw::bitmapFill(0x40 + i % 4, 999, i, i, 20)); break;
                }
                lines.push_back({static_cast<std::uint16_t>(i * 7), c});
            }
            b.newStyles(fills, lines);
            b.setStyles(1 + layer, 2, 1 + layer);
            b.rectangle(layer * 100, 0, layer * 100 + 500, 700);
            b.curveTo(40, 50, 900, 1000);
        }
        tags.push_back(b.tag(id++, {0, 2000, 0, 2000}));
    }
    for (int i = 0; i < 240; ++i) {
        // Random bodies of 16 to 3015 bytes, 60 for each of four tags. The first two bytes are
        // then overwritten with the next id, low byte first, so that the loop below can ask for
        // each shape by number.
        sw::Bytes body(16 + rng() % 3000);
        for (auto& byte : body)
            byte = static_cast<std::uint8_t>(rng());
        body[0] = static_cast<std::uint8_t>(id & 0xFF);
        body[1] = static_cast<std::uint8_t>(id >> 8);
        ++id;
        int const codes[] = {2, 22, 32, 83};
        tags.push_back(sw::tag(static_cast<std::uint16_t>(codes[i % 4]), body, true));
    }
    tags.push_back(sw::showFrame());
    tags.push_back(sw::endTag());
    // The log is part of the hash, so it must hold the lines of this load alone.
    host.lines.clear();
    mBytes = swf(sw::concat(tags), true);
    mMovie = load(mBytes);
    MeshHash h;
    auto matrix = [&h](Matrix const& m) {
        // The members are copied out one by one, so the hash does not depend on how Matrix is laid
        // out.
        float const v[] = {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12};
        h.bytes(v, sizeof v);
    };
    auto fill = [&](FillStyle const& f) {
        h.bytes(&f.type, sizeof f.type);
        h.bytes(&f.color, sizeof f.color);
        matrix(f.gradientMatrix());
        matrix(f.bitmapMatrix());
        int const n = f.gradients().size();
        h.bytes(&n, sizeof n);
        for (gradientRecord const& g : f.gradients()) {
            h.bytes(&g.ratio, sizeof g.ratio);
            h.bytes(&g.color, sizeof g.color);
        }
        // Addresses change from run to run, so it is hashed whether the pointers are set and not
        // their values.
        bool const parts[] = {static_cast<bool>(f.gradientBitmap()), static_cast<bool>(f.bitmapCharacter())};
        h.bytes(parts, sizeof parts);
    };
    int accepted = 0;
    for (std::uint16_t i = 1; i < id; ++i) {
        auto* s = static_cast<ShapeCharacterDef*>(mMovie->getCharacterDef(i));
        int const present = s ? 1 : 0;
        // A refused shape adds a 0 and an accepted one a 1, so the hash also pins which ids were
        // refused.
        h.bytes(&present, sizeof present);
        if (!s)
            continue;
        ++accepted;
        int const counts[] = {s->fillStyles.size(), s->lineStyles.size(), s->paths.size()};
        h.bytes(counts, sizeof counts);
        for (FillStyle const& f : s->fillStyles)
            fill(f);
        for (LineStyle const& l : s->lineStyles) {
            h.bytes(&l.width, sizeof l.width);
            h.bytes(&l.color, sizeof l.color);
            std::uint8_t const flags[] = {l.startCapStyle(), l.joinStyle(), l.endCapStyle(), l.hasFill(),
                                          l.noHScale(),      l.noVScale(),  l.pixelHinting(), l.noClose()};
            h.bytes(flags, sizeof flags);
            std::uint16_t const miter = l.miterLimitFactor();
            h.bytes(&miter, sizeof miter);
            fill(*l.fillStyle);
        }
        for (Path const& p : s->paths) {
            int const styles[] = {p.fill0, p.fill1, p.line, p.newShape ? 1 : 0};
            h.bytes(styles, sizeof styles);
            float const start[] = {p.ax, p.ay};
            h.bytes(start, sizeof start);
            h.values(p.edges);
        }
    }
    for (auto const& l : host.lines)
        h.bytes(l.text.data(), l.text.size());
    // The three well-formed shapes at least must have been read. With the check on the error count
    // this shows that both outcomes occur, so the pinned hash covers styles as well as refusals.
    EXPECT_GE(accepted, 3);
    EXPECT_GE(host.errorCount(), 100);
    // The hash found is printed on a mismatch. It covers styles, paths and log together, so a
    // reworded message changes it just as a misread style does.
    EXPECT_EQ(h.h, 0x859e4863ee925b7bull) << std::hex << " 0x" << h.h;
}
