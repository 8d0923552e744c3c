// The layout editor (customisable controls move under a finger even while inactive, the others
// stay put; the arrangement is kept in its file, replaced whole), the fingers let go at death,
// the whole HUD switched off and on, elements reset, and the options' sensitivities reaching
// the camera sticks while the HUD lives.
#include "HudTestSupport.h"

#include "Data/GameSettings.h"
#include "Hud/Input/Thumbstick.h"
#include "Hud/Input/TouchPad.h"
#include "Hud/Layout/CustomHudFile.h"
#include "Hud/Layout/HudElementTable.h"

#include "support/TempDir.h"
#include "vntools/CustomHudFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace hudtest;
using vntools::gamedata::HudLayoutControl;
using V = HUDControl::Vec;

namespace {

// The touch zone has the size of the button, and one flag sets both active and visible at the
// start, so an inactive button is hidden too.
HudLayoutControl Button(char const* name, int x, int y, bool active = true)
{
    HudLayoutControl c = Control(1, name, x, y, 80, 80);
    c.zoneWidth = c.zoneHeight = 80;
    c.activeAtStart = active;
    c.visibleAtStart = active;
    return c;
}

// A camera stick of one touch pad whose sensitivity runs from 0 to 2 with the options' scale.
HudLayoutControl CameraStick(char const* name, int x)
{
    HudLayoutControl stick = Control(5, name, 0, 0, -1, -1);
    // The pad is named after its stick with "Pad" added; the sensitivity test finds it by that
    // name.
    HudLayoutControl pad = Control(8, (std::string(name) + "Pad").c_str(), x, 300, 200, 200);
    pad.zoneWidth = pad.zoneHeight = 200;
    //            history  -  maxX minX  -  -  minY
    pad.typeInts = {3, 0, 200, 0, 0, 0, 0};
    stick.children.push_back(pad);
    return stick;
}

// A HUD with its own touch tracker and clock. Load has to succeed before Find, Frame or Drag is
// used, since they all go through the HUD's engine.
struct EditorHud {
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    int now = 0;

    bool Load(HudLayoutControl const& root)
    {
        if (!SetLayout(hud, &tracker, root))
            return false;
        hud.m_flashLogicalBox[2] = 960;
        hud.m_flashLogicalBox[3] = 640;
        return true;
    }
    HUDControl* Find(char const* name) const { return hud.GetEngine()->FindControlByName(name); }
    void Frame(int ms = 33)
    {
        // The clock moves first, then the tracker, then the engine, so the controls see the
        // touches as they stand in this frame.
        now += ms;
        tracker.update(now);
        hud.GetEngine()->Update(ms);
    }
    // A finger put down at from and dragged to to over a few frames (left down).
    void Drag(V from, V to, int id)
    {
        // The touch gets a frame of its own before it moves, so a control can take the finger at
        // the starting point.
        tracker.touchBegan(from, id);
        Frame();
        // Four equal steps: from (800, 500) to (600, 300) the finger passes (750, 450), (700, 400)
        // and (650, 350). The last step lands exactly on the target.
        for (int step = 1; step <= 4; ++step) {
            tracker.touchMoved(from + (to - from) * (static_cast<float>(step) / 4.0f), id);
            Frame();
        }
        // The finger rests there a moment.
        for (int frame = 0; frame < 3; ++frame)
            Frame();
    }
};

// Two controls the editor may move and one, Jump, that it may not. Crouch has to stay the first
// child, because a later test switches it on through children[0].
HudLayoutControl EditorLayout()
{
    HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    // The crouch button is off in this level: the editor still shows and moves it.
    root.children.push_back(Button("crouch", 800, 500, false));
    root.children.push_back(Button("Fire", 850, 300));
    root.children.push_back(Button("Jump", 100, 100));
    return root;
}

} // namespace

TEST(HudCustomMode, OnlyTheListedControlsAreCustomisableAndSomeOnlyInTheirLayouts)
{
    HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    for (char const* name : {"PauseButton", "MeleeBack", "Fire", "Thumbstick_move", "Thumbstick_camera", "Jump"})
        root.children.push_back(Button(name, 100, 100));
    // What may be moved depends on the layout within its half, so index 5 expects the same as
    // index 2.
    struct Case {
        int layout;
        bool fire, move, camera;
    } const cases[] = {
        {0, true, true, false},
        {1, true, false, false},
        {2, false, true, true},
        // The left-handed half: layout 2 of three is index 5.
        {5, false, true, true},
    };
    for (Case const& c : cases) {
        EditorHud e;
        // Three layouts for each hand make the indices 0 to 2 right-handed and 3 to 5 left-handed.
        ASSERT_TRUE(e.hud.LoadLayoutList(vntools::gamedata::HudLayoutListFile({1, 2, 3}, {4, 5, 6})));
        ASSERT_TRUE(e.Load(root));
        // The layouts' resources are not loadable here: the change names its index and leaves
        // no tree, and the layout is given again.
        e.hud.ChangeHUD(c.layout % 3, c.layout >= 3);
        ASSERT_EQ(e.hud.GetCurrentLayoutIndex(), c.layout);
        ASSERT_TRUE(e.Load(root));
        // Called only once the index is set and the tree is in place, since the choice of controls
        // depends on both.
        e.hud.SetHUDControlsCustomizable(true);
        EXPECT_TRUE(e.Find("PauseButton")->IsCustomisable()) << c.layout;
        EXPECT_TRUE(e.Find("MeleeBack")->IsCustomisable()) << c.layout;
        EXPECT_EQ(e.Find("Fire")->IsCustomisable(), c.fire) << c.layout;
        EXPECT_EQ(e.Find("Thumbstick_move")->IsCustomisable(), c.move) << c.layout;
        EXPECT_EQ(e.Find("Thumbstick_camera")->IsCustomisable(), c.camera) << c.layout;
        EXPECT_FALSE(e.Find("Jump")->IsCustomisable()) << c.layout;
        EXPECT_EQ(e.Find("Fire")->IsCustomTouchMapping(), c.fire) << "only a customisable control takes a finger";
        // Switching off has to clear both marks, or a control would go on taking fingers as if it
        // were being edited.
        e.hud.SetHUDControlsCustomizable(false);
        EXPECT_FALSE(e.Find("PauseButton")->IsCustomisable()) << c.layout;
        EXPECT_FALSE(e.Find("Fire")->IsCustomTouchMapping()) << c.layout;
    }
}

TEST(HudCustomMode, TheEditorMovesCustomisableControlsAndLeavesTheOthersPut)
{
    EditorHud e;
    ASSERT_TRUE(e.Load(EditorLayout()));
    e.hud.InitHUDControls();
    HUDControl* crouch = e.Find("crouch");
    HUDControl* jump = e.Find("Jump");
    e.hud.SetCustomMode(true);
    // A frame of the editor before the finger comes down (a switched-off control keeps the
    // last touch it refused until it sees none).
    e.Frame();
    EXPECT_TRUE(e.hud.IsCustomMode());
    EXPECT_TRUE(e.hud.GetEngine()->GetRoot()->IsInCustom());
    EXPECT_TRUE(jump->IsInCustom()) << "the whole tree is in the editor";
    e.Drag({800, 500}, {600, 300}, 2);
    // The finger came down on the control's own position, so the control ends exactly where the
    // finger does.
    EXPECT_EQ(crouch->GetAbsolutePosition(), V(600, 300));
    e.tracker.touchEnded({600, 300}, 2);
    e.Frame();
    EXPECT_EQ(crouch->GetAbsolutePosition(), V(600, 300)) << "it stays where it was let go";
    // Jump is in the editor like the rest of the tree, but being in the editor is not enough to be
    // moved.
    e.Drag({100, 100}, {300, 200}, 3);
    EXPECT_EQ(jump->GetAbsolutePosition(), V(100, 100)) << "not one of the movable controls";
    e.tracker.touchEnded({300, 200}, 3);
    e.Frame();

    e.hud.SetCustomMode(false);
    EXPECT_FALSE(e.hud.IsCustomMode());
    EXPECT_FALSE(crouch->IsInCustom());
    // The same gesture from crouch's new place, now outside the editor: the control has to stay
    // put.
    e.Drag({600, 300}, {700, 400}, 4);
    EXPECT_EQ(crouch->GetAbsolutePosition(), V(600, 300));
}

// What play leaves on the controls does not take the editor's first drag: a control switched
// off, a finger released at the player's death, a finger lifted from another control while the
// game was paused (the same touch id comes back: a mouse has one).
TEST(HudCustomMode, TheEditorsFirstDragMovesTheControlUnderTheFingerWhateverPlayLeft)
{
    // Each case leaves some trace of play on the controls; the drag that follows is the same for
    // all of them.
    struct Case {
        char const* what;
        std::function<void(EditorHud&)> play;
    };
    // A finger that lifts while nothing updates the controls.
    auto liftUnseen = [](EditorHud& e, V at) {
        // Only the tracker advances here, for 12 x 33 = 396 ms. The engine gets no update, so the
        // controls cannot notice that the finger has gone.
        e.tracker.touchEnded(at, 1);
        for (int frame = 0; frame < 12; ++frame) {
            e.now += 33;
            e.tracker.update(e.now);
        }
    };
    Case const cases[] = {
        {"switched off", [](EditorHud& e) { e.hud.DesactivateElement(3); }},
        {"released at death",
         [&](EditorHud& e) {
             // Id 1 is also the id of the editor's drag below, so a control still remembering this
             // touch could mistake the new one for it.
             e.tracker.touchBegan({800, 500}, 1);
             e.Frame();
             e.hud.ReleaseAllControls();
             e.Frame();
             liftUnseen(e, {800, 500});
         }},
        {"lifted from another control during the pause",
         [&](EditorHud& e) {
             e.tracker.touchBegan({150, 500}, 1);
             e.Frame();
             ASSERT_TRUE(e.Find("PauseButton")->HasTouch());
             liftUnseen(e, {150, 500});
         }},
    };
    for (Case const& c : cases) {
        EditorHud e;
        HudLayoutControl root = EditorLayout();
        // Crouch starts switched off in the shared layout. It is switched on here so that each
        // case begins from a control in normal play.
        root.children[0].activeAtStart = root.children[0].visibleAtStart = true;
        root.children.push_back(Button("PauseButton", 150, 500));
        ASSERT_TRUE(e.Load(root));
        e.hud.InitHUDControls();
        c.play(e);
        e.hud.SetCustomMode(true);
        // No frame runs between entering the editor and this touch, unlike in the test above: the
        // very first drag has to work.
        e.Drag({800, 500}, {600, 300}, 1);
        EXPECT_EQ(e.Find("crouch")->GetAbsolutePosition(), V(600, 300)) << c.what;
        // Pause held the same touch id in the last case, so it would be the one to move if the old
        // touch still counted.
        EXPECT_EQ(e.Find("PauseButton")->GetAbsolutePosition(), V(150, 500)) << c.what;
    }
}

TEST(HudCustomMode, TheArrangementMadeInTheEditorIsSavedWholeAndComesBack)
{
    vntest::TempDir dir;
    EditorHud e;
    e.hud.m_saveFolder = dir.Path() + "/";
    // One layout for each hand; the current index is 0, hence the name CustomHud0.bin below.
    ASSERT_TRUE(e.hud.LoadLayoutList(vntools::gamedata::HudLayoutListFile({1}, {2})));
    ASSERT_TRUE(e.Load(EditorLayout()));
    e.hud.InitHUDControls();
    e.hud.SetCustomMode(true);
    e.Drag({850, 300}, {500, 200}, 1);
    e.tracker.touchEnded({500, 200}, 1);
    e.Frame();
    ASSERT_EQ(e.Find("Fire")->GetAbsolutePosition(), V(500, 200));
    ASSERT_TRUE(e.hud.SaveHUDPositions());
    std::string const file = dir.Path() + "/CustomHud0.bin";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp")) << "the temporary file was renamed over it";
    e.hud.SetCustomMode(false);

    // A later save that cannot write its temporary file leaves the saved arrangement whole.
    std::string const saved = vntest::ReadFile(file);
    // A directory standing under the temporary file's name keeps that file from being opened for
    // writing, which makes the save fail before it reaches the real one.
    std::filesystem::create_directory(file + ".tmp");
    // Moved first, so that the file would differ from the saved copy if the failed save had
    // touched it.
    e.hud.GetEngine()->FindControlByName("Fire")->SetRelativePosition({1, 1});
    EXPECT_FALSE(e.hud.SaveHUDPositions());
    EXPECT_EQ(vntest::ReadFile(file), saved);
    std::filesystem::remove(file + ".tmp");

    // Reset returns Fire to the layout's place without touching the file; the next InitHUDControls
    // reads the file and applies it again.
    e.hud.ResetHUDPositions();
    EXPECT_EQ(e.Find("Fire")->GetAbsolutePosition(), V(850, 300));
    e.hud.InitHUDControls();
    EXPECT_EQ(e.Find("Fire")->GetAbsolutePosition(), V(500, 200)) << "the saved arrangement again";
}

TEST(HudCustomMode, TheHudHoldsTheScreenOutsideTheInGameMenu)
{
    // No layout is loaded, so the answer rests on the menu flag alone.
    EditorHud e;
    EXPECT_TRUE(e.hud.IsHudElementOnTop()) << "no menu over it";
    e.hud.SetInInGameMenu(true);
    EXPECT_FALSE(e.hud.IsHudElementOnTop());
    e.hud.SetInInGameMenu(false);
    EXPECT_TRUE(e.hud.IsHudElementOnTop());
}

TEST(HudReleaseAllControls, FingersOnTheControlsCountForNothingUntilLifted)
{
    EditorHud e;
    HudLayoutControl root = EditorLayout();
    root.children.push_back(StickLayout("Thumbstick_move"));
    ASSERT_TRUE(e.Load(root));
    e.hud.InitHUDControls();
    auto* stick = dynamic_cast<Thumbstick*>(e.Find("Thumbstick_move"));
    ASSERT_NE(stick, nullptr);
    HUDControl* fire = e.Find("Fire");
    HUDControl* jump = e.Find("Jump");
    // Finger 1 stays down after the drag, 80 to the right of where it started, so the stick is
    // still pushed when the release comes.
    e.Drag({200, 400}, {280, 400}, 1);
    e.tracker.touchBegan({850, 300}, 2);
    e.tracker.touchBegan({100, 100}, 3);
    e.Frame();
    ASSERT_TRUE(fire->HasTouch());
    ASSERT_TRUE(e.hud.IsThumbstickDown());
    ASSERT_GT(stick->Get_Thumbstick_AxisValues().X, 0.5f);

    e.hud.ReleaseAllControls();
    // The fingers are still down in the tracker during this frame; the controls must not simply
    // pick them up again.
    e.Frame();
    EXPECT_FALSE(fire->HasTouch());
    EXPECT_FALSE(e.hud.IsThumbstickDown());
    EXPECT_EQ(stick->Get_Thumbstick_AxisValues(), V(0, 0)) << "the player stops though the finger stays";
    EXPECT_TRUE(jump->HasTouch()) << "a control outside the list keeps its finger";
    // Moving the held finger must not revive the stick either; only lifting it ends the wait.
    e.tracker.touchMoved({300, 400}, 1);
    e.Frame();
    EXPECT_EQ(stick->Get_Thumbstick_AxisValues(), V(0, 0));

    // Lifted and put down again, the fingers count once more.
    e.tracker.touchEnded({300, 400}, 1);
    e.tracker.touchEnded({850, 300}, 2);
    e.Frame();
    // The new touches carry new ids. The frames inside the Drag below also deliver touch 4 to the
    // fire button.
    e.tracker.touchBegan({850, 300}, 4);
    e.Drag({200, 400}, {280, 400}, 5);
    EXPECT_TRUE(fire->HasTouch());
    EXPECT_TRUE(e.hud.IsThumbstickDown());
    EXPECT_GT(stick->Get_Thumbstick_AxisValues().X, 0.5f);
}

TEST(HudReleaseAllControls, TheSprintFingerIgnoredGivesNothingUntilLifted)
{
    EditorHud e;
    HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    root.children.push_back(StickLayout("sprint"));
    ASSERT_TRUE(e.Load(root));
    auto* sprint = dynamic_cast<Thumbstick*>(e.Find("sprint"));
    ASSERT_NE(sprint, nullptr);
    EXPECT_FALSE(e.hud.IgnoringCurrentSprintTouch());
    e.Drag({200, 400}, {280, 400}, 1);
    ASSERT_GT(sprint->Get_Thumbstick_AxisValues().X, 0.5f);
    e.hud.IgnoreCurrentSprintTouch();
    EXPECT_TRUE(e.hud.IgnoringCurrentSprintTouch());
    // The finger slides through 290, 291 and 292. Each frame has to keep ignoring it, so movement
    // does not count as a new touch.
    for (int frame = 0; frame < 3; ++frame) {
        e.tracker.touchMoved({290.0f + static_cast<float>(frame), 400}, 1);
        e.Frame();
        EXPECT_TRUE(e.hud.IgnoringCurrentSprintTouch()) << frame;
        EXPECT_EQ(sprint->Get_Thumbstick_AxisValues(), V(0, 0)) << frame;
    }
    e.tracker.touchEnded({292, 400}, 1);
    e.Frame();
    EXPECT_FALSE(e.hud.IgnoringCurrentSprintTouch()) << "a new finger sprints again";
    // A HUD without any layout has no sprint control to ask and answers false.
    Hud bare(ReferenceScreen());
    EXPECT_FALSE(bare.IgnoringCurrentSprintTouch()) << "no sprint control";
}

TEST(HudElements, TheWholeHudGoesOffAndOnAndAnElementResets)
{
    EditorHud e;
    HudLayoutControl root = EditorLayout();
    root.children.push_back(Button("PauseButton", 900, 40));
    ASSERT_TRUE(e.Load(root));
    e.hud.InitHUDControls();
    // A blinking element is part of the starting state, so switching the HUD off and on is also
    // tried with a blink under way.
    e.hud.StartBlink(2, false);
    e.hud.DeactivateHud();
    EXPECT_FALSE(e.hud.IsHudActive());
    for (int id = 0; id < HudElementTable::kCount; ++id) {
        EXPECT_EQ(e.hud.GetHudElementState(id), HudElementTable::kDeactivated) << id;
        EXPECT_FALSE(e.hud.IsElementActive(id)) << id;
    }
    EXPECT_FALSE(e.Find("Fire")->IsVisible());
    EXPECT_FALSE(e.Find("PauseButton")->IsActive());
    // Switching off goes through the element table, so a control that is not in it keeps working.
    EXPECT_TRUE(e.Find("Jump")->IsActive()) << "not an element";
    e.hud.ActivateHud();
    EXPECT_TRUE(e.hud.IsHudActive());
    for (int id = 0; id < HudElementTable::kCount; ++id)
        EXPECT_EQ(e.hud.GetHudElementState(id), HudElementTable::kActive) << id;
    EXPECT_TRUE(e.Find("crouch")->IsActive());
    EXPECT_TRUE(e.Find("PauseButton")->IsVisible());
    e.Frame();

    // A reset element is on again, not blinking, without the finger it held.
    HUDControl* fire = e.Find("Fire");
    // The button is made to hold a finger and to blink at once, so that the reset has both to
    // undo.
    e.tracker.touchBegan({850, 300}, 1);
    e.Frame();
    ASSERT_TRUE(fire->HasTouch());
    e.hud.StartBlink(6, false);
    ASSERT_TRUE(fire->IsBlinking());
    e.hud.ResetElement(6);
    EXPECT_EQ(e.hud.GetHudElementState(6), HudElementTable::kActive);
    EXPECT_TRUE(fire->IsActive());
    EXPECT_FALSE(fire->IsBlinking());
    EXPECT_TRUE(e.hud.IsElementActive(6));
    EXPECT_FALSE(fire->HasTouch());
    // (-1, -1) is the touch position of a control without a finger. The finger itself is still
    // down in the tracker.
    EXPECT_EQ(fire->GetTouchPosition(), V(-1, -1));
    // Ids on either side of the table; the calls only have to return.
    for (int id : {-1, 13})
        e.hud.ResetElement(id);
}

TEST(HudSensitivity, TheOptionsSlidersReachTheCameraSticksWhileTheHudLives)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    // Set before any HUD exists, so the first checks show that a HUD picks up the current settings
    // when it starts.
    settings.SetCameraSpeed(0.25f);
    settings.SetGyroCameraSpeed(0.4f);
    HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    int x = 100;
    for (char const* name : {"Thumbstick_camera", "sprint", "Thumbstick_camera2", "Thumbstick_camera3", "Thumbstick_move"}) {
        root.children.push_back(CameraStick(name, x));
        x += 200;
    }
    // The cast is unchecked: it relies on the layout giving the name with "Pad" to a control of
    // the pad type.
    auto pad = [](EditorHud& e, char const* stick) {
        return static_cast<TouchPad*>(e.Find((std::string(stick) + "Pad").c_str()));
    };
    {
        EditorHud e;
        ASSERT_TRUE(e.Load(root));
        e.hud.InitHUDControls();
        EXPECT_FLOAT_EQ(e.hud.GetThumbstickCameraSensitivityScale(), 0.25f) << "the setting as the layout starts";
        EXPECT_FLOAT_EQ(e.hud.GetGyroSensitivityFactor(), 0.4f);
        // Changed while the HUD lives, with no second InitHUDControls: the new values have to
        // reach the sticks by themselves.
        settings.SetCameraSpeed(0.75f);
        settings.SetGyroCameraSpeed(1.5f);
        struct Case {
            char const* stick;
            float sensitivity;
        } const cases[] = {
            // minimum 0 + 0.75 x (2 - 0)
            {"Thumbstick_camera", 1.5f},
            {"sprint", 1.5f},
            {"Thumbstick_camera2", 1.5f},
            {"Thumbstick_camera3", 1.5f},
        };
        for (Case const& c : cases) {
            EXPECT_FLOAT_EQ(pad(e, c.stick)->GetSensitivity().X, c.sensitivity) << c.stick;
            EXPECT_FLOAT_EQ(pad(e, c.stick)->GetSensitivity().Y, c.sensitivity) << c.stick;
        }
        // The movement pad has the same range as the others, so a value of 1.5 here would mean the
        // camera scale had been applied to it too.
        EXPECT_NE(pad(e, "Thumbstick_move")->GetSensitivity().X, 1.5f) << "the movement stick is not a camera stick";
        EXPECT_FLOAT_EQ(e.hud.GetThumbstickCameraSensitivityScale(), 0.75f);
        EXPECT_FLOAT_EQ(e.hud.GetGyroSensitivityFactor(), 1.5f);
    }
    // The settings outlive the HUD: the sliders no longer reach it.
    settings.SetCameraSpeed(0.5f);
    // The HUD was destroyed at the end of the block above, so a change must no longer call into
    // it.
    settings.SetGyroCameraSpeed(0.5f);
    // The speed is kept as a whole percentage: 0.5 x 100 = 50. The setter still does its own work
    // with no HUD there.
    EXPECT_EQ(settings.m_cameraSpeed, 50);
}
