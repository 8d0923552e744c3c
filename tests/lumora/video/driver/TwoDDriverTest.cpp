// The 2D driver's arithmetic as the video driver receives it: destinations, sources, colours in
// the driver's corner order, kerning, polygon points, and the materials it sets.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/texture/ITexture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Stands in for the video driver beneath C2DDriver and keeps the arguments of each rectangle and
// line call, so the tests compare numbers without drawing.
class RecordingDriver : public CNullDriver {
public:
    // The cast picks one constructor; a bare nullptr would fit more than one pointer type.
    // Non-square textures are enabled because the tests create 64 x 32 and 32 x 16 ones.
    RecordingDriver() : CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)) { setFeature(EVDF_TEXTURE_NON_SQUARE, true); }
    // Material is a plain pointer to whatever was current when the call came in, meant for
    // identity checks only. Colours stays empty when the caller passes no colour array.
    struct Rect {
        core::rect<int> Destination, Source;
        std::vector<std::uint32_t> Colours;
        bool Clipped;
        CMaterial* Material;
    };
    void draw2DRectangle(const core::rect<int>& destination, const core::rect<int>& source, const SColor* colors,
                         const core::rect<int>* clip) override
    {
        Rect r{destination, source, {}, clip != nullptr, getCurrentMaterial()};
        // The four corner colours are copied because the array belongs to the caller and need not
        // outlive the call.
        for (int i = 0; colors != nullptr && i < 4; ++i)
            r.Colours.push_back(colors[i].color);
        Rects.push_back(r);
    }
    void draw2DLine(const core::vector2d<int>& a, const core::vector2d<int>& b, SColor) override
    {
        Lines.push_back({a, b});
    }
    std::vector<Rect> Rects;
    std::vector<std::pair<core::vector2d<int>, core::vector2d<int>>> Lines;
};

class TwoDDriverTest : public ::testing::Test {
protected:
    TwoDDriverTest() { lumora::init(); }
    ~TwoDDriverTest() override
    {
        // Released by hand, 2D driver first, because members are otherwise destroyed only after
        // this body, that is after lumora::exit().
        TwoD.reset();
        Driver.reset();
        lumora::exit();
    }
    boost::intrusive_ptr<ITexture> Texture(int w, int h)
    {
        STextureDesc desc;
        desc.Size = core::dimension2d<int>(w, h);
        return Driver->createTexture("t", desc);
    }

    // Must be declared before TwoD, whose initialiser already uses it.
    boost::intrusive_ptr<RecordingDriver> Driver{new RecordingDriver};
    boost::intrusive_ptr<C2DDriver> TwoD{new C2DDriver(Driver)};
};

TEST_F(TwoDDriverTest, WholeImageAtAPosition)
{
    TwoD->draw2DImage(Texture(64, 32), core::vector2d<int>(10, 20));
    ASSERT_EQ(Driver->Rects.size(), 1u);
    // Position plus texture size: 10 + 64 = 74 and 20 + 32 = 52.
    EXPECT_EQ(Driver->Rects[0].Destination, core::rect<int>(10, 20, 74, 52));
    EXPECT_EQ(Driver->Rects[0].Source, core::rect<int>(0, 0, 64, 32));
    EXPECT_EQ(Driver->Rects[0].Colours, std::vector<std::uint32_t>(4, 0xFFFFFFFFu));
    EXPECT_FALSE(Driver->Rects[0].Clipped);
    EXPECT_EQ(Driver->Rects[0].Material, TwoD->getTextureMaterial().get());
}

TEST_F(TwoDDriverTest, GlyphRunAdvancesByWidthAndKerning)
{
    // The glyphs are 8 and 12 wide, so a wrong advance shows in the positions.
    const std::vector<core::rect<int>> sources = {{0, 0, 8, 10}, {8, 0, 20, 10}};
    const core::rect<int> clip(0, 0, 100, 100);
    TwoD->draw2DImage(Texture(32, 16), core::vector2d<int>(5, 7), sources, {1, 0, 1, 7, -1}, 2, &clip,
                      SColor(0xFF00FF00u), true);
    ASSERT_EQ(Driver->Rects.size(), 3u) << "indices outside the table draw nothing";
    // With kerning 2 the run 1, 0, 1 starts at 5, then 5 + 12 + 2 = 19, then 19 + 8 + 2 = 29.
    // Indices 7 and -1 have no source rectangle and are skipped.
    const int xs[3] = {5, 5 + 14, 5 + 24};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Driver->Rects[i].Destination.UpperLeftCorner, core::vector2d<int>(xs[i], 7)) << i;
        EXPECT_TRUE(Driver->Rects[i].Clipped);
        EXPECT_EQ(Driver->Rects[i].Colours, std::vector<std::uint32_t>(4, 0xFF00FF00u));
        EXPECT_EQ(Driver->Rects[i].Material, TwoD->getAlphaTextureMaterial().get());
    }
    EXPECT_EQ(Driver->Rects[1].Source, sources[0]);
    EXPECT_EQ(Driver->Rects[1].Destination.LowerRightCorner, core::vector2d<int>(19 + 8, 17));
}

TEST_F(TwoDDriverTest, FourColourRectangleSwapsTheLastTwo)
{
    // Small distinct values make the corner order readable: the last two arguments change places,
    // so 1, 2, 3, 4 arrives as 1, 2, 4, 3.
    TwoD->draw2DRectangle(core::rect<int>(1, 2, 3, 4), SColor(1u), SColor(2u), SColor(3u), SColor(4u), nullptr);
    TwoD->draw2DRectangle(SColor(9u), core::rect<int>(5, 6, 7, 8), nullptr);
    ASSERT_EQ(Driver->Rects.size(), 2u);
    EXPECT_EQ(Driver->Rects[0].Colours, (std::vector<std::uint32_t>{1, 2, 4, 3}));
    EXPECT_EQ(Driver->Rects[0].Source, core::rect<int>(0, 0, 0, 0));
    EXPECT_EQ(Driver->Rects[0].Material, TwoD->getColourMaterial().get());
    // The single-colour overload repeats its colour for the four corners, where a swap cannot
    // show.
    EXPECT_EQ(Driver->Rects[1].Colours, std::vector<std::uint32_t>(4, 9u));
}

TEST_F(TwoDDriverTest, PolygonIsAClosedOutline)
{
    TwoD->draw2DPolygon(core::vector2d<int>(0, 0), 10, SColor(0xFFFFFFFFu), 4);
    using V = core::vector2d<int>;
    ASSERT_EQ(Driver->Lines.size(), 4u);
    // The outline starts at 0, 10 and goes on to 10, 0. Each line ends where the next begins, and
    // the modulo below joins the last back to the first. A tolerance of 1 allows for rounding to
    // integers.
    const V diamond[4] = {V(0, 10), V(10, 0), V(0, -10), V(-10, 0)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Driver->Lines[i].first.X, diamond[i].X, 1) << i;
        EXPECT_NEAR(Driver->Lines[i].first.Y, diamond[i].Y, 1) << i;
        EXPECT_NEAR(Driver->Lines[i].second.X, diamond[(i + 1) % 4].X, 1) << i;
        EXPECT_NEAR(Driver->Lines[i].second.Y, diamond[(i + 1) % 4].Y, 1) << i;
    }
    TwoD->draw2DPolygon(core::vector2d<int>(0, 0), 10, SColor(0u), 0);
    EXPECT_EQ(Driver->Lines.size(), 4u) << "no points, no lines";
}

TEST_F(TwoDDriverTest, MaterialsAppearOnFirstUse)
{
    EXPECT_FALSE(TwoD->isInitialised());
    // A null texture selects the colour material, and this one request creates all three
    // materials, not just the one returned.
    EXPECT_EQ(TwoD->get2DMaterial(nullptr, false), TwoD->getColourMaterial());
    EXPECT_TRUE(TwoD->isInitialised());
    ASSERT_TRUE(TwoD->getColourMaterial());
    EXPECT_TRUE(TwoD->getTextureMaterial());
    EXPECT_TRUE(TwoD->getAlphaTextureMaterial());
}

} // namespace
