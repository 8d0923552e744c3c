// Vector shapes drawn through Mesa and read back, against images the test computes from the
// same shapes: inside every pixel matches, and only pixels at the edges (coverage) may differ.
#include <cmath>

#include "FlashMesaFixture.h"

using namespace vectatest;
namespace sw = swfwriter;

namespace {

class ShapeMesa : public FlashMesaFixture {};

Rgb const kBlack{0, 0, 0};

TEST_F(ShapeMesa, FilledSquare)
{
    draw(sw::concat({rectShape(1, 100, 100, 300, 250, {255, 0, 0, 255}), sw::placeObject2(place(1, 1)),
                     sw::showFrame()}));
    auto expected = [](float x, float y) {
        return x > 100 && x < 300 && y > 100 && y < 250 ? Rgb{255, 0, 0} : kBlack;
    };
    int fx = -1, fy = -1;
    EXPECT_EQ(mismatches(expected, 2, 1, 0, 0, kScreenW, kScreenH, &fx, &fy), 0) << "first at " << fx << "," << fy;
    EXPECT_TRUE(near(at(200, 175), {255, 0, 0}, 0));
    EXPECT_TRUE(near(at(99, 175), kBlack, 0));
}

TEST_F(ShapeMesa, RingLeavesItsHoleOpen)
{
    sw::ShapeBuilder b(32);
    int f = b.addFill(sw::solidFill({0, 255, 0, 255}));
    b.setStyles(f, -1, -1);
    b.rectangle(2000, 2000, 8000, 8000);
    b.rectangle(4000, 4000, 6000, 6000);
    draw(sw::concat({b.tag(1, {2000, 8000, 2000, 8000}), sw::placeObject2(place(1, 1)), sw::showFrame()}));
    auto inside = [](float x, float y, float a, float c) { return x > a && x < c && y > a && y < c; };
    auto expected = [&](float x, float y) {
        return inside(x, y, 100, 400) && !inside(x, y, 200, 300) ? Rgb{0, 255, 0} : kBlack;
    };
    EXPECT_EQ(mismatches(expected, 2, 1, 0, 0, 500, 500), 0);
    EXPECT_TRUE(near(at(250, 250), kBlack, 0));
}

TEST_F(ShapeMesa, CircleOfCurvesCoversItsArea)
{
    // Eight quadratic curves approximate a circle of radius 150 pixels around (512, 300).
    sw::ShapeBuilder b(32);
    int f = b.addFill(sw::solidFill({255, 255, 255, 255}));
    b.setStyles(f, -1, -1);
    double const r = 150 * 20, cx = 512 * 20, cy = 300 * 20, pi = 3.14159265358979;
    b.moveTo(static_cast<int>(cx + r), static_cast<int>(cy));
    for (int k = 1; k <= 8; ++k) {
        double const a = k * pi / 4, m = (k - 0.5) * pi / 4, rc = r / std::cos(pi / 8);
        b.curveTo(static_cast<int>(cx + rc * std::cos(m)), static_cast<int>(cy + rc * std::sin(m)),
                  static_cast<int>(cx + r * std::cos(a)), static_cast<int>(cy + r * std::sin(a)));
    }
    draw(sw::concat({b.tag(1, {0, 20480, 0, 12000}), sw::placeObject2(place(1, 1)), sw::showFrame()}));
    auto expected = [](float x, float y) {
        float const dx = x - 512, dy = y - 300;
        return dx * dx + dy * dy < 150.0f * 150.0f ? Rgb{255, 255, 255} : kBlack;
    };
    // A quadratic arc strays from the circle by under a pixel at this size; flattening adds one.
    EXPECT_EQ(mismatches(expected, 2, 2, 300, 100, 724, 500), 0);
}

TEST_F(ShapeMesa, StrokesOfSeveralWidths)
{
    struct Case {
        int widthPixels;
        int y;
    };
    Case const cases[] = {{1, 100}, {4, 200}, {10, 300}};
    sw::ShapeBuilder b(32);
    for (Case const& c : cases) {
        int l = b.addLine({static_cast<std::uint16_t>(c.widthPixels * 20), {255, 255, 0, 255}});
        b.setStyles(-1, -1, l);
        b.moveTo(100 * 20, c.y * 20);
        b.lineTo(900 * 20, c.y * 20);
    }
    draw(sw::concat({b.tag(1, {0, 20480, 0, 12000}), sw::placeObject2(place(1, 1)), sw::showFrame()}));
    for (Case const& c : cases) {
        int covered = 0;
        for (int y = c.y - 20; y < c.y + 20; ++y)
            covered += at(500, y)[0] > 128;
        EXPECT_NEAR(covered, c.widthPixels, 1) << "width " << c.widthPixels;
        EXPECT_TRUE(near(at(500, c.y), {255, 255, 0}, 2)) << c.widthPixels;
        EXPECT_TRUE(near(at(50, c.y), kBlack, 0));
    }
}

TEST_F(ShapeMesa, GradientsFollowTheirStops)
{
    sw::ShapeBuilder b(32);
    int lin = b.addFill(sw::linearGradient({{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}, 100 * 20, 612 * 20));
    int rad = b.addFill(sw::radialGradient({{0, {255, 255, 255, 255}}, {255, {0, 128, 0, 255}}}, 800 * 20, 400 * 20,
                                           100 * 20));
    b.setStyles(lin, -1, -1);
    b.rectangle(100 * 20, 50 * 20, 612 * 20, 150 * 20);
    b.setStyles(rad, -1, -1);
    b.rectangle(700 * 20, 300 * 20, 900 * 20, 500 * 20);
    draw(sw::concat({b.tag(1, {0, 20480, 0, 12000}), sw::placeObject2(place(1, 1)), sw::showFrame()}));
    // Linear: column x shows the stop blend at (x - 100) / 512 of the way; the gradient bitmap
    // holds 256 samples, so a sample spans two pixels.
    auto linear = [](float x, float y) -> Rgb {
        if (!(x > 100 && x < 612 && y > 50 && y < 150))
            return kBlack;
        float const t = (x - 100) / 512;
        return {static_cast<int>(255 * (1 - t) + 0.5f), 0, static_cast<int>(255 * t + 0.5f)};
    };
    int fx = -1, fy = -1;
    EXPECT_EQ(mismatches(linear, 4, 1, 90, 40, 620, 160, &fx, &fy), 0) << fx << "," << fy;
    // Radial: the blend by distance from the centre over the radius; beyond it the last stop.
    auto radial = [](float x, float y) -> Rgb {
        if (!(x > 700 && x < 900 && y > 300 && y < 500))
            return kBlack;
        float const d = std::min(1.0f, std::hypot(x - 800, y - 400) / 100);
        return {static_cast<int>(255 * (1 - d) + 0.5f), static_cast<int>(255 * (1 - d) + 128 * d + 0.5f),
                static_cast<int>(255 * (1 - d) + 0.5f)};
    };
    EXPECT_EQ(mismatches(radial, 10, 1, 690, 290, 910, 510, &fx, &fy), 0) << fx << "," << fy;
}

TEST_F(ShapeMesa, BitmapFillShowsItsPixels)
{
    // A 4 x 4 bitmap of four colour quadrants, each bitmap pixel 25 screen pixels wide.
    std::vector<std::uint8_t> rgba;
    sw::RGBA const quad[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (std::uint8_t c : quad[(y / 2) * 2 + x / 2])
                rgba.push_back(c);
    sw::ShapeBuilder b(32);
    int f = b.addFill(sw::bitmapFill(0x41, 7, 200 * 20, 100 * 20, 25 * 20));
    b.setStyles(f, -1, -1);
    b.rectangle(200 * 20, 100 * 20, 300 * 20, 200 * 20);
    draw(sw::concat({sw::defineBitsLossless(36, 7, 5, 4, 4, rgba), b.tag(1, {4000, 6000, 2000, 4000}),
                     sw::placeObject2(place(1, 1)), sw::showFrame()}));
    auto expected = [&](float x, float y) -> Rgb {
        if (!(x > 200 && x < 300 && y > 100 && y < 200))
            return kBlack;
        int const qx = x < 250 ? 0 : 1, qy = y < 150 ? 0 : 1;
        sw::RGBA const& c = quad[qy * 2 + qx];
        return {c[0], c[1], c[2]};
    };
    // Bitmaps are filtered: colours blend across one bitmap pixel (25 screen pixels) at the seams.
    int fx = -1, fy = -1;
    EXPECT_EQ(mismatches(expected, 3, 26, 190, 90, 310, 210, &fx, &fy), 0) << fx << "," << fy;
    EXPECT_TRUE(near(at(210, 110), {255, 0, 0}, 2));
    EXPECT_TRUE(near(at(290, 190), {255, 255, 255}, 2));
}

} // namespace

#include "vecta/render/ImageBase.h"
#include "vecta/swf/File.h"

namespace {

// The native image tag holds an image file; the engine's texture manager decodes it when it is
// first drawn. The file here is a TGA the player's own writer makes, with the version 2 footer by
// which the engine's loaders know a TGA from its bytes.
TEST_F(ShapeMesa, NativeBitmapsAreDecodedByTheEngine)
{
    vecta::ImageRGBA* image = vecta::createRGBA(2, 2);
    image->set_pixel(0, 0, 255, 0, 0, 255);
    image->set_pixel(1, 0, 0, 0, 255, 255);
    image->set_pixel(0, 1, 0, 255, 0, 255);
    image->set_pixel(1, 1, 255, 255, 255, 255);
    vecta::File file(vecta::File::memory_buffer);
    vecta::writeTGA(&file, image);
    vecta::destroy(image);
    sw::Bytes tga(static_cast<std::size_t>(file.tell()));
    file.seek(0);
    ASSERT_EQ(file.read(tga.data(), static_cast<int>(tga.size())), static_cast<int>(tga.size()));
    char const footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    tga.insert(tga.end(), footer, footer + sizeof footer);
    sw::ShapeBuilder b(32);
    int f = b.addFill(sw::bitmapFill(0x41, 9, 100 * 20, 100 * 20, 50 * 20));
    b.setStyles(f, -1, -1);
    b.rectangle(100 * 20, 100 * 20, 200 * 20, 200 * 20);
    draw(sw::concat({sw::nativeImage(9, 2, 2, false, tga), b.tag(1, {2000, 4000, 2000, 4000}),
                     sw::placeObject2(place(1, 1)), sw::showFrame()}));
    EXPECT_EQ(host.errorCount(), 0);
    EXPECT_TRUE(near(at(110, 110), {255, 0, 0}, 2));
    EXPECT_TRUE(near(at(190, 110), {0, 0, 255}, 2));
    EXPECT_TRUE(near(at(110, 190), {0, 255, 0}, 2));
    EXPECT_TRUE(near(at(190, 190), {255, 255, 255}, 2));
    EXPECT_TRUE(near(at(90, 150), kBlack, 0));
}

} // namespace
