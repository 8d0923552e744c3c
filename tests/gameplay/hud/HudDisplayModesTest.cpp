/*
 * Checks how the display modes switch the HUD's elements and controls for a turret, a vehicle, the
 * gunship, the warm-up and cutscenes, and which string a match's start shows. Apart from the
 * string test, each test builds a rig whose engine and element table are shared with the modes
 * object and which starts in the normal display. A mode call changes that shared state, and the
 * test reads it back from the table by id and from the controls by name. Calls to the selector's
 * movie are counted from the rig's construction on, so the counts include the one made there.
 */
#include "HudTestSupport.h"

#include "Hud/Layout/HudDisplayModes.h"
#include "Hud/Layout/HudElementTable.h"

#include <gtest/gtest.h>

using namespace hudtest;
using vntools::gamedata::HudLayoutControl;

namespace {

struct ModesRig {
    Rig rig;
    HudElementTable elements;
    // Built from the engine and the table, so it must stay declared after both.
    HudDisplayModes modes{rig.engine, elements};

    ModesRig()
    {
        HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        // The tests look controls up by these names. They all share one place and size, because
        // only their states are checked.
        for (char const* name :
             {"Thumbstick_move", "Thumbstick_camera", "PauseButton", "crouch", "weapon_selector", "iron_sight", "Fire",
              "grenade_sel", "armor", "sprint", "radar_control", "perk", "killchain", "turret_heat", "active_gun_ammo",
              "airstrike_selector", "weapon_selector_AC130", "AC130_text", "AC130_InvertColor", "MeleeBack"})
            root.children.push_back(Control(1, name, 10, 10, 50, 50));
        // This clip makes the selector's movie calls countable under the name "selector".
        rig.movie.clips["selector"] = {50, 50};
        for (HudLayoutControl& c : root.children)
            if (c.name == "weapon_selector")
                c.clipPath = "selector";
        // The layout goes into the engine before the table is bound to it, and the normal display
        // comes last because it works on both.
        rig.Push(root);
        elements.Clear();
        elements.Bind(rig.engine, 0);
        modes.ActivateNormalDisplay(true);
    }
    HUDControl* C(char const* name) { return rig.engine.FindControlByName(name); }
};

} // namespace

TEST(HudDisplayModes, TurretVehicleAndNormal)
{
    ModesRig m;
    m.modes.ActivateTurretDisplay(true);
    for (int id : {0, 3, 5, 7, 10})
        EXPECT_EQ(m.elements.GetState(id), HudElementTable::kDeactivated) << id;
    EXPECT_EQ(m.elements.GetState(4), HudElementTable::kActive);
    EXPECT_FALSE(m.C("weapon_selector")->IsAutoTouchMapping());
    EXPECT_TRUE(m.C("turret_heat")->IsActive());
    EXPECT_FALSE(m.C("active_gun_ammo")->IsVisible());
    // Being active and being visible are separate: this control stops working but stays on screen.
    EXPECT_FALSE(m.C("airstrike_selector")->IsActive());
    EXPECT_TRUE(m.C("airstrike_selector")->IsVisible());

    // Both flags are set before the call that reads them. Coming from the turret, element 3 is
    // brought back by the first, while the second keeps element 7 off.
    m.modes.m_crouchInVehicle = true;
    m.modes.m_grenadesInVehicle = false;
    m.modes.ActivateVehicleDisplay(false);
    EXPECT_EQ(m.elements.GetState(3), HudElementTable::kActive);
    EXPECT_EQ(m.elements.GetState(7), HudElementTable::kDeactivated);

    // Element 7 returns although m_grenadesInVehicle is still false: the flag does not hold in the
    // normal display.
    m.modes.ActivateNormalDisplay(true);
    for (int id : {0, 3, 4, 5, 7, 10})
        EXPECT_EQ(m.elements.GetState(id), HudElementTable::kActive) << id;
    EXPECT_FALSE(m.C("turret_heat")->IsActive());
    EXPECT_TRUE(m.C("active_gun_ammo")->IsAutoTouchMapping());
    EXPECT_TRUE(m.C("weapon_selector")->IsAutoTouchMapping());
}

TEST(HudDisplayModes, TheSelectorsMovieKnowsWhenATurretIsManned)
{
    ModesRig m;
    // This one call comes from the rig's constructor.
    EXPECT_EQ(m.rig.Count("selector: turretMode=false"), 1);
    m.modes.ActivateTurretDisplay(false);
    EXPECT_EQ(m.rig.Count("selector: turretMode=true"), 1);
    // A vehicle leaves the selector's movie as it was.
    m.modes.ActivateVehicleDisplay(false);
    EXPECT_EQ(m.rig.Count("selector: turretMode=true"), 1);
    EXPECT_EQ(m.rig.Count("selector: turretMode=false"), 1);
    m.modes.ActivateNormalDisplay(false);
    // The constructor's call and this one make 2.
    EXPECT_EQ(m.rig.Count("selector: turretMode=false"), 2);
}

TEST(HudDisplayModes, LeavingTheGunshipGivesTheRadarBackOnlyWhenItWasOn)
{
    ModesRig m;
    // Switched off by hand, so that leaving a gunship display that was never entered can be seen
    // to change nothing.
    m.elements.Deactivate(11);
    m.modes.DeactivateAC130Display();
    EXPECT_EQ(m.elements.GetState(11), HudElementTable::kDeactivated);

    m.modes.ActivateAC130Display();
    EXPECT_TRUE(m.modes.m_ac130);
    EXPECT_FALSE(m.modes.m_radarAllowed);
    EXPECT_TRUE(m.C("AC130_text")->IsVisible());
    EXPECT_FALSE(m.C("HUD")->IsShakeOffsetActive());
    m.modes.DeactivateAC130Display();
    // Element 11 was already off before the gunship display began, so leaving turns it on instead
    // of restoring its earlier state.
    EXPECT_EQ(m.elements.GetState(11), HudElementTable::kActive);
    EXPECT_TRUE(m.modes.m_radarAllowed);
    EXPECT_FALSE(m.C("AC130_text")->IsVisible());
    EXPECT_TRUE(m.C("HUD")->IsShakeOffsetActive());
}

TEST(HudDisplayModes, WarmUpRemembersTheFirstStatesOnly)
{
    ModesRig m;
    // Already off before the warm-up, so it must still be off afterwards, while Fire comes back.
    m.C("crouch")->DeActivate();
    m.modes.SetControlForWarmUp(true);
    EXPECT_FALSE(m.C("Fire")->IsActive());
    EXPECT_FALSE(m.C("Thumbstick_move")->IsVisible());
    // Entering again must not remember the warm-up's own inactive controls.
    m.modes.SetControlForWarmUp(true);
    m.modes.SetControlForWarmUp(false);
    EXPECT_TRUE(m.C("Fire")->IsActive());
    EXPECT_TRUE(m.C("Thumbstick_move")->IsActive());
    EXPECT_FALSE(m.C("crouch")->IsActive());
    EXPECT_TRUE(m.C("Thumbstick_move")->IsVisible());
}

TEST(HudDisplayModes, CutsceneControls)
{
    ModesRig m;
    m.modes.StartCutsceneControls();
    EXPECT_EQ(m.elements.GetState(7), HudElementTable::kDeactivated);
    EXPECT_FALSE(m.C("PauseButton")->IsVisible());
    EXPECT_FALSE(m.C("MeleeBack")->IsActive());
    // Changed during the cutscene: the value at its end is the one that counts.
    m.modes.m_grenadesInVehicle = false;
    m.modes.EndCutsceneControls(true, true);
    EXPECT_EQ(m.elements.GetState(7), HudElementTable::kDeactivated);
    EXPECT_FALSE(m.C("weapon_selector")->IsAutoTouchMapping());
    EXPECT_TRUE(m.C("PauseButton")->IsVisible());
    // With both arguments false the flag, still false, no longer keeps element 7 off.
    m.modes.EndCutsceneControls(false, false);
    EXPECT_EQ(m.elements.GetState(7), HudElementTable::kActive);
    EXPECT_TRUE(m.C("weapon_selector")->IsAutoTouchMapping());
}

TEST(HudDisplayModes, StartObjectiveStrings)
{
    // Being alone outranks the rest: mode 5 with team 1 gives 0x20090 alone and 0x2006C otherwise.
    // The team picks the string in mode 5, the VIP flag in mode 7, and mode 9 has none, hence -1.
    struct Case {
        bool alone;
        int mode, team;
        bool vip;
        int id;
    } const cases[] = {
        {true, 5, 1, false, 0x20090}, {false, 0, 0, false, 0x2004F}, {false, 5, 1, false, 0x2006C},
        {false, 5, 0, false, 0x2006B}, {false, 6, 0, false, 0x20061}, {false, 7, 0, true, 0x20081},
        {false, 7, 0, false, 0x20080}, {false, 8, 2, false, 0x2005E}, {false, 9, 0, false, -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(HudDisplayModes::StartObjectiveString(c.alone, c.mode, c.team, c.vip), c.id) << c.mode;
}
