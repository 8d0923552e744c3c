// On Mesa, read back: a generated HUD movie with a stick's base (grey) and tip (red) clips,
// driven by the control tree. The tip is drawn on its base; a finger dragging it 80 pixels to
// the right draws it there (the stick reads about 0.78), and releasing it draws it back home.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "Hud/Layout/HudClipVecta.h"
#include "Hud/Input/Thumbstick.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/rendergl/FlashMesaFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;

constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGrey{90, 90, 90};
constexpr Rgb kBlack{0, 0, 0};

// Builds the movie in memory, loads it and hands it to the rig's HUD as its clip source. A test
// sends touches and frames to the rig, calls Show, then judges the pixels that the drawing left.
class HudMesaTest : public vectatest::FlashMesaFixture {
protected:
    void SetUp() override
    {
        FlashMesaFixture::SetUp();
        // A skip raised in the base SetUp returns only from that function, so without this check
        // the rest would run on a fixture that isn't ready.
        if (IsSkipped())
            return;
        // The tip goes at depth 2, above the base at depth 1, so it hides the grey wherever the
        // two overlap. The instance names must match the clipPath of the controls in the test.
        PlaceObject2 base = place(3, 1);
        base.name = "stick_base";
        PlaceObject2 tip = place(4, 2);
        tip.name = "stick_tip";
        PlaceObject2 screen = place(5, 1);
        screen.name = "menu_newHUD";
        MovieHeader h;
        h.frame = {0, vectatest::kScreenW * 20, 0, vectatest::kScreenH * 20};
        // Each shape is wrapped in a one-frame sprite, because a named instance has to be a sprite
        // to act as a movie clip. Characters are defined before they are placed: shapes 1 and 2,
        // sprites 3 and 4, then 5, which holds both.
        Bytes const file = swfwriter::movie(
            h,
            concat({rectShape(1, -100, -100, 100, 100, {90, 90, 90, 255}), rectShape(2, -30, -30, 30, 30, {220, 30, 30, 255}),
                    defineSprite(3, 1, concat({placeObject2(place(1, 1)), showFrame(), endTag()})),
                    defineSprite(4, 1, concat({placeObject2(place(2, 1)), showFrame(), endTag()})),
                    defineSprite(5, 1, concat({placeObject2(base), placeObject2(tip), showFrame(), endTag()})),
                    placeObject2(screen), showFrame(), endTag()}),
            false);
        source = hudtest::LoadHudMovie(front, dir, file);
        ASSERT_TRUE(source);
        rig = std::make_unique<hudtest::Rig>();
        rig->hud.SetClipSource(source.get());
    }
    void TearDown() override
    {
        // The HUD was given a raw pointer to the source, and the source was loaded through the
        // front, so users go before what they use.
        rig.reset();
        source.reset();
        front.unload();
        FlashMesaFixture::TearDown();
    }
    void Show()
    {
        rig->engine.Render(0.0f);
        hudtest::DrawMovie(front, pixels);
    }

    vecta::ZirazuZI front;
    std::unique_ptr<HudClipSourceVecta> source;
    std::unique_ptr<hudtest::Rig> rig;
};

} // namespace

TEST_F(HudMesaTest, TheStickTipIsDrawnWhereTheFingerDragsIt)
{
    using vntools::gamedata::HudLayoutControl;
    HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    HudLayoutControl stick = hudtest::Control(5, "Move", 0, 0, -1, -1);
    HudLayoutControl base = hudtest::Control(6, "Base", 200, 400, -1, -1);
    base.clipPath = "stick_base";
    base.typeText = "Tip";
    base.typeInts = {100, 10, 100, 0, 0, 0, 100, 0, 0, 0};
    HudLayoutControl tip = hudtest::Control(7, "Tip", 0, 0, -1, -1);
    tip.clipPath = "stick_tip";
    tip.followTouch = true;
    tip.returnHomeOnRelease = true;
    base.children.push_back(tip);
    stick.children.push_back(base);
    root.children.push_back(stick);
    ASSERT_NE(rig->Push(root), nullptr);
    auto* move = static_cast<Thumbstick*>(rig->engine.FindControlByName("Move"));

    struct Seen {
        int x, y;
        Rgb colour;
    };
    auto expectPixels = [&](std::vector<Seen> const& seen, char const* when) {
        for (Seen const& s : seen)
            EXPECT_TRUE(near(at(s.x, s.y), s.colour, 8))
                << when << ": (" << s.x << "," << s.y << ") is " << at(s.x, s.y)[0] << "," << at(s.x, s.y)[1] << ","
                << at(s.x, s.y)[2];
    };

    rig->Frame();
    Show();
    // The base covers x 100 to 300 and the tip 170 to 230, so 150 and 280 show grey and 320 lies
    // outside both.
    expectPixels({{200, 400, kRed}, {150, 400, kGrey}, {280, 400, kGrey}, {320, 400, kBlack}}, "at rest");

    rig->tracker.touchBegan({200, 400}, 1);
    rig->Frame();
    rig->tracker.touchMoved({280, 400}, 1);
    rig->Frame(100);
    Show();
    // With a dead zone of 10 and a radius of 100, 80 pixels give (80 - 10) / (100 - 10), about
    // 0.778.
    EXPECT_NEAR(move->Get_Thumbstick_AxisValues().X, 70.0f / 90.0f, 1e-5f);
    // The tip now covers 250 to 310: 305 is red beyond the base's edge at 300, and 200 shows the
    // base again.
    expectPixels({{280, 400, kRed}, {305, 400, kRed}, {200, 400, kGrey}, {320, 400, kBlack}}, "dragged");

    rig->tracker.touchEnded({280, 400}, 1);
    rig->Frame();
    Show();
    EXPECT_EQ(move->Get_Thumbstick_AxisValues(), HUDControl::Vec(0, 0));
    expectPixels({{200, 400, kRed}, {280, 400, kGrey}}, "released");
}
