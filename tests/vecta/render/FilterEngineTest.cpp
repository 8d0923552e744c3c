/*
 * Checks software filter passes on rasters of a few pixels, and the reading of a SWF filter list
 * into an Effect. The pixel tests wrap vectors with row(), put them and a Filter into a params,
 * run one pass and compare bytes worked out by hand. apply may repoint dst at the other buffer, so
 * its test compares pointers instead. The list test writes five filters, loads them inside a movie
 * and then reads the same bytes through a Stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../swf/MovieFixture.h"
#include "swfwriter/ShapeWriter.h"
#include "vecta/render/Effect.h"
#include "vecta/render/FilterEngine.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;
namespace sw = swfwriter;

namespace {

class FilterEngineTest : public vectatest::MovieFixture {};

// The raster borrows the vector's memory, so the vector must outlive it and keep its size. The
// length must be a multiple of bpp: 4 bytes at bpp 4 give one pixel.
FilterEngine::Raster row(std::vector<std::uint8_t>& p, int bpp)
{
    FilterEngine::Raster r;
    r.pixels = p.data();
    r.width = static_cast<int>(p.size()) / bpp;
    r.height = 1;
    r.pitch = static_cast<int>(p.size());
    r.bytesPerPixel = bpp;
    return r;
}

TEST(FilterEngine, KernelOfRadiusOneAndTheEdgesAreCut)
{
    float w[3];
    gaussian_kernel(w, 1);
    EXPECT_NEAR(w[0], 0.1065f, 1e-4);
    EXPECT_NEAR(w[1], 0.7870f, 1e-4);
    // 255 x 0.1065 = 27.2 and 255 x 0.7870 = 200.7, both cut to whole bytes. dst starts at 9, so
    // the outer zeros show that the pass writes those pixels too.
    std::vector<std::uint8_t> src = {0, 0, 255, 0, 0}, dst(5, 9);
    Filter f;
    f.filterId = 1;
    f.blurX = 1;
    FilterEngine::params p{&f, row(src, 1), row(dst, 1)};
    FilterEngine::applyBlurH(p);
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 27, 200, 27, 0}));
    std::vector<std::uint8_t> edge = {255, 0, 0}, out(3, 0);
    FilterEngine::params q{&f, row(edge, 1), row(out, 1)};
    FilterEngine::applyBlurH(q);
    EXPECT_EQ(out[0], 200) << "the weight past the end is lost, not given back";
    EXPECT_EQ(out[1], 27);
}

TEST(FilterEngine, UnsettledAndHugeRadiiStayFinite)
{
    struct Case {
        float amount;
    };
    for (Case c : {Case{0.75f}, Case{500.0f}, Case{1e30f}, Case{NAN}}) {
        // dst starts at 1, so a row left alone sums to 300, while a finished blur merely spreads
        // the single 255. A radius of 500 reaches past both ends of the row.
        std::vector<std::uint8_t> src(300, 0), dst(300, 1);
        src[150] = 255;
        Filter f;
        f.filterId = 1;
        f.blurX = c.amount;
        FilterEngine::params p{&f, row(src, 1), row(dst, 1)};
        FilterEngine::applyBlurH(p);
        int sum = 0;
        for (std::uint8_t v : dst)
            sum += v;
        if (std::isnan(c.amount))
            EXPECT_EQ(sum, 300) << "no pass";
        else
            EXPECT_LE(sum, 256) << c.amount;
    }
}

TEST(FilterEngine, ApplyWithoutBlurLeavesTheSourceInDst)
{
    std::vector<std::uint8_t> a = {1, 2, 3}, b = {0, 0, 0};
    Filter f;
    f.filterId = 1;
    FilterEngine::params p{&f, row(a, 1), row(b, 1)};
    FilterEngine::apply(p);
    EXPECT_EQ(p.dst.pixels, a.data());
    f.blurX = 1;
    FilterEngine::params q{&f, row(a, 1), row(b, 1)};
    FilterEngine::apply(q);
    EXPECT_EQ(q.dst.pixels, b.data()) << "one pass: the result is in the other buffer";
}

TEST(FilterEngine, FourChannelBlurPremultiplies)
{
    std::vector<std::uint8_t> src = {200, 100, 50, 128}, dst(4, 0);
    Filter f;
    f.filterId = 1;
    f.blurX = 0.6f; // radius 0: the single weight
    FilterEngine::params p{&f, row(src, 4), row(dst, 4)};
    FilterEngine::applyBlurH(p);
    EXPECT_EQ(dst[0], 100); // 200 x 128 / 255
    EXPECT_EQ(dst[3], 128);
}

TEST(FilterEngine, BlendComposites)
{
    // The source counts as premultiplied: blue becomes 0 + 200 x 127 / 255 = 99.6, cut to 99, and
    // alpha 128 + 127 = 255.
    std::vector<std::uint8_t> s = {100, 0, 0, 128}, d = {0, 0, 200, 255};
    FilterEngine::blend(row(s, 4), row(d, 4));
    EXPECT_EQ(d, (std::vector<std::uint8_t>{100, 0, 99, 255}));
}

TEST(FilterEngine, ShadowStaysInsideItsDestination)
{
    std::vector<std::uint8_t> s(4 * 4 * 4, 255), d(4 * 4 * 4, 0);
    Filter f;
    f.filterId = 0;
    f.distance = 100; // far outside
    f.color[3] = 255;
    // row() gives one line of 16 pixels; the same 64 bytes are then viewed as 4 lines, 16 bytes
    // apart.
    FilterEngine::Raster rs = row(s, 4), rd = row(d, 4);
    rs.width = rd.width = 4;
    rs.height = rd.height = 4;
    rs.pitch = rd.pitch = 16;
    FilterEngine::params p{&f, rs, rd};
    FilterEngine::applyShadow(p);
    for (std::uint8_t v : d)
        EXPECT_EQ(v, 0);
}

TEST_F(FilterEngineTest, FilterListsAreDecoded)
{
    sw::BitWriter w;
    w.u8(5);
    // drop shadow: RGBA 255,0,0,128; blur 4, 4; angle 0; distance 2; strength; flags
    w.u8(0);
    for (std::uint8_t c : {255, 0, 0, 128})
        w.u8(c);
    for (std::int32_t v : {4 << 16, 4 << 16, 0, 2 << 16})
        w.s32(v);
    w.u16(0x0100);
    w.u8(0x20);
    // glow of strength 40.0
    w.u8(2);
    for (std::uint8_t c : {0, 255, 0, 255})
        w.u8(c);
    w.s32(2 << 16);
    w.s32(2 << 16);
    // Strength is 8.8 fixed point, low byte first, so this is 40.0; the decoded value is held down
    // to 8.
    w.u8(0x00);
    w.u8(40);
    w.u8(0);
    // gradient glow of two colours: 30 bytes after its id
    w.u8(4);
    // One count byte, 8 colour bytes, 2 ratios, 16 bytes of fixed point, 2 of strength and 1 of
    // flags make 30. Any other length would shift the colour matrix behind it.
    w.u8(2);
    for (int i = 0; i < 29; ++i)
        w.u8(0);
    // colour matrix: identity with red offset 128
    w.u8(6);
    // Four rows of five: 0, 6, 12 and 18 are the diagonal, 4 is red's offset. Reading splits them
    // into a 4 x 4 matrix and four offsets, here 128 / 256 = 0.5.
    for (int i = 0; i < 20; ++i)
        w.f32(i == 0 || i == 6 || i == 12 || i == 18 ? 1.0f : i == 4 ? 128.0f : 0.0f);
    // blur
    sw::Bytes blur = sw::filterList({sw::BlurFilter{10, 3, 1}}, {});
    // filterList puts its own count byte first; it is dropped because the 5 above already counts
    // this filter.
    w.bytes(blur.data() + 1, blur.size() - 1);
    sw::Bytes list = w.data();

    sw::PlaceObject2 p;
    p.code = 70;
    p.characterId = 1;
    p.filterList = list;
    sw::Bytes movieBytes = sw::movie(sw::MovieHeader{}, sw::concat({sw::defineShape(1, {0, 20, 0, 20}),
                                                                    sw::placeObject2(p), sw::showFrame(), sw::endTag()}),
                                     false);
    auto movie = load(movieBytes);
    ASSERT_TRUE(movie);
    EXPECT_EQ(host.errorCount(), 0);
    // The same bytes read directly, inside their tag.
    sw::Bytes tagged = sw::tag(70, list, true);
    File file(File::memory_buffer, static_cast<int>(tagged.size()), tagged.data());
    Stream in(&file, false);
    in.openTag();
    Effect e;
    readFilterList(&in, &e);
    ASSERT_EQ(e.filters.size(), 5);
    Filter const& shadow = e.filters[0];
    EXPECT_EQ(shadow.filterId, 0);
    // Colours are kept blue first, so the written red of 255 comes out at index 2.
    EXPECT_EQ(shadow.color[0], 0);
    EXPECT_EQ(shadow.color[2], 255);
    EXPECT_EQ(shadow.color[3], 128);
    EXPECT_FLOAT_EQ(shadow.distance, 2.0f);
    EXPECT_EQ(shadow.flags, 0x20);
    EXPECT_EQ(e.filters[1].glowStrength, 8);
    Filter const& m = e.filters[3];
    EXPECT_EQ(m.filterId, 6);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.colorMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(m.colorOffset[0], 0.5f);
    EXPECT_EQ(e.filters[4].filterId, 1);
    EXPECT_FLOAT_EQ(e.filters[4].blurX, 10.0f);
    EXPECT_FLOAT_EQ(e.filters[4].blurY, 3.0f);
}

} // namespace
