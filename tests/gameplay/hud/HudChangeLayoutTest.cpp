// A change of layout (another control scheme or hand) puts the player's situation back on the
// new controls: a turret's heat gauge and exit button while the player mans one and none
// otherwise, the gunship's controls while it flies, the grenade-throw control while a grenade
// is held ready.
#include "HudTestSupport.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/weapons/WeaponFixture.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "vntools/CustomHudFile.h"

#include <gtest/gtest.h>

namespace {

using namespace hudtest;

class HudChangeLayoutTest : public WeaponWorld {
protected:
    void SetUp() override
    {
        std::vector<gd::File> files{{{"data/hud/layout.bin", "layout"}, ""}};
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        for (char const* name : {"turret_heat", "ExitTurret", "grenadeThrow", "AC130_text"}) {
            gd::HudLayoutControl c = Control(1, name, 100, 100, 40, 40);
            c.visibleAtStart = false;
            c.activeAtStart = false;
            root.children.push_back(c);
        }
        files[0].bytes = gd::HudLayoutFile(root);
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        int const layout = FileManager::s_mgr->_GetId("layout");
        ASSERT_TRUE(hud.LoadLayoutList(gd::HudLayoutListFile({layout, layout}, {layout, layout})));
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        ASSERT_TRUE(engine->Push(layout, 0));
        hud.SetEngine(std::move(engine));
        player = Player();
        rifle = Rifle(player);
        player->m_currentWeapon = static_cast<int>(player->m_weapons.size()) - 1;
        hud.AttachCharacter(player);
    }
    HUDControl* Find(char const* name) { return hud.GetEngine()->FindControlByName(name); }
    bool Shown(char const* name)
    {
        HUDControl* c = Find(name);
        return c && c->IsVisible();
    }

    gametest::GameDataFolder folder;
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
};

} // namespace

TEST_F(HudChangeLayoutTest, ATurretsGaugeAndExitComeBackOnTheNewLayoutOnlyWhileThePlayerMansOne)
{
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_FALSE(Shown("turret_heat"));
    EXPECT_FALSE(Find("turret_heat")->IsActive());
    EXPECT_FALSE(Shown("ExitTurret"));

    // The weapon in hand is a mounted gun.
    rifle->m_type = GameObject::kTypeTurret;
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
    player->m_action = Character::ACTION_GRAB_GRENADE;
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_TRUE(Shown("grenadeThrow"));
    player->m_action = Character::ACTION_NONE;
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
    EXPECT_FALSE(modes->m_radarAllowed);
}
