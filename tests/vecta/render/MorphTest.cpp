/*
 * Reads morph shapes from SWF tags and checks what setRatio leaves in the definition's paths,
 * styles and bounds. Builders write a start and an end outline, readMorph loads them as character
 * 1 of a small movie, and each test sets a ratio before looking at the blended fields, since
 * setRatio rewrites those in place. Outlines are paired edge by edge, which decides when an end
 * shape is usable.
 */
#include <gtest/gtest.h>

#include "../swf/MovieFixture.h"
#include "swfwriter/ShapeWriter.h"
#include "vecta/render/MeshSet.h"
#include "vecta/render/Morph2CharacterDef.h"

using namespace vecta;
namespace sw = swfwriter;

namespace {

class MorphTest : public vectatest::MovieFixture {
protected:
    smart_ptr<Morph2CharacterDef> readMorph(sw::Bytes const& tag)
    {
        mBytes = swf(sw::concat({tag, sw::showFrame(), sw::endTag()}));
        mMovie = load(mBytes);
        // Null when the loader refused the tag. The cast is unchecked, so the tag must define
        // character 1 as a morph.
        return smart_ptr<Morph2CharacterDef>(static_cast<Morph2CharacterDef*>(mMovie->getCharacterDef(1)));
    }
    void TearDown() override
    {
        // The movie goes before the base fixture is torn down, not after it.
        mMovie = nullptr;
        MovieFixture::TearDown();
    }
    sw::Bytes mBytes;
    smart_ptr<MovieDefImpl> mMovie;
};

sw::ShapeBuilder square(int x0, int y0, int x1, int y1, bool styled)
{
    sw::ShapeBuilder b;
    // The end outline carries edges alone; the start outline picks the styles, and each style
    // record holds both its start and end values.
    if (styled)
        b.setStyles(1, -1, 1);
    b.rectangle(x0, y0, x1, y1);
    return b;
}

sw::Bytes growingSquare(int code)
{
    return sw::defineMorphShape(code, 1, {0, 1000, 0, 1000}, {0, 3000, 0, 3000},
                                {{sw::solidFill({255, 0, 0, 255}), sw::solidFill({0, 0, 255, 255})}},
                                {{20, 25, {0, 0, 0, 255}, {255, 255, 255, 255}}}, square(0, 0, 1000, 1000, true),
                                square(0, 0, 3000, 3000, false));
}

TEST_F(MorphTest, RatiosBlendOutlineStylesAndBounds)
{
    for (int code : {46, 84}) {
        smart_ptr<Morph2CharacterDef> m = readMorph(growingSquare(code));
        ASSERT_TRUE(m) << code;
        ASSERT_EQ(m->paths.size(), 1);
        m->setRatio(0);
        EXPECT_EQ(m->paths[0].edges[1].ax, 1000);
        EXPECT_EQ(m->paths[0].fill1, 1) << "fill sides are exchanged";
        EXPECT_EQ(m->paths[0].fill0, 0);
        m->setRatio(1);
        EXPECT_EQ(m->paths[0].edges[1].ax, 3000);
        EXPECT_EQ(m->fillStyles[0].color.b, 255);
        // Halfway between the two shapes although the ratio was just 1: blending starts from the
        // stored ends, not from the current state. (1000 + 3000) / 2 = 2000, and red 127.5 rounds
        // to 128.
        m->setRatio(0.5f);
        EXPECT_EQ(m->paths[0].edges[1].ax, 2000);
        EXPECT_EQ(m->bound.x_max, 2000);
        EXPECT_EQ(m->lineStyles[0].width, 23.0f) << "22.5 rounds up";
        EXPECT_EQ(m->fillStyles[0].color.r, 128);
    }
}

TEST_F(MorphTest, EndEdgesMatchInOrderAcrossPaths)
{
    sw::ShapeBuilder start = square(0, 0, 1000, 1000, true);
    sw::ShapeBuilder end;
    end.moveTo(0, 0);
    end.lineTo(2000, 0);
    end.lineTo(2000, 2000);
    // A move adds no edge, so the end still has four edges for the start's four. The third one, to
    // (0, 2000), pairs with the start's third.
    end.moveTo(4000, 4000); // a second path, starting elsewhere
    end.lineTo(0, 2000);
    end.lineTo(0, 0);
    smart_ptr<Morph2CharacterDef> m = readMorph(sw::defineMorphShape(
        46, 1, {0, 1000, 0, 1000}, {0, 2000, 0, 2000},
        {{sw::solidFill({255, 0, 0, 255}), sw::solidFill({0, 0, 255, 255})}}, {}, start, end));
    ASSERT_TRUE(m);
    m->setRatio(1);
    ASSERT_EQ(m->paths.size(), 1);
    EXPECT_EQ(m->paths[0].edges[1].ax, 2000);
    EXPECT_EQ(m->paths[0].edges[2].ax, 0);
    EXPECT_EQ(m->paths[0].edges[2].ay, 2000);
    EXPECT_EQ(m->paths[0].ax, 0) << "the start point follows the end's first path";
}

TEST_F(MorphTest, AnEndShapeWithFewerEdgesIsRefused)
{
    // One edge against the four of the start square: there is nothing to pair the other three
    // with.
    sw::ShapeBuilder end;
    end.moveTo(0, 0);
    end.lineTo(10, 10);
    smart_ptr<Morph2CharacterDef> m = readMorph(sw::defineMorphShape(
        46, 1, {0, 1000, 0, 1000}, {0, 2000, 0, 2000},
        {{sw::solidFill({255, 0, 0, 255}), sw::solidFill({0, 0, 255, 255})}}, {}, square(0, 0, 1000, 1000, true), end));
    EXPECT_FALSE(m);
    EXPECT_TRUE(logged("define_morph_shape_loader: shape 1 refused\n"));
}

} // namespace
