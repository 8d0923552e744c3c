// The glyph providers' operations nothing in the system calls: outline glyphs, the outline
// callbacks into a drawing canvas, the platform font file and the ARGB row copy.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "support/VectaHost.h"
#include "vecta/render/Canvas.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"

using namespace vecta;

namespace {

// Small operations of the glyph providers are called directly and their results compared with
// numbers worked out by hand. The outline callbacks turn FreeType's points into edges of a canvas,
// the font file lookup turns a style into a path, and the row copy moves pixels between buffers
// with different strides.
class GlyphExtras : public vectatest::VectaTest {};

// A provider without a texture answers null when asked for a glyph as a shape, so callers have to
// use its bitmaps.
TEST_F(GlyphExtras, ThereAreNoOutlineGlyphs)
{
    smart_ptr<GlyphProvider> provider(create<GlyphProvider>(0, 0, 1.0f));
    Rect bounds;
    float advance = -1;
    EXPECT_EQ(provider->getCharDef('A', String("Arial"), false, false, 20, &bounds, &advance), nullptr);
}

TEST_F(GlyphExtras, OutlineCallbacksDrawIntoACanvasScaledWithYUp)
{
    smart_ptr<Canvas> canvas(create<Canvas>());
    // FreeType's y points up and the canvas's points down, so each point is multiplied by 0.5 and
    // its y negated: (100, 200) becomes (50, -100).
    OutlineTarget target{canvas.get_ptr(), 0.5f};
    FT_Vector const start{100, 200}, line{300, 200}, control{300, 400}, end{100, 400}, c1{100, 600},
        c2{300, 800}, last{500, 600};
    // The callbacks return 0 because FreeType stops decomposing an outline at any other value.
    EXPECT_EQ(moveToCallback(&start, &target), 0);
    EXPECT_EQ(lineToCallback(&line, &target), 0);
    EXPECT_EQ(conicToCallback(&control, &end, &target), 0);
    EXPECT_EQ(cubicToCallback(&c1, &c2, &last, &target), 0);
    ASSERT_EQ(canvas->paths.size(), 1);
    Path const& p = canvas->paths[0];
    EXPECT_FLOAT_EQ(p.ax, 50);
    EXPECT_FLOAT_EQ(p.ay, -100);
    ASSERT_EQ(p.edges.size(), 3);
    EXPECT_TRUE(p.edges[0].isStraight());
    EXPECT_FLOAT_EQ(p.edges[0].ax, 150);
    EXPECT_FLOAT_EQ(p.edges[0].ay, -100);
    EXPECT_FLOAT_EQ(p.edges[1].cx, 150);
    EXPECT_FLOAT_EQ(p.edges[1].cy, -200);
    EXPECT_FLOAT_EQ(p.edges[1].ax, 50);
    EXPECT_FLOAT_EQ(p.edges[1].ay, -200);
    // The cubic's one control point is the midpoint of its two.
    EXPECT_FLOAT_EQ(p.edges[2].cx, 100);
    // The control points (100, 600) and (300, 800) have their middle at (200, 700), which scales
    // to (100, -350). An edge holds one control point, so a cubic is approximated by a quadratic.
    EXPECT_FLOAT_EQ(p.edges[2].cy, -350);
    EXPECT_FLOAT_EQ(p.edges[2].ax, 250);
    EXPECT_FLOAT_EQ(p.edges[2].ay, -300);
    // Without a canvas nothing happens and the decomposition goes on.
    OutlineTarget none;
    EXPECT_EQ(lineToCallback(&line, &none), 0);
    EXPECT_EQ(lineToCallback(&line, nullptr), 0);
}

// The name asked for plays no part in the answer: Arial gets the DejaVu file of the requested
// style.
TEST_F(GlyphExtras, EveryFontNameMapsToTheSystemsFontOfItsStyle)
{
    struct Case {
        bool bold, italic;
        char const* file;
    };
    for (Case c : {Case{false, false, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                   Case{true, false, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
                   Case{false, true, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"},
                   Case{true, true, "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"}}) {
        String path;
        ASSERT_TRUE(get_fontfile(String("Arial"), &path, c.bold, c.italic));
        EXPECT_STREQ(path.c_str(), c.file);
    }
    // Without a place to store the path, the lookup answers false.
    EXPECT_FALSE(get_fontfile(String("Arial"), nullptr, false, false));
}

TEST_F(GlyphExtras, ArgbRowsAreCopiedFromTheirColumnAndRow)
{
    // A 4 x 3 source of 4-byte pixels numbered by place.
    std::vector<std::uint8_t> source(4 * 3 * 4);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i);
    // The filler 0xEE is 238, and the source counts from 0 to 47, so a byte that was not copied
    // stands out.
    std::vector<std::uint8_t> out(2 * 8, 0xEE);
    // The copy starts at column 1 of row 1: 1 * 16 + 1 * 4 = 20. Two pixels are taken from there,
    // and the next row starts one source stride later, at 36.
    bitmap_font_entity::copy_argb(source.data(), 1, 1, 16, out.data(), 8, 2);
    std::vector<std::uint8_t> expected = {20, 21, 22, 23, 24, 25, 26, 27, 36, 37, 38, 39, 40, 41, 42, 43};
    EXPECT_EQ(out, expected);
    bitmap_font_entity::copy_argb(source.data(), 0, 0, 16, nullptr, 8, 2);
    bitmap_font_entity::copy_argb(nullptr, 0, 0, 16, out.data(), 8, 2);
    EXPECT_EQ(out, expected) << "nothing copied without a source or destination";
}

} // namespace
