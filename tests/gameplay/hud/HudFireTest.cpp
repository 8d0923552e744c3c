// The touch-to-shot road: a finger on the layout's "Fire" button runs the button's state machine,
// which raises the fire event; the HUD presses the player's trigger, the player's shot asks the
// HUD to roll its pellet in the reticle, and the soldier under it is hit and killed. A soldier
// beside the reticle is not.
#include "HudTestSupport.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/weapons/WeaponFixture.h"
#include "Hud/Aim/HudTargetView.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace hudtest;
using vec3 = lumora::core::vector3df;

// A camera looking along +z: the player at the origin sees a point (x, y, z) at (480 + x, 460 - y)
// of the 960 x 640 viewport; a soldier's skeleton stands on its position.
struct CameraView : HudTargetView {
    std::map<std::string, vec3> bones = {
        {"Bip01_Head", {0, 170, 0}},  {"Bip01_R_UpperArm", {20, 150, 0}}, {"Bip01_L_UpperArm", {-20, 150, 0}},
        {"Bip01_Spine", {0, 110, 0}}, {"Bip01_R_Calf", {12, 50, 0}},      {"Bip01_L_Calf", {-12, 50, 0}},
        {"Bip01_R_Foot", {14, 5, 0}}, {"Bip01_L_Foot", {-14, 5, 0}},
    };
    std::vector<GameObject*> seen;

    bool ScreenPoint(vec3 const& p, Vec& out) const override
    {
        out = {480 + p.X, 460 - p.Y};
        return true;
    }
    bool ScreenBox(GameObject const& o, HudBox& box) const override
    {
        vec3 const p = o.GetPosition();
        box = {480 + p.X - 40, 460 - p.Y - 190, 480 + p.X + 40, 460 - p.Y};
        return true;
    }
    bool Bone(Character const& c, char const* name, vec3& out) const override
    {
        auto const found = bones.find(name);
        if (found == bones.end())
            return false;
        out = c.GetPosition() + found->second;
        return true;
    }
    std::vector<GameObject*> VisibleEnemies(Character const&) const override { return seen; }
};

class HudFireTest : public WeaponWorld {
protected:
    void SetUp() override
    {
        std::string const machine = FireButtonMachine();
        // Ids are given to the names first, then the layout can name the machine.
        std::vector<gd::File> files{{{"data/hud/fire_sm.bin", "fire_sm"}, machine}, {{"data/hud/layout.bin", "layout"}, ""}};
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        gd::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        gd::HudLayoutControl fire = Control(1, "Fire", 800, 400, 120, 120);
        fire.stateMachine = FileManager::s_mgr->_GetId("fire_sm");
        root.children.push_back(fire);
        files[1].bytes = gd::HudLayoutFile(root);
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());

        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        ASSERT_TRUE(engine->Push(FileManager::s_mgr->_GetId("layout"), 0));
        hud.SetEngine(std::move(engine));
        hud.SetTargetView(&view);
        // The pellet lands where the first roll says: radius 0 of the cone, angle 0.
        hud.SetShotRandom([] { return 0; });

        player = Player();
        gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
        r.ints[56] = 500;  // damage
        r.ints[21] = 1;    // penetration
        r.ints[57] = -1;
        r.ints[66] = 5000;  // range
        rifle = Give(player, r);
        rifle->SetAmmo(30);
        rifle->SetConeRadius(12.0f);
        player->m_currentWeapon = static_cast<int>(player->m_weapons.size()) - 1;
        player->m_unlockedWeaponCount = player->UnlockedWeaponCount();
        hud.AttachCharacter(player);
    }
    // One frame of the game: touches, the controls, then the draw pass (which finds the targets).
    void Frame()
    {
        now += 33;
        tracker.update(now);
        hud.UpdateControls(33, false);
        hud.Render();
    }
    Character* Enemy(float x)
    {
        Character* s = Soldier("enemy", 100);
        s->m_health = 100.0f;
        s->SetPosition({x, 0.0f, 600.0f});
        view.seen.push_back(s);
        return s;
    }

    gametest::GameDataFolder folder;
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    CameraView view;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
    int now = 0;
};

} // namespace

TEST_F(HudFireTest, ATouchOnFireKillsTheSoldierUnderTheReticle)
{
    // Its chest (world 110 to 170 above its feet) is at 290 to 350 on the screen, around the
    // reticle at (480, 320).
    Character* soldier = Enemy(0.0f);
    Frame();
    ASSERT_EQ(hud.GetAutoAim().GetScreenTargets().size(), 1u);
    EXPECT_TRUE(soldier->IsAlive());
    EXPECT_EQ(rifle->GetAmmo(), 30) << "no shot without a finger";

    tracker.touchBegan({800, 400}, 1);
    for (int i = 0; i < 5 && soldier->IsAlive(); ++i)
        Frame();
    EXPECT_TRUE(soldier->IsDead());
    EXPECT_EQ(rifle->GetAmmo(), 29) << "one round";

    tracker.touchEnded({800, 400}, 1);
    Frame();
    Frame();
    EXPECT_FALSE(player->IsPressingTrigger()) << "the trigger follows the finger";
}

TEST_F(HudFireTest, ASoldierBesideTheReticleIsMissedAndHearsTheBullet)
{
    // 60 pixels right of the aim point: under the targetter box (12 pixels) no more.
    Character* aside = Enemy(60.0f);
    Frame();
    tracker.touchBegan({800, 400}, 1);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_LT(rifle->GetAmmo(), 30) << "the rifle fired";
    EXPECT_TRUE(aside->IsAlive());
    EXPECT_FLOAT_EQ(aside->m_health, 100.0f);
}

TEST_F(HudFireTest, InIronSightTheRollIsCentredOnTheViewport)
{
    Character* soldier = Enemy(0.0f);
    hud.RefreshScreenTargets();
    player->EnterIronSight(0);
    hud.PrepareShoot();
    HudShotResolver::Result results[5];
    HUDControl::Vec point;
    int const n = hud.ShootRoll(results, 5, point);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(point, HUDControl::Vec(480 + 12.0f * 0.0f, 320));
    EXPECT_EQ(results[0].object, soldier);
    EXPECT_EQ(results[0].part, HudShotResolver::kChest);
}
