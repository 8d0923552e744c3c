// The action buttons a trigger zone offers: the first free of the two takes an action and shows
// it; a touch on it starts the character's generic action through the button's machine; a
// layout change keeps what they offer; taken away they forget their actions.
#include "HudTestSupport.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/weapons/WeaponFixture.h"
#include "vntools/CustomHudFile.h"

#include <gtest/gtest.h>

namespace {

using namespace hudtest;

// Sets up a HUD from files: two hidden action buttons, each with its own state machine, and a
// player attached to receive their actions.
class HudActionButtonsTest : public WeaponWorld {
protected:
    void SetUp() override
    {
        // The layout starts out empty because it must name the machines by id, and ids exist only
        // once FileManager has read the folder.
        std::vector<gd::File> files{{{"data/hud/action0.bin", "action0"}, gd::HudButtonMachine(4)},
                                    {{"data/hud/action1.bin", "action1"}, gd::HudButtonMachine(5)},
                                    {{"data/hud/layout.bin", "layout"}, ""}};
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        for (int slot = 0; slot < 2; ++slot) {
            std::string const name = "Action" + std::to_string(slot);
            // Slot 0 is placed at (200, 300) and slot 1 at (400, 300), which is where the touch
            // test presses.
            gd::HudLayoutControl button = Control(1, name.c_str(), 200 + 200 * slot, 300, 100, 100);
            button.clipPath = name;
            button.stateMachine = FileManager::s_mgr->_GetId(("action" + std::to_string(slot)).c_str());
            // Hidden and inactive until SetActionButton offers something.
            button.visibleAtStart = false;
            button.activeAtStart = false;
            root.children.push_back(button);
            movie.clips[name] = {100, 100};
        }
        // Now the ids are known, the real layout is written and the files are read again. The list
        // keeps its names and order, since the ids stored in the layout come from the first
        // reading.
        files[2].bytes = gd::HudLayoutFile(root);
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        int const layout = FileManager::s_mgr->_GetId("layout");
        // The same layout stands at both places, so ChangeHUD can go to 1 and back to 0 and find
        // the same buttons.
        ASSERT_TRUE(hud.LoadLayoutList(gd::HudLayoutListFile({layout, layout}, {layout, layout})));
        hud.SetClipSource(&movie);
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        ASSERT_TRUE(engine->Push(layout, 0));
        hud.SetEngine(std::move(engine));
        player = Player();
        hud.AttachCharacter(player);
    }
    bool Shown(int slot)
    {
        // Null if there is no such button, which counts as not shown.
        HUDControl* c = hud.GetActionButton(slot);
        return c && c->IsActive() && c->IsVisible();
    }
    // Frames of the controls with the tracker's touches.
    void Frames(int n)
    {
        // The tracker goes first, so the controls see the touches of their own frame. The clock
        // runs on from one call to the next.
        for (int i = 0; i < n; ++i) {
            now += 33;
            tracker.update(now);
            hud.UpdateControls(33, false);
        }
    }

    gametest::GameDataFolder folder;
    // Declared before hud, so it outlives the HUD that draws its clips from it.
    FakeMovie movie;
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    Character* player = nullptr;
    int now = 0;
};

} // namespace

TEST_F(HudActionButtonsTest, TheFirstFreeButtonTakesTheActionAndATouchStartsIt)
{
    // -1 asks for any free button, while 0 or 1 names one. Any other number is refused, even when
    // negative.
    EXPECT_TRUE(hud.SetActionButton(3, -1));
    EXPECT_TRUE(Shown(0));
    EXPECT_EQ(hud.GetActionButtonStatus(0), 3);
    EXPECT_EQ(hud.GetActionButton(0)->GetAnimFrame(), 3) << "the button pictures its action";
    EXPECT_TRUE(hud.SetActionButton(8, -1));
    EXPECT_EQ(hud.GetActionButtonStatus(1), 8);
    EXPECT_FALSE(hud.SetActionButton(9, -1)) << "both taken";
    EXPECT_FALSE(hud.SetActionButton(9, 2)) << "there is no third button";
    EXPECT_FALSE(hud.SetActionButton(9, -7));
    // A button that does not exist reads the same as one with nothing to offer.
    EXPECT_EQ(hud.GetActionButtonStatus(2), -1);

    // A touch on the second button: its machine raises event 5, the character's generic action 1.
    tracker.touchBegan({400, 300}, 1);
    // Slot 1's machine was built with event 5 and slot 0's with 4, so the generic action is the
    // event less 4.
    Frames(3);
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_GENERIC + 1);
    tracker.touchEnded({400, 300}, 1);
    Frames(2);
}

TEST_F(HudActionButtonsTest, ALayoutChangeKeepsTheOfferedActionsAndTakingThemAwayForgetsThem)
{
    // Slot 1 is named outright, so it is taken although slot 0 is free.
    ASSERT_TRUE(hud.SetActionButton(6, 1));
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_EQ(hud.GetActionButton(1)->GetAnimFrame(), 6);

    hud.DeactivateActionButton(1);
    EXPECT_EQ(hud.GetActionButtonStatus(1), -1);
    // Going back to the first layout would show the button again if its action were still
    // remembered.
    ASSERT_TRUE(hud.ChangeHUD(0, false));
    EXPECT_FALSE(Shown(1)) << "not offered again";

    ASSERT_TRUE(hud.SetActionButton(2, 0));
    hud.DeactivateActionButtons();
    EXPECT_FALSE(Shown(0));
    EXPECT_EQ(hud.GetActionButtonStatus(0), -1);
    // No button 5 exists; the call only has to return.
    hud.DeactivateActionButton(5);
}

TEST_F(HudActionButtonsTest, ARestartFromTheCheckpointTakesTheOfferedActionsAway)
{
    ASSERT_TRUE(hud.SetActionButton(3, 0));
    ASSERT_TRUE(hud.SetActionButton(4, 1));
    static_cast<CheckPointHud&>(hud).OnRestart();
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_FALSE(Shown(slot)) << slot;
        EXPECT_EQ(hud.GetActionButtonStatus(slot), -1) << slot;
    }
    // A layout change shows again whatever is still remembered, so this catches an action that was
    // merely hidden.
    ASSERT_TRUE(hud.ChangeHUD(1, false));
    EXPECT_FALSE(Shown(0));
    EXPECT_FALSE(Shown(1)) << "not offered again by a layout change";
}

TEST_F(HudActionButtonsTest, TheButtonsEventsCrouchAndChangeWeapons)
{
    // Three weapons, so that indexes 1 and 2 can both be picked while 0 is in hand.
    Rifle(player);
    Rifle(player);
    Rifle(player);
    player->SetCurrentWeaponIndex(0);
    // Events are set directly here, without a touch or a machine; UpdateActions turns them into
    // what the character does.
    hud.SetEvent(3);
    hud.UpdateActions(33);
    EXPECT_TRUE(player->IsCrouched());
    hud.SetEvent(3);
    hud.UpdateActions(33);
    EXPECT_FALSE(player->IsCrouched()) << "a second press stands up";

    struct Case {
        int event;
        int action;
    } const cases[] = {{17, Character::ACTION_SWITCH_NEXT}, {18, Character::ACTION_SWITCH_PREVIOUS},
                       {7, Character::ACTION_PICK_WEAPON + 1}, {8, Character::ACTION_PICK_WEAPON + 2}};
    for (Case const& c : cases) {
        // Each case starts with no action and weapon 0, or the switch begun by the case before
        // would still be running.
        player->ResetAll();
        player->SetCurrentWeaponIndex(0);
        hud.SetEvent(c.event);
        hud.UpdateActions(33);
        EXPECT_EQ(player->CurrentAction(), c.action) << "event " << c.event;
        // UpdateActions has used the event up, so it cannot act twice.
        EXPECT_FALSE(hud.DetectEvent(c.event, false)) << "consumed";
    }
}
