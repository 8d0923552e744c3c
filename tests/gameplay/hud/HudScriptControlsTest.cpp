// What level scripts do to the HUD's controls: an element of the table or a named control blinks
// and stops, a named button is offered with its touches or taken away, a named control plays an
// animation; a name the layout lacks is skipped.
#include "HudTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace hudtest;
namespace gd = vntools::gamedata;

struct ScriptRig {
    // The controls' clips live in the movie: it outlives the HUD that owns them.
    FakeMovie movie;
    Tracker tracker;
    Hud hud{ReferenceScreen()};

    ScriptRig()
    {
        hud.SetClipSource(&movie);
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        for (char const* name : {"crouch", "ExitTurret", "weapon_selector_AC130", "upDown"}) {
            gd::HudLayoutControl control = Control(1, name, 10, 10, 50, 50);
            control.clipPath = name;
            movie.clips[name] = {100, 100};
            root.children.push_back(control);
        }
        std::string bytes = gd::HudLayoutFile(root);
        BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
        DataStream stream(buffer, DataStream::kLittleEndian);
        engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0));
        hud.SetEngine(std::move(engine));
        hud.GetElements().Bind(*hud.GetEngine(), 0);
    }
    HUDControl& C(char const* name) { return *hud.GetEngine()->FindControlByName(name); }
};

} // namespace

TEST(HudScriptControls, ElementsAndNamedControlsBlinkUntilStopped)
{
    ScriptRig r;
    ASSERT_NE(r.hud.GetEngine()->FindControlByName("crouch"), nullptr);
    r.hud.StartBlink(3, false);
    EXPECT_TRUE(r.C("crouch").IsBlinking());
    EXPECT_EQ(r.hud.GetHudElementState(3), HudElementTable::kBlinking);
    r.hud.StopBlink(3);
    EXPECT_FALSE(r.C("crouch").IsBlinking());

    r.hud.StartBlink("weapon_selector_AC130", false);
    EXPECT_TRUE(r.C("weapon_selector_AC130").IsBlinking());
    EXPECT_FALSE(r.C("crouch").IsBlinking());
    r.hud.StopBlink("weapon_selector_AC130");
    EXPECT_FALSE(r.C("weapon_selector_AC130").IsBlinking());
    // Names the layout lacks change nothing.
    r.hud.StartBlink("AC130_InvertColor", false);
    r.hud.StopBlink("AC130_InvertColor");
    r.hud.ActivateButton("missing", true);
    r.hud.AnimateElement("missing", 2, false);
}

TEST(HudScriptControls, ButtonsComeWithTheirTouchesAndGoWithout)
{
    ScriptRig r;
    HUDControl& exit = r.C("ExitTurret");
    r.hud.DesactivateButton("ExitTurret", false);
    EXPECT_FALSE(exit.IsActive());
    EXPECT_FALSE(exit.IsVisible());
    EXPECT_FALSE(exit.IsAutoTouchMapping());
    r.hud.ActivateButton("ExitTurret", true);
    EXPECT_TRUE(exit.IsActive());
    EXPECT_TRUE(exit.IsVisible());
    EXPECT_TRUE(exit.IsAutoTouchMapping());
    r.hud.DesactivateButton("ExitTurret", true);
    EXPECT_FALSE(exit.IsActive());
    EXPECT_TRUE(exit.IsVisible()) << "taken away but left in sight";
    // Made to disappear by name (the turret left): without a disappearing animation it goes at
    // once, touches and all.
    r.hud.ActivateButton("ExitTurret", true);
    r.hud.MakeDisappearButton("ExitTurret");
    EXPECT_FALSE(exit.IsActive());
    EXPECT_FALSE(exit.IsVisible());
    EXPECT_FALSE(exit.IsAutoTouchMapping());
    r.hud.MakeDisappearButton("missing");
}

TEST(HudScriptControls, AnAnimatedControlIsShownPlayingIt)
{
    ScriptRig r;
    HUDControl& arrows = r.C("upDown");
    r.hud.DesactivateButton("upDown", false);
    r.hud.AnimateElement("upDown", 2, true);
    EXPECT_TRUE(arrows.IsActive());
    EXPECT_TRUE(arrows.IsVisible());
    EXPECT_EQ(arrows.GetAnim(), 2);
}

TEST(HudScriptControls, AVehicleDisplayOffersWhatTheScriptSwitchedOn)
{
    struct Case {
        bool crouch, grenades;
    };
    for (Case const c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        ScriptRig r;
        r.hud.SetVehicleDisplaySwitch(0, c.crouch);
        r.hud.SetVehicleDisplaySwitch(1, c.grenades);
        r.hud.ActivateVehicleDisplay();
        EXPECT_EQ(r.hud.GetHudElementState(3), c.crouch ? HudElementTable::kActive : HudElementTable::kDeactivated);
        EXPECT_EQ(r.hud.GetHudElementState(7), c.grenades ? HudElementTable::kActive : HudElementTable::kDeactivated);
    }
}
