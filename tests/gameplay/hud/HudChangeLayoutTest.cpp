// A change of layout (another control scheme or hand) puts the player's situation back on the
// new controls: a turret's heat gauge and exit button while the player mans one and none
// otherwise, the gunship's controls while it flies, the grenade-throw control while a grenade
// is held ready, the armed detonator's button, the armour gauge's full animation. The armour
// gauge tells the movie the player's armour once per change.
#include "HudTestSupport.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/weapons/WeaponFixture.h"
#include "Data/GameSettings.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "support/TempDir.h"
#include "vntools/CustomHudFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace hudtest;

// Puts a real HUD engine on a layout written by the test, with a fake movie that logs its calls.
// Each test sets a situation, changes the layout and looks at the controls of the tree built anew.
class HudChangeLayoutTest : public WeaponWorld {
protected:
    void SetUp() override
    {
        std::vector<gd::File> files{{{"data/hud/layout.bin", "layout"}, ""}};
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        // These controls start hidden and inactive, so one that shows after a change was switched
        // on by the HUD and not by the layout.
        for (char const* name : {"turret_heat", "ExitTurret", "grenadeThrow", "AC130_text"}) {
            gd::HudLayoutControl c = Control(1, name, 100, 100, 40, 40);
            c.visibleAtStart = false;
            c.activeAtStart = false;
            root.children.push_back(c);
        }
        gd::HudLayoutControl perk = Control(1, "perk", 100, 100, 40, 40);
        perk.visibleAtStart = false;
        perk.activeAtStart = false;
        perk.clipPath = "perk";
        root.children.push_back(perk);
        movie.clips["perk"] = {40, 40};
        gd::HudLayoutControl armor = Control(1, "armor", 60, 60, 40, 40);
        armor.clipPath = "armor";
        root.children.push_back(armor);
        movie.clips["armor"] = {40, 40};
        hud.SetClipSource(&movie);
        files[0].bytes = gd::HudLayoutFile(root);
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        // The id is looked up after the second Init, so it belongs to the data with the finished
        // layout in it.
        int const layout = FileManager::s_mgr->_GetId("layout");
        // Two schemes for each hand, all four naming the same layout. The index still changes, but
        // differences between the controls before and after can only come from the HUD's own
        // state.
        ASSERT_TRUE(hud.LoadLayoutList(gd::HudLayoutListFile({layout, layout}, {layout, layout})));
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        ASSERT_TRUE(engine->Push(layout, 0));
        hud.SetEngine(std::move(engine));
        player = Player();
        rifle = Rifle(player);
        // The rifle was given last, so the last index puts it in the player's hand; the turret
        // test relies on this when it changes the rifle's type.
        player->SetCurrentWeaponIndex(static_cast<int>(player->GetWeapons().size()) - 1);
        hud.AttachCharacter(player);
    }
    // Search again after each change: the layout is built anew, so a control found earlier is not
    // the one now on the screen.
    HUDControl* Find(char const* name) { return hud.GetEngine()->FindControlByName(name); }
    // A control missing from the layout counts as not shown.
    bool Shown(char const* name)
    {
        HUDControl* c = Find(name);
        return c && c->IsVisible();
    }

    // The player's armour as a profile would give it.
    struct ArmoredHud : Hud {
        ArmoredHud() : Hud(ReferenceScreen()) {}
        ArmorState armor;
        // Stands in for the profile: the test writes the armour field and the next Render reads it
        // from here.
        bool PlayerArmor(ArmorState& out) const override
        {
            out = armor;
            return true;
        }
    };
    // Compares the whole logged text, clip name and arguments included. The log is not emptied
    // during a test, so the counts cover everything since SetUp.
    int Count(std::string const& call) const
    {
        return static_cast<int>(std::count(movie.log.calls.begin(), movie.log.calls.end(), call));
    }

    gametest::GameDataFolder folder;
    // Declared before the HUD, which keeps its address, so that it is destroyed after it.
    FakeMovie movie;
    ArmoredHud hud;
    Tracker tracker;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
};

} // namespace

TEST_F(HudChangeLayoutTest, ATurretsGaugeAndExitComeBackOnTheNewLayoutOnlyWhileThePlayerMansOne)
{
    // The arguments are the scheme and whether the left hand is used. This first change is made
    // with an ordinary weapon, to show that the gauge and exit button do not come on by
    // themselves.
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_FALSE(Shown("turret_heat"));
    EXPECT_FALSE(Find("turret_heat")->IsActive());
    EXPECT_FALSE(Shown("ExitTurret"));

    // The weapon in hand is a mounted gun.
    rifle->m_type = GameObject::kTypeTurret;
    // Nothing but the weapon's type has changed since the last layout, so the change itself must
    // look at the weapon in hand.
    ASSERT_TRUE(hud.ChangeHUD(0, true));
    EXPECT_TRUE(Shown("turret_heat"));
    EXPECT_TRUE(Find("turret_heat")->IsActive());
    EXPECT_TRUE(Shown("ExitTurret"));
    EXPECT_TRUE(Find("ExitTurret")->IsActive());

    // Off the gun again: the next change takes the gauge away.
    rifle->m_type = GameObject::kTypeWeapon;
    ASSERT_TRUE(hud.ChangeHUD(0, false));
    EXPECT_FALSE(Shown("turret_heat"));
}

TEST_F(HudChangeLayoutTest, AGrenadeHeldReadyKeepsItsThrowControl)
{
    // The action is set without any input event, so the throw control can only come from the
    // change reading what the player is doing.
    player->SetAction(Character::ACTION_GRAB_GRENADE);
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_TRUE(Shown("grenadeThrow"));
    player->SetAction(Character::ACTION_NONE);
    ASSERT_TRUE(hud.ChangeHUD(0, false));
    EXPECT_FALSE(Shown("grenadeThrow"));
}

TEST_F(HudChangeLayoutTest, TheGunshipsDisplayStaysOnAcrossAChange)
{
    HudDisplayModes* modes = hud.GetDisplayModes();
    ASSERT_NE(modes, nullptr);
    modes->ActivateAC130Display();
    ASSERT_TRUE(modes->m_ac130);
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_EQ(hud.GetDisplayModes(), modes) << "the same switches over the same engine";
    EXPECT_TRUE(modes->m_ac130);
    EXPECT_TRUE(Shown("AC130_text")) << "the new tree's gunship controls";
    // The gunship takes the radar away, and the new layout must not give it back while the gunship
    // flies.
    EXPECT_FALSE(modes->m_radarAllowed);
}

TEST_F(HudChangeLayoutTest, AnArmedDetonatorAndAFullArmourComeBackOnTheNewLayout)
{
    hud.ActivateDetonator(7);
    EXPECT_TRUE(Shown("perk"));
    EXPECT_EQ(Find("perk")->GetAnimFrame(), Hud::kDetonatorFrame);
    // Set by hand, with no Render before the change. Animation 4 on the new gauge therefore comes
    // from this flag and not from reading the armour again.
    hud.m_armorFull = true;
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_TRUE(Shown("perk"));
    EXPECT_TRUE(Find("perk")->IsActive());
    EXPECT_EQ(Find("perk")->GetAnimFrame(), Hud::kDetonatorFrame);
    EXPECT_EQ(hud.m_detonatorId, 7);
    EXPECT_EQ(Find("armor")->GetAnim(), 4);

    // Disarmed: the next layout has no detonator button.
    hud.DeactivateDetonator();
    // Disarming hides the button at once, on the layout still in use; the change that follows must
    // not bring it back.
    EXPECT_FALSE(Shown("perk"));
    hud.m_armorFull = false;
    ASSERT_TRUE(hud.ChangeHUD(0, false));
    EXPECT_FALSE(Shown("perk"));
    EXPECT_NE(Find("armor")->GetAnim(), 4);
}

TEST_F(HudChangeLayoutTest, TheArmourGaugeTellsTheMovieOncePerChange)
{
    // Kind 2 at 100 percent. The 3 reaches the movie as it is, and the last three numbers become
    // flags for not being zero: 1, 2, 0 give true, true, false.
    hud.armor = {2, 100, 3, {1, 2, 0}};
    hud.Render();
    EXPECT_EQ(Count("armor: setArmorInfos(\"100 %\",false,3,true,true,false)"), 1);
    EXPECT_EQ(Find("armor")->GetAnimFrame(), 1) << "frame: kind - 1";
    EXPECT_EQ(Find("armor")->GetAnim(), 4) << "full";
    EXPECT_TRUE(hud.m_armorFull);
    hud.Render();
    EXPECT_EQ(Count("armor: setArmorInfos(\"100 %\",false,3,true,true,false)"), 1) << "unchanged: not sent again";

    // Worn down, then used up while the next one comes: the percentage counts down below 0.
    hud.armor.percent = 40;
    hud.Render();
    EXPECT_EQ(Count("armor: setArmorInfos(\"40 %\",false,3,true,true,false)"), 1);
    // A negative value reaches the movie as its size plus a flag: -25 becomes "25 %" and true.
    hud.armor.percent = -25;
    hud.Render();
    EXPECT_EQ(Count("armor: setArmorInfos(\"25 %\",true,3,true,true,false)"), 1);
    // No armour at all: nothing is sent.
    hud.armor = {0, 0, 0, {0, 0, 0}};
    // Remember where the log ends, so that only the calls of the next Render are searched.
    std::size_t const calls = movie.log.calls.size();
    hud.Render();
    EXPECT_EQ(std::count_if(movie.log.calls.begin() + static_cast<long>(calls), movie.log.calls.end(),
                            [](std::string const& c) { return c.find("setArmorInfos") != std::string::npos; }),
              0);
    // A match has no armour gauge.
    hud.m_multiplayer = true;
    // These values differ from those sent before, so the silence comes from the match and not from
    // the rule that unchanged armour is not sent again.
    hud.armor = {1, 50, 1, {1, 0, 0}};
    hud.Render();
    EXPECT_EQ(Count("armor: setArmorInfos(\"50 %\",false,1,true,false,false)"), 0);
}

TEST_F(HudChangeLayoutTest, AReloadBuildsTheLiveLayoutAgainOnTheSameHand)
{
    ASSERT_TRUE(hud.ChangeHUD(1, true));
    // The index is the scheme plus 2 for the left hand, here 1 + 2.
    ASSERT_EQ(hud.GetCurrentLayoutIndex(), 3);
    // Moved away from the layout's 60, 60 as a marker: only a control built again from the layout
    // is back there.
    Find("armor")->SetRelativePosition({5, 5});
    // Element 8 covers the armour gauge. That it is off has to be remembered outside the controls,
    // since the reload replaces them.
    hud.DesactivateElement(8);
    ASSERT_FALSE(Find("armor")->IsActive());
    hud.ReloadHudData();
    EXPECT_EQ(hud.GetCurrentLayoutIndex(), 3) << "the left-handed layout still";
    EXPECT_EQ(Find("armor")->GetRelativePosition(), HUDControl::Vec(60, 60)) << "the layout's own place";
    EXPECT_FALSE(Find("armor")->IsActive()) << "the element stays off";
    hud.RemoveHUD();
    hud.ReloadHudData();
    EXPECT_EQ(hud.GetCurrentLayoutIndex(), -1) << "nothing to build again";
}

// The options' control scheme and hand build the running HUD's layout again at once; the
// settings outlive a HUD and no longer reach it once it is gone.
TEST_F(HudChangeLayoutTest, TheOptionsSchemeAndHandBuildTheLiveLayoutAgain)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    int const layout = FileManager::s_mgr->_GetId("layout");
    {
        // This HUD goes through InitHUDControls as a running one does and is destroyed at the end
        // of the block, before the settings change.
        Hud gone{ReferenceScreen()};
        ASSERT_TRUE(gone.LoadLayoutList(gd::HudLayoutListFile({layout, layout}, {layout, layout})));
        auto engine = std::make_unique<HUDEngine>(gone, &tracker);
        ASSERT_TRUE(engine->Push(layout, 0));
        gone.SetEngine(std::move(engine));
        gone.InitHUDControls();
    }
    // No HUD is running here, so the scheme is only saved; reaching for the destroyed one would
    // use freed memory.
    settings.UpdateSavedControlScheme(1);
    EXPECT_EQ(settings.m_controlScheme, 1);

    hud.InitHUDControls();
    // The steps run in order on the same settings, each index following from the ones before. The
    // first asks for scheme 1, which is already saved, and must build the layout all the same.
    struct Step {
        char const* what;
        std::function<void()> change;
        int index;
    } const steps[] = {
        {"the second scheme", [&] { settings.UpdateSavedControlScheme(1); }, 1},
        {"the left hand", [&] { settings.ToggleLeftHandedMode(); }, 3},
        {"the first scheme on the left hand", [&] { settings.UpdateSavedControlScheme(0); }, 2},
        {"the right hand", [&] { settings.ToggleLeftHandedMode(); }, 0},
    };
    for (Step const& step : steps) {
        Find("armor")->SetRelativePosition({5, 5});
        step.change();
        EXPECT_EQ(hud.GetCurrentLayoutIndex(), step.index) << step.what;
        EXPECT_EQ(Find("armor")->GetRelativePosition(), HUDControl::Vec(60, 60)) << step.what << ": built again";
    }
    EXPECT_EQ(settings.m_controlScheme, 0);
    EXPECT_FALSE(settings.m_leftHanded);
}
