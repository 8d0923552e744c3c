// Flash-backed controls on the Flash player: a generated HUD movie whose button clip answers
// "setAnim" and "setFrame" with its own script methods; the control finds the clip below the
// HUD screen, takes its box from the clip's bounds, and drives its animation, frame, scale,
// alpha, visibility and position.
#include "HudTestSupport.h"

#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Layout/HudClipVecta.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/script/object/ASValue.h"
#include "vecta/swf/MovieFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using A = As2Assembler;

// The rig is built with the fixture, before SetUp, and its HUD starts out on the recording
// FakeMovie. Each test therefore has to hand the HUD this fixture's source before it pushes a
// layout, or the controls never reach the Flash clips.
class HudVectaTest : public vectatest::MovieFixture {
protected:
    void SetUp() override
    {
        MovieFixture::SetUp();
        // The button: a 60 x 40 pixel shape centred on its origin.
        PlaceObject2 shape = placeAt(1, 1);
        // The characters nest: shape 1 lies in sprite 2, the button, which lies in sprite 3, the
        // screen. Scripts and lookups find the two sprites by these instance names.
        PlaceObject2 button = placeAt(1, 2);
        button.name = "btn_fire";
        button.hasMatrix = true;
        // In twips, 20 to a pixel, so the button starts at (100, 100), away from the (300, 200)
        // the layout asks for later.
        button.matrix.translateX = 2000;
        button.matrix.translateY = 2000;
        PlaceObject2 screen = placeAt(1, 3);
        screen.name = "menu_newHUD";
        // Each method stores its argument on the root, where the test reads it.
        A a;
        // The button and the method name go on the stack before the function, so the SetMember
        // after endFunction stores the function on the button. The SetMember inside the body runs
        // only when the method is called.
        for (auto const& [method, member] : {std::pair<char const*, char const*>{"setAnim", "lastAnim"},
                                             {"setFrame", "lastFrame"}}) {
            a.pushString("menu_newHUD").op(A::kGetVariable).pushString("btn_fire").op(A::kGetMember);
            a.pushString(method);
            a.defineFunction("", {"value"});
            a.pushString("_root").op(A::kGetVariable).pushString(member).pushString("value").op(A::kGetVariable);
            a.op(A::kSetMember);
            a.endFunction();
            a.op(A::kSetMember);
        }
        Bytes const file = movie(MovieHeader{},
                                 concat({defineShape(1, {-600, 600, -400, 400}),
                                         defineSprite(2, 1, concat({placeObject2(shape), showFrame(), endTag()})),
                                         defineSprite(3, 1, concat({placeObject2(button), showFrame(), endTag()})),
                                         placeObject2(screen), doAction(a.finish()), showFrame(), endTag()}),
                                 false);
        dir.Write("hud.swf", std::string(file.begin(), file.end()));
        ASSERT_TRUE(front.load("hud.swf"));
        front.update(0, false);
        screenClip = front.find("menu_newHUD", front.getRootHandle());
        ASSERT_TRUE(screenClip.isValid());
        source = std::make_unique<HudClipSourceVecta>(front, screenClip);
    }
    void TearDown() override
    {
        // Users go before what they use: the rig's HUD points to the source, which was built on
        // the player and the screen's handle, and the movie is unloaded last.
        rig.reset();
        source.reset();
        screenClip = vecta::CharacterHandle();
        front.unload();
        MovieFixture::TearDown();
    }
    std::string RootMember(char const* name)
    {
        vecta::ASValue v;
        if (!front.getRoot()->getRootMovie()->getMember(vecta::String(name), &v))
            return "<none>";
        return v.toCStr();
    }
    double RootNumber(char const* name)
    {
        vecta::ASValue v;
        front.getRoot()->getRootMovie()->getMember(vecta::String(name), &v);
        return v.toNumber();
    }

    vecta::ZirazuZI front;
    vecta::CharacterHandle screenClip;
    std::unique_ptr<HudClipSourceVecta> source;
    std::unique_ptr<hudtest::Rig> rig = std::make_unique<hudtest::Rig>();
};

} // namespace

TEST_F(HudVectaTest, TheControlDrivesItsClipInTheMovie)
{
    rig->hud.SetClipSource(source.get());
    vntools::gamedata::HudLayoutControl layout = hudtest::Control(1, "Fire", 300, 200, -1, -1);
    layout.clipPath = "btn_fire";
    layout.width = 150;
    auto* c = static_cast<HUDControlSWF*>(rig->Push(layout));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->IsResolved());
    // The test has not called SetAnim yet; loading and pushing the control already put the clip in
    // this state.
    EXPECT_EQ(RootMember("lastAnim"), "Up");
    // The clip's bounds are measured after the 150 % scale took effect on the 60 x 40 clip.
    EXPECT_EQ(c->GetBoxSize(), HUDControl::Vec(90, 40));
    // 60 x 150 / 100 = 90 wide, while the height, given no scale, stays 40. The layout's own box
    // is -1 by -1, and the touch zone matches the measured box.
    EXPECT_EQ(c->GetZoneSize(), HUDControl::Vec(90, 40));

    vecta::CharacterHandle const clip = front.find("btn_fire", screenClip);
    vecta::ASValue scale;
    ASSERT_TRUE(clip.getCharacter()->getMember(vecta::String("_xscale"), &scale));
    EXPECT_EQ(scale.toNumber(), 150.0);

    c->SetAnim(2, 0);
    EXPECT_EQ(RootMember("lastAnim"), "Down");
    c->SetAnimFrame(7);
    EXPECT_EQ(RootNumber("lastFrame"), 7.0);

    rig->engine.Render(0.0f);
    // Positions read back in twips: 300 pixels are 6000.
    EXPECT_EQ(clip.getPosition().x, 300.0f * 20.0f);
    EXPECT_EQ(clip.getPosition().y, 200.0f * 20.0f);

    // Alpha 0 hides the clip outright and 255 shows it again; SetVisible(false) then hides it
    // although its alpha is full.
    c->SetAlpha(0);
    EXPECT_FALSE(clip.isVisible());
    c->SetAlpha(255);
    EXPECT_TRUE(clip.isVisible());
    c->SetVisible(false);
    EXPECT_FALSE(clip.isVisible());
}

TEST_F(HudVectaTest, AClipMissingFromTheMovieLeavesTheControlUnresolved)
{
    rig->hud.SetClipSource(source.get());
    vntools::gamedata::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
    root.clipPath = "btn_missing";
    // Boxes are centred on their positions: a spans -60 to -40 and b 40 to 60, together 120 wide;
    // vertically -10 to 10 and -10 to 30 make 40.
    root.children.push_back(hudtest::Control(1, "a", -50, 0, 20, 20));
    root.children.push_back(hudtest::Control(1, "b", 50, 10, 20, 40));
    auto* c = static_cast<HUDControlSWF*>(rig->Push(root));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->IsResolved());
    rig->engine.Render(0.0f);
    EXPECT_EQ(c->GetBoxSize(), HUDControl::Vec(120, 40)) << "the children's extent";
    // The movie does hold a button with a setAnim, so this also shows that no other clip was
    // driven instead.
    EXPECT_EQ(RootMember("lastAnim"), "<none>");
}
