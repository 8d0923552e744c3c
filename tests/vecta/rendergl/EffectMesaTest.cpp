// Masks, blend modes and filters drawn through Mesa and read back, against what the test
// computes: nested masks intersect and an inner mask leaves nothing behind once disabled, each
// blend mode combines with what lies below by its formula, a blur spreads an edge as the
// separable filter does, and a colour matrix moves channels.
#include <cmath>

#include "FlashMesaFixture.h"

using namespace vectatest;
namespace sw = swfwriter;

namespace {

class EffectMesa : public FlashMesaFixture {};

Rgb const kBlack{0, 0, 0};

bool inRect(float x, float y, int x0, int y0, int x1, int y1)
{
    return x > x0 && x < x1 && y > y0 && y < y1;
}

TEST_F(EffectMesa, NestedMasksIntersectAndTheInnerOneLeavesNothingBehind)
{
    // Root: mask A (100..500 x 100..400) over depths 2-3; clip at depth 2 holds mask B
    // (300..700 x 200..300) over its green cover; red at depth 3 is under A only; blue at depth
    // 4 is under no mask.
    sw::PlaceObject2 maskA = place(1, 1);
    maskA.clipDepth = 3;
    sw::PlaceObject2 maskB = place(2, 1);
    maskB.clipDepth = 3;
    sw::Bytes clipBody = sw::concat({sw::placeObject2(maskB), sw::placeObject2(place(3, 2)), sw::showFrame(), sw::endTag()});
    draw(sw::concat({rectShape(1, 100, 100, 500, 400, {255, 255, 255, 255}),
                     rectShape(2, 300, 200, 700, 300, {255, 255, 255, 255}),
                     rectShape(3, 0, 0, 1024, 600, {0, 255, 0, 255}), rectShape(4, 0, 350, 1024, 600, {255, 0, 0, 255}),
                     rectShape(5, 900, 0, 1000, 600, {0, 0, 255, 255}), sw::defineSprite(10, 1, clipBody),
                     sw::placeObject2(maskA), sw::placeObject2(place(10, 2)), sw::placeObject2(place(4, 3)),
                     sw::placeObject2(place(5, 4)), sw::showFrame()}));
    auto expected = [](float x, float y) -> Rgb {
        if (inRect(x, y, 900, 0, 1000, 600))
            return {0, 0, 255};
        bool const a = inRect(x, y, 100, 100, 500, 400);
        if (a && inRect(x, y, 0, 350, 1024, 600))
            return {255, 0, 0};
        if (a && inRect(x, y, 300, 200, 700, 300))
            return {0, 255, 0};
        return kBlack;
    };
    int fx = -1, fy = -1;
    EXPECT_EQ(mismatches(expected, 2, 1, 0, 0, kScreenW, kScreenH, &fx, &fy), 0) << fx << "," << fy;
    EXPECT_TRUE(near(at(400, 250), {0, 255, 0}, 0)) << "inside both masks";
    EXPECT_TRUE(near(at(600, 250), kBlack, 0)) << "inside B only";
    EXPECT_TRUE(near(at(400, 375), {255, 0, 0}, 0)) << "red under A after the clip";
}

TEST_F(EffectMesa, EachBlendModeCombinesByItsFormula)
{
    Rgb const above{200, 100, 50};
    // Multiply, screen and overlay combine with what lies below; the other modes draw as normal.
    auto mix = [&](int mode, Rgb below) -> Rgb {
        Rgb r;
        for (int c = 0; c < 3; ++c) {
            double const s = above[c] / 255.0, d = below[c] / 255.0;
            double v = s;
            if (mode == 3)
                v = s * d;
            else if (mode == 4)
                v = 1 - (1 - s) * (1 - d);
            else if (mode == 13)
                v = d < 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
            r[c] = static_cast<int>(std::lround(v * 255));
        }
        return r;
    };
    Rgb const below{64, 64, 64};
    for (int mode = 0; mode <= 14; ++mode) {
        sw::PlaceObject2 clip = place(10, 2);
        clip.code = 70;
        clip.blendMode = mode;
        sw::Bytes body = sw::concat({sw::placeObject2(place(2, 1)), sw::showFrame(), sw::endTag()});
        draw(sw::concat({rectShape(1, 100, 100, 300, 300, {64, 64, 64, 255}),
                         rectShape(2, 200, 200, 400, 400, {200, 100, 50, 255}), sw::defineSprite(10, 1, body),
                         sw::placeObject2(place(1, 1)), sw::placeObject2(clip), sw::showFrame()}));
        EXPECT_TRUE(near(at(250, 250), mix(mode, below), 3)) << "mode " << mode << " gives " << at(250, 250)[0]
                                                             << " " << at(250, 250)[1] << " " << at(250, 250)[2];
        EXPECT_TRUE(near(at(150, 150), below, 1)) << mode;
        EXPECT_TRUE(near(at(350, 350), mix(mode, kBlack), 3)) << "over black, mode " << mode;
    }
}

// The blur the filter pass applies: nine taps two pixels apart for a blur of 10 (the step is
// (10 - 1) / 4.5 pixels), horizontal then vertical.
double blurred(double x, double y, int x0, int y0, int x1, int y1)
{
    static double const w[5] = {0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162};
    auto profile = [](double p, int a, int b) {
        double sum = 0;
        for (int k = -4; k <= 4; ++k) {
            double const s = p + 2.0 * k;
            sum += (s > a && s < b ? 1.0 : 0.0) * w[std::abs(k)];
        }
        return sum;
    };
    return 255.0 * profile(x, x0, x1) * profile(y, y0, y1);
}

TEST_F(EffectMesa, BlurSpreadsEdgesAsTheSeparableFilter)
{
    drawBlurredSquare();
    auto expected = [](float x, float y) -> Rgb {
        int const v = static_cast<int>(std::lround(blurred(x, y, 200, 200, 400, 400)));
        return {v, v, v};
    };
    // Texture sampling between the passes rounds to a few levels of 255.
    int fx = -1, fy = -1;
    EXPECT_EQ(mismatches(expected, 6, 0, 150, 150, 450, 450, &fx, &fy), 0) << fx << "," << fy;
    EXPECT_GT(at(200, 300)[0], 80);
    EXPECT_LT(at(200, 300)[0], 180);
    EXPECT_TRUE(near(at(300, 300), {255, 255, 255}, 1));
    EXPECT_TRUE(near(at(150, 300), kBlack, 1));
}

TEST_F(EffectMesa, ColourMatrixMovesChannels)
{
    sw::ColorMatrixFilter swap;
    // Red from blue, blue from red, green plus half.
    swap.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 127.5f, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    sw::PlaceObject2 clip = place(10, 1);
    clip.code = 70;
    clip.filterList = sw::filterList({}, {swap});
    sw::Bytes body = sw::concat({sw::placeObject2(place(1, 1)), sw::showFrame(), sw::endTag()});
    draw(sw::concat({rectShape(1, 200, 200, 400, 400, {255, 0, 64, 255}), sw::defineSprite(10, 1, body),
                     sw::placeObject2(clip), sw::showFrame()}));
    auto expected = [](float x, float y) -> Rgb {
        return inRect(x, y, 200, 200, 400, 400) ? Rgb{64, 128, 255} : kBlack;
    };
    int fx = -1, fy = -1;
    EXPECT_EQ(mismatches(expected, 3, 1, 150, 150, 450, 450, &fx, &fy), 0) << fx << "," << fy;
}

} // namespace
