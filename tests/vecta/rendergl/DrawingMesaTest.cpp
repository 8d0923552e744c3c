// Shapes drawn by a clip's drawing methods, shown through Mesa and read back.
#include "../script/NativeCalls.h"
#include "FlashMesaFixture.h"
#include "vecta/script/clip/ASSprite.h"

using namespace vectatest;
using namespace vecta;
namespace sw = swfwriter;

namespace {

// Calls the native drawing methods directly on the fixture's clip, with no script in between; the
// result shows up in the picture after the next render().
class DrawingMesa : public FlashMesaFixture {
protected:
    void call(ASCppFunction::Callback f, std::vector<ASValue> const& args = {})
    {
        callNative(clip()->getEnvironment(), f, clip(), args);
    }
    // A rectangle in pixels with the current styles.
    void rectangle(int x0, int y0, int x1, int y1)
    {
        // Four lines follow the move, the last one back to the start, so the outline is closed
        // explicitly.
        call(ASSprite::moveTo, {ASValue(x0), ASValue(y0)});
        call(ASSprite::lineTo, {ASValue(x1), ASValue(y0)});
        call(ASSprite::lineTo, {ASValue(x1), ASValue(y1)});
        call(ASSprite::lineTo, {ASValue(x0), ASValue(y1)});
        call(ASSprite::lineTo, {ASValue(x0), ASValue(y0)});
    }
};

Rgb const kBlack{0, 0, 0};

TEST_F(DrawingMesa, FilledRectanglesShowTheirColoursAndAlpha)
{
    // A movie with a single empty frame supplies the clip that is drawn into.
    draw(sw::showFrame());
    call(ASSprite::beginFill, {ASValue(0xFF0000)});
    rectangle(100, 100, 300, 250);
    call(ASSprite::endFill);
    // The alpha is a percentage: half of 255 over black gives 127.
    call(ASSprite::beginFill, {ASValue(0x00FF00), ASValue(50)});
    rectangle(400, 100, 500, 200);
    call(ASSprite::endFill);
    render();
    // The whole screen is compared with this function, so colour outside the two rectangles fails
    // the test too.
    auto expected = [](float x, float y) {
        if (x > 100 && x < 300 && y > 100 && y < 250)
            return Rgb{255, 0, 0};
        if (x > 400 && x < 500 && y > 100 && y < 200)
            return Rgb{0, 127, 0};
        return kBlack;
    };
    int fx = -1, fy = -1;
    EXPECT_EQ(mismatches(expected, 3, 1, 0, 0, kScreenW, kScreenH, &fx, &fy), 0) << "first at " << fx << "," << fy;

    call(ASSprite::clear);
    render();
    EXPECT_TRUE(near(at(200, 175), kBlack, 0)) << "clear removes the drawing";
}

TEST_F(DrawingMesa, LinesAndCurvesAreStroked)
{
    draw(sw::showFrame());
    // A width of 4 around y = 300 reaches from 298 to 302, so the samples at 320 and 250 must stay
    // black.
    call(ASSprite::lineStyle, {ASValue(4), ASValue(0x0000FF)});
    call(ASSprite::moveTo, {ASValue(100), ASValue(300)});
    call(ASSprite::lineTo, {ASValue(600), ASValue(300)});
    call(ASSprite::moveTo, {ASValue(100), ASValue(400)});
    // At its middle the curve is at y = 400 / 4 + 600 / 2 + 400 / 4 = 500.
    call(ASSprite::curveTo, {ASValue(350), ASValue(600), ASValue(600), ASValue(400)});
    render();
    EXPECT_TRUE(near(at(350, 300), {0, 0, 255}, 8));
    EXPECT_TRUE(near(at(350, 320), kBlack, 0));
    EXPECT_TRUE(near(at(350, 250), kBlack, 0));
    // The curve's middle lies halfway between the control point and the chord.
    EXPECT_TRUE(near(at(350, 500), {0, 0, 255}, 8));
    // This point lies between chord and curve, so it would be coloured if the shape were filled.
    EXPECT_TRUE(near(at(350, 450), kBlack, 0));
}

} // namespace
