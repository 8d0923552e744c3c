// The touch-to-shot road: a finger on the layout's "Fire" button runs the button's state machine,
// which raises the fire event; the HUD presses the player's trigger, the player's shot asks the
// HUD to roll its pellet in the reticle, and the soldier under it is hit and killed. A soldier
// beside the reticle is not.
#include "HudTestSupport.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/weapons/WeaponFixture.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace hudtest;
class HudFireTest : public WeaponWorld {
protected:
    void SetUp() override
    {
        std::string const machine = Machine();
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
        player->SetCurrentWeaponIndex(static_cast<int>(player->GetWeapons().size()) - 1);
        player->SetUnlockedWeaponTotal(player->UnlockedWeaponCount());
        hud.AttachCharacter(player);
    }
    virtual std::string Machine() const { return FireButtonMachine(); }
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
        s->SetHealthPoints(100.0f);
        s->SetPosition({x, 0.0f, 600.0f});
        view.seen.push_back(s);
        return s;
    }

    gametest::GameDataFolder folder;
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    hudtest::CameraView view;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
    int now = 0;
};

// A fire button that raises the fire event on every frame it is held, as an automatic's does.
class HudHeldFireTest : public HudFireTest {
protected:
    std::string Machine() const override
    {
        namespace gd = vntools::gamedata;
        constexpr std::int32_t kHasTouch = 356;
        gd::HudStateFields idle;
        idle.enterAnim = 1;
        gd::HudStateFields pressed;
        pressed.enterAnim = 2;
        pressed.enterInstruction = pressed.updateInstruction = 1;
        return gd::StateMachineFile({gd::HudControlState("idle", {{kHasTouch, 1}}, idle),
                                     gd::HudControlState("pressed", {{gd::sm::Not, kHasTouch, 0}}, pressed)});
    }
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
    EXPECT_FLOAT_EQ(aside->GetHealthPoints(), 100.0f);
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

// The hit mark of a soldier who bleeds stays up until the shot's animation has run (one frame
// for this rifle without a model).
TEST_F(HudFireTest, TheHitMarkOfAShotLastsUntilTheShotHasRun)
{
    Character* soldier = Enemy(0.0f);
    soldier->SetCharacterFlag(Character::CF_BLEEDS, true);
    Frame();
    tracker.touchBegan({800, 400}, 1);
    for (int i = 0; i < 5 && soldier->IsAlive(); ++i)
        Frame();
    ASSERT_TRUE(soldier->IsDead());
    EXPECT_TRUE(context.m_hitMarkShown);

    tracker.touchEnded({800, 400}, 1);
    Frame();
    EXPECT_FALSE(context.m_hitMarkShown) << "gone once the shot has run";
}

// The shoot action lasts while the finger stays on the button, so whatever asks about the player
// between frames (a soldier's reaction, an object's condition) sees him shooting; each frame of
// the held trigger fires the next round (this rifle's shot runs one frame), and the action ends
// with the first frame after the finger has gone.
TEST_F(HudHeldFireTest, TheShootActionIsHeldWhileTheTriggerIs)
{
    Frame();
    EXPECT_FALSE(player->IsPerformingAction_Shoot());
    tracker.touchBegan({800, 400}, 1);
    int shotsSeen = 0;
    for (int i = 0; i < 6; ++i) {
        int const before = rifle->GetAmmo();
        Frame();
        if (rifle->GetAmmo() < before) {
            ++shotsSeen;
            EXPECT_TRUE(player->IsPerformingAction_Shoot()) << "frame " << i;
            EXPECT_EQ(player->CurrentAction(), Character::ACTION_SHOOT);
        }
    }
    EXPECT_GE(shotsSeen, 3) << "a held trigger keeps firing";

    tracker.touchEnded({800, 400}, 1);
    Frame();
    Frame();
    EXPECT_FALSE(player->IsPressingTrigger());
    EXPECT_FALSE(player->IsPerformingAction_Shoot()) << "released, the action is over";
    int const left = rifle->GetAmmo();
    Frame();
    EXPECT_EQ(rifle->GetAmmo(), left);
    // Another action is free to start once the shot is over.
    EXPECT_TRUE(player->StartAction_Kick());
}

// A magazine run dry ends the action even with the finger still down.
TEST_F(HudHeldFireTest, TheShootActionEndsWithTheLastRound)
{
    rifle->SetAmmo(2);
    Frame();
    tracker.touchBegan({800, 400}, 1);
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(rifle->GetAmmo(), 0);
    EXPECT_FALSE(player->IsPerformingAction_Shoot()) << "nothing left to fire";
    tracker.touchEnded({800, 400}, 1);
    Frame();
}

// A character's own record scales its pick zone and bounds the distances at which auto-aim locks
// onto it; anything else is always in range.
TEST_F(HudFireTest, ACharactersAutoLockZoneAndRangeAreItsOwn)
{
    Character* soldier = Enemy(0.0f);  // 600 units ahead of the player
    soldier->SetAutoLockZoneScale(150);
    HudLockTarget target;
    ASSERT_TRUE(hud.CreateLockTarget(soldier, target));
    EXPECT_EQ(target.zoneScale, 150);
    struct Case {
        int min, max;
        bool in;
    };
    Case const cases[] = {{0, 0, true},   {0, -1, true},  {601, 0, false},  {599, 0, true},
                          {0, 599, false}, {0, 601, true}, {600, 600, true}, {601, 5000, false}};
    for (Case const& k : cases) {
        soldier->SetAutoLockDistanceMin(k.min);
        soldier->SetAutoLockDistanceMax(k.max);
        EXPECT_EQ(hud.IsInAutoLockRange(soldier, 0), k.in) << k.min << ".." << k.max;
    }
    GameObject crate(GameObject::kTypeObject, nullptr, &world);
    crate.SetPosition({0.0f, 0.0f, 100000.0f});
    EXPECT_TRUE(hud.IsInAutoLockRange(&crate, 0));
}
