/*
 * Tests the input devices on two levels. Buttons, sticks, touch pads and the key table are driven
 * directly, while the DeviceEvents tests raise events on the devices of a test app, dispatch them,
 * and check both the device state and what a recording receiver got. Raising alone is not enough,
 * so tests that raise events dispatch before they check. InputManager::UpdateFrame opens a frame
 * by resetting the devices that changed in the one before, which is what limits presses, releases
 * and wheel movement to a single frame.
 */
#include "vnf/input/AnalogicStick.h"
#include "vnf/input/Gamepad.h"
#include "vnf/input/InputManager.h"
#include "vnf/input/Keyboard.h"
#include "vnf/input/Mouse.h"
#include "vnf/input/SimpleButton.h"
#include "vnf/input/TouchPad.h"

#include "vnf/console/Console.h"

#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vnf::SimpleButton;

// One row drives a new button through `before`, a frame reset, then `now`. The counts cover `now`
// alone, while wasDown is the state carried over the reset.
struct ButtonCase {
    char const* name;
    std::vector<bool> before; // transitions in the previous frame
    std::vector<bool> now;    // transitions in this frame
    int downCount, upCount;
    bool pressed, released, isDown, wasDown;
};

TEST(SimpleButton, StateAcrossFrames)
{
    // In these rows `pressed` needs a press in a frame that began with the button up, and
    // `released` needs a release in a frame that began with it down. So "released and pressed
    // again" counts one press and one release and ends down, yet reports only the release, while
    // "press and release in one frame" reports only the press.
    ButtonCase const cases[] = {
        {"press and release in one frame", {}, {true, false}, 1, 1, true, false, false, false},
        {"held then released", {true}, {false}, 0, 1, false, true, false, true},
        {"held through the frame", {true}, {}, 0, 0, false, false, true, true},
        {"pressed and still down", {}, {true}, 1, 0, true, false, true, false},
        {"two presses in one frame", {}, {true, false, true, false}, 2, 2, true, false, false,
         false},
        {"released and pressed again", {true}, {false, true}, 1, 1, false, true, true, true},
        {"repeated down changes nothing", {}, {true, true, true}, 1, 0, true, false, true, false},
    };
    for (ButtonCase const& c : cases) {
        SimpleButton b;
        for (bool d : c.before)
            b.UpdateFrame(d);
        // The reset turns the last state of the previous frame into wasDown and drops its counts;
        // without it the transitions in `before` would be counted as well.
        b.ResetFrame();
        for (bool d : c.now)
            b.UpdateFrame(d);
        EXPECT_EQ(b.GetDownCount(), c.downCount) << c.name;
        EXPECT_EQ(b.GetUpCount(), c.upCount) << c.name;
        EXPECT_EQ(b.WasPressed(), c.pressed) << c.name;
        EXPECT_EQ(b.WasReleased(), c.released) << c.name;
        EXPECT_EQ(b.IsDown(), c.isDown) << c.name;
        EXPECT_EQ(b.WasDown(), c.wasDown) << c.name;
    }
}

TEST(SimpleButton, ResetAfterPressAndReleaseClearsTheWord)
{
    SimpleButton b;
    b.UpdateFrame(true);
    b.UpdateFrame(false);
    b.ResetFrame();
    EXPECT_EQ(b.GetState(), 0);
    b.UpdateFrame(true);
    b.ResetFrame();
    // A button held over the reset keeps just the two top bits, 0x8000 and 0x4000: it is down and
    // it was down. The count bits below them are zero.
    EXPECT_EQ(b.GetState(), 0xC000);
}

TEST(SimpleButton, PressCountSaturatesInsteadOfSettingWasDown)
{
    SimpleButton b;
    // 0x4000 + 5 is 16389 presses, but the count has 14 bits and stops at 0x3FFF = 16383. A count
    // that went on would carry into the state bits above it.
    for (int i = 0; i < 0x4000 + 5; ++i) {
        b.UpdateFrame(true);
        b.UpdateFrame(false);
    }
    EXPECT_EQ(b.GetDownCount(), 0x3FFF);
    EXPECT_FALSE(b.WasDown());
}

TEST(AnalogicStick, GlobalDirection)
{
    struct Case {
        float x, y;
        int dir;
    };
    // Directions run clockwise in eighths from 0 at +y, through 2 at +x, 4 at -y and 6 at -x; -1
    // means centred. An axis counts only when it is beyond 0.1 either way: (0.1, 0.5) is plain 0
    // and not the diagonal 1, (0.1, -0.1) is centred, and 0.11 is already enough for 2.
    Case const cases[] = {
        {0.1f, 0.5f, 0},   {0.5f, 0.5f, 1},   {0.5f, 0.0f, 2},  {0.5f, -0.5f, 3},
        {0.0f, -0.5f, 4},  {-0.5f, -0.5f, 5}, {-0.5f, 0.1f, 6}, {-0.5f, 0.5f, 7},
        {0.0f, 0.0f, -1},  {0.1f, -0.1f, -1}, {0.11f, 0.0f, 2},
    };
    for (Case const& c : cases) {
        vnf::AnalogicStick s;
        s.UpdateFrame(c.x, c.y);
        EXPECT_EQ(s.GetGlobalDirection(), c.dir) << c.x << "," << c.y;
    }
}

TEST(TouchPad, SeventyMovesKeepFirstPointAndNewestSixty)
{
    vnf::TouchPad pad;
    ASSERT_TRUE(pad.Update(vnf::IET_TOUCHPAD_BEGAN, 42, 5, 6));
    // The y values are negated so that a mix-up of the two coordinates would show.
    for (short i = 1; i <= 70; ++i)
        ASSERT_TRUE(pad.Update(vnf::IET_TOUCHPAD_MOVED, 42, i, static_cast<short>(-i)));
    auto const* t = pad.GetTouchByUniqueID(42);
    ASSERT_NE(t, nullptr);
    // The starting point is kept apart from the moves: 1 + 60 = 61 points. Moves 1 to 10 are
    // dropped, so for i from 1 up, GetPoint(i) is move 10 + i: point 1 is move 11 and point 60 is
    // move 70.
    EXPECT_EQ(t->GetPointCount(), 61);
    EXPECT_EQ(t->GetFirstPoint(), (vnf::Point<short>{5, 6}));
    EXPECT_EQ(t->GetPoint(0), (vnf::Point<short>{5, 6}));
    EXPECT_EQ(t->GetPoint(1), (vnf::Point<short>{11, -11})) << "oldest kept move";
    EXPECT_EQ(t->GetPoint(60), (vnf::Point<short>{70, -70}));
    EXPECT_EQ(t->GetLastPoint(), (vnf::Point<short>{70, -70}));
}

TEST(TouchPad, EndingTheFirstOfThreeReordersTheActiveTouches)
{
    vnf::TouchPad pad;
    pad.Update(vnf::IET_TOUCHPAD_BEGAN, 1, 0, 0);
    pad.Update(vnf::IET_TOUCHPAD_BEGAN, 2, 0, 0);
    pad.Update(vnf::IET_TOUCHPAD_BEGAN, 3, 0, 0);
    ASSERT_TRUE(pad.Update(vnf::IET_TOUCHPAD_ENDED, 1, 9, 9));
    EXPECT_EQ(pad.GetTouchCount(), 2);
    // The last active touch moves into the place of the ended one, so 1, 2, 3 becomes 3, 2. An
    // index is therefore good only until a touch ends; use the id to follow a touch over time.
    EXPECT_EQ(pad.GetTouchByIndex(0)->GetTouchId(), 3u);
    EXPECT_EQ(pad.GetTouchByIndex(1)->GetTouchId(), 2u);
    EXPECT_EQ(pad.GetTouchByIndex(2), nullptr);
    // The ended touch keeps its record until the slot is reused.
    auto const* ended = pad.GetTouchByUniqueID(1);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->GetLastPoint(), (vnf::Point<short>{9, 9}));
    EXPECT_FALSE(pad.Update(vnf::IET_TOUCHPAD_MOVED, 1, 0, 0)) << "not active any more";
    EXPECT_TRUE(pad.Update(vnf::IET_TOUCHPAD_BEGAN, 4, 1, 1));
    EXPECT_EQ(pad.GetTouchByUniqueID(1), nullptr) << "its slot was reused";
}

// Records the events that reach receivers.
class Recorder : public vnf::EventReceiver {
public:
    // The type decides which cast is valid, so the range checks depend on the touch and mouse
    // enumerators lying next to each other in order. Events are stored as copies, which lets tests
    // read them after the dispatch.
    bool OnEvent(vnf::CoreEvent const& e) override
    {
        types.push_back(e.type);
        if (e.type >= vnf::IET_TOUCHPAD_BEGAN && e.type <= vnf::IET_TOUCHPAD_ENDED)
            touches.push_back(static_cast<vnf::TouchPadEvent const&>(e));
        if (e.type == vnf::IET_KEY_PRESSED || e.type == vnf::IET_KEY_RELEASED)
            keys.push_back(static_cast<vnf::KeyboardEvent const&>(e));
        if (e.type >= vnf::IET_MOUSE_BTN_DOWN && e.type <= vnf::IET_MOUSE_WHEEL)
            mice.push_back(static_cast<vnf::MouseEvent const&>(e));
        return false;
    }
    std::vector<int> types;
    std::vector<vnf::TouchPadEvent> touches;
    std::vector<vnf::KeyboardEvent> keys;
    std::vector<vnf::MouseEvent> mice;
};

class DeviceEvents : public ::testing::Test {
protected:
    // No type list is given here, so `types` takes in events of every kind and an empty list
    // proves that nothing was delivered.
    void SetUp() override { app.GetEventMgr()->AddEventReceiver(&rec, 300); }
    // `rec` is declared after `app` and so is destroyed first; it has to be unregistered before
    // that, or the manager would keep a pointer to a dead receiver.
    void TearDown() override { app.GetEventMgr()->RemoveEventReceiver(&rec); }
    void Dispatch() { app.GetEventMgr()->DispatchEvents(); }
    // One frame: reset what changed last frame, then deliver what was raised.
    void Frame()
    {
        // With the two steps swapped, the reset would wipe the press flags and wheel movement just
        // delivered. UpdateFrame also polls, and what the poll raises goes out in the same
        // Dispatch.
        app.GetInputMgr()->UpdateFrame();
        Dispatch();
    }

    vntest::TestApp app;
    Recorder rec;
};

TEST_F(DeviceEvents, EleventhTouchAndItsMovesAreNotDelivered)
{
    vnf::Gamepad* pad = app.GetInputMgr()->GetGamepad(0);
    // Ids 10 to 110 begin, but the pad holds ten touches, so 110 finds no room.
    for (unsigned id = 1; id <= 11; ++id)
        pad->RaiseTouchEvent(0, vnf::IET_TOUCHPAD_BEGAN, id * 10, 1.0f, 2.0f, true);
    pad->RaiseTouchEvent(0, vnf::IET_TOUCHPAD_MOVED, 110, 3.0f, 3.0f, true);
    pad->RaiseTouchEvent(0, vnf::IET_TOUCHPAD_ENDED, 110, 3.0f, 3.0f, true);
    pad->RaiseTouchEvent(0, vnf::IET_TOUCHPAD_MOVED, 100, 3.0f, 3.0f, true);
    Dispatch();
    // Ten begins plus the move of touch 100. The begin, move and end of touch 110 are all dropped,
    // so receivers never see a move or an end without its begin.
    ASSERT_EQ(rec.touches.size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rec.touches[static_cast<std::size_t>(i)].touchId,
                  static_cast<uint32_t>((i + 1) * 10));
    EXPECT_EQ(rec.touches[10].type, vnf::IET_TOUCHPAD_MOVED);
    EXPECT_EQ(rec.touches[10].touchId, 100u);
    EXPECT_EQ(pad->TouchPads()[0]->GetTouchCount(), 10);
}

TEST_F(DeviceEvents, TouchOnAMissingPadRaisesNothing)
{
    vnf::Gamepad* pad = app.GetInputMgr()->GetGamepad(0);
    // The gamepad has one touch pad, so 1 is the first index past the end and -1 tests the lower
    // bound.
    pad->RaiseTouchEvent(1, vnf::IET_TOUCHPAD_BEGAN, 1, 1.0f, 2.0f, true);
    pad->RaiseTouchEvent(-1, vnf::IET_TOUCHPAD_BEGAN, 1, 1.0f, 2.0f, true);
    Dispatch();
    EXPECT_TRUE(rec.types.empty());
}

TEST_F(DeviceEvents, KeyEventCarriesCharacterAndModifiers)
{
    vnf::Keyboard* kb = app.GetInputMgr()->GetKeyboard(0);
    kb->RaiseButtonEvent(86, true); // shift
    kb->RaiseButtonEvent(30, true);
    kb->RaiseButtonEvent(30, false);
    kb->RaiseButtonEvent(96, true); // outside the keyboard: nothing
    kb->RaiseButtonEvent(-1, true);
    Dispatch();
    ASSERT_EQ(rec.keys.size(), 3u);
    // Letters start at key 10, so key 30 is 'a' + 20 = 'u'. Shift shows only in the modifiers, as
    // bit 1; the character stays lower case.
    EXPECT_EQ(rec.keys[1].character, 'u');
    EXPECT_EQ(rec.keys[1].keyCode, 30);
    EXPECT_EQ(rec.keys[1].modifiers, 1);
    EXPECT_EQ(rec.keys[1].source, kb);
    EXPECT_EQ(rec.keys[2].type, vnf::IET_KEY_RELEASED);
    // The key is up again by now, but the press is still reported because no frame reset has taken
    // place.
    EXPECT_TRUE(kb->Buttons()[30]->WasPressed());
    EXPECT_TRUE(kb->Buttons()[86]->IsDown());
}

TEST(Keyboard, CharacterTable)
{
    vnf::Keyboard kb;
    struct Case {
        int key;
        int ch;
    };
    // The rows sit on the edges of each run: digits at 0 to 9, letters at 10 to 35, digits again
    // at 56 to 65, then single signs. 0 stands for a key without a character, and also for 96, the
    // first code past the keyboard.
    Case const cases[] = {{0, '0'},  {9, '9'},  {10, 'a'}, {35, 'z'}, {36, 0},   {56, '0'},
                          {65, '9'}, {66, '+'}, {67, '-'}, {68, '/'}, {69, '*'}, {70, 0},
                          {71, '.'}, {72, 0},   {73, ' '}, {74, '+'}, {75, '-'}, {76, '.'},
                          {77, '/'}, {78, '#'}, {79, '='}, {80, 0},   {95, 0},   {96, 0}};
    for (Case const& c : cases)
        EXPECT_EQ(kb.GetCharacter(c.key), c.ch) << c.key;
}

TEST_F(DeviceEvents, WheelDeltasAddUpUntilTheNextReset)
{
    vnf::Mouse* mouse = app.GetInputMgr()->GetMouse(0);
    mouse->RaiseMoveEvent(10.0f, 20.0f, false);
    mouse->RaiseWheelEvent(1.5f);
    mouse->RaiseWheelEvent(-0.5f);
    Dispatch();
    // 1.5 - 0.5 = 1.0: the device holds the sum, while each wheel turn is still delivered as its
    // own event.
    EXPECT_FLOAT_EQ(mouse->GetWheel(), 1.0f);
    ASSERT_EQ(rec.mice.size(), 3u);
    // RaiseWheelEvent takes no position; the event gets the one left by the move raised before it.
    EXPECT_EQ(rec.mice[1].position, (vnf::Point<short>{10, 20})) << "filled at dispatch";
    Frame();
    EXPECT_FLOAT_EQ(mouse->GetWheel(), 0.0f);
}

TEST_F(DeviceEvents, MouseButtonTakesTheCursorPosition)
{
    vnf::Mouse* mouse = app.GetInputMgr()->GetMouse(0);
    // Fractions are cut off, not rounded: 33.9 becomes 33. The move must be raised before the
    // button, since the button event takes its position from the cursor.
    mouse->RaiseMoveEvent(33.9f, 44.2f, false);
    mouse->RaiseButtonEvent(0, true);
    Dispatch();
    ASSERT_EQ(rec.mice.size(), 2u);
    EXPECT_EQ(rec.mice[1].position, (vnf::Point<short>{33, 44}));
    EXPECT_TRUE(mouse->Buttons()[0]->IsDown());
    EXPECT_TRUE(mouse->Cursors()[0]->IsInside());
}

TEST_F(DeviceEvents, OutOfRangeButtonChangesNothing)
{
    vnf::Mouse* mouse = app.GetInputMgr()->GetMouse(0);
    // The mouse has buttons 0 to 8, so 9 is the first bad index and 1000 one far outside. Looking
    // up button 9 gives null, so code that indexes with an unchecked number has to test the
    // result.
    mouse->UpdateButton(9, true);
    mouse->UpdateButton(1000, true);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_FALSE(mouse->Buttons()[i]->IsDown());
    EXPECT_EQ(mouse->Buttons()[9], nullptr);
}

// The console sink is a plain function pointer and cannot carry state, so the captured pieces go
// to a global that the test clears first.
std::vector<std::string> gConsoleLines;
void CaptureConsole(char const* piece)
{
    gConsoleLines.emplace_back(piece);
}

TEST_F(DeviceEvents, OutOfRangeIndexIsReportedOncePerElementType)
{
    gConsoleLines.clear();
    // The sink and the output switch are shared by the whole process, so both old values are kept
    // and put back before the checks. The lookups in between use EXPECT, which does not leave the
    // test early.
    auto oldSink = vnf::detail::SetConsoleSink(&CaptureConsole);
    bool oldOutput = vnf::Console::SetOutputDebugString(true);
    vnf::Mouse* mouse = app.GetInputMgr()->GetMouse(0);
    // No other test looks up a stick that is not there, so this is the first such index.
    EXPECT_EQ(mouse->Sticks()[0], nullptr);
    EXPECT_EQ(mouse->Sticks()[3], nullptr);
    EXPECT_EQ(mouse->Sticks()[0], nullptr);
    vnf::Console::SetOutputDebugString(oldOutput);
    vnf::detail::SetConsoleSink(oldSink);
    std::string all;
    // One message may reach the sink in several pieces, so they are joined before searching.
    for (auto const& l : gConsoleLines)
        all += l;
    EXPECT_NE(all.find("operator[] - idx >= mNum"), std::string::npos) << all;
    // The first and the last match are at the same place only if the text occurs once; the check
    // above rules out that it is missing.
    EXPECT_EQ(all.find("operator[]"), all.rfind("operator[]")) << "reported once: " << all;
}

TEST_F(DeviceEvents, GamepadCursorOutReportsTheLastPosition)
{
    vnf::Gamepad* pad = app.GetInputMgr()->GetGamepad(0);
    // Recorder keeps only the type of a cursor event, so this receiver stores the whole event. Its
    // cast needs no check because it is registered for the two cursor types alone.
    struct CursorRec : vnf::EventReceiver {
        std::vector<vnf::GamepadCursorEvent> got;
        bool OnEvent(vnf::CoreEvent const& e) override
        {
            got.push_back(static_cast<vnf::GamepadCursorEvent const&>(e));
            return false;
        }
    } cr;
    app.GetEventMgr()->AddEventReceiver(&cr, 400,
                                        {vnf::IET_GAMEPAD_CURSOR_IN, vnf::IET_GAMEPAD_CURSOR_OUT});
    pad->RaiseCursorVisibilityEvent(3, true, 7, 8);
    // The hide call passes 0, 0, but the event must carry 7, 8, the place where the cursor was
    // last seen.
    pad->RaiseCursorVisibilityEvent(3, false, 0, 0);
    pad->RaiseCursorVisibilityEvent(4, true, 1, 1); // only 4 cursors
    Dispatch();
    ASSERT_EQ(cr.got.size(), 2u);
    EXPECT_EQ(cr.got[1].x, 7);
    EXPECT_EQ(cr.got[1].y, 8);
    EXPECT_FALSE(pad->Cursors()[3]->IsInside());
    app.GetEventMgr()->RemoveEventReceiver(&cr);
}

TEST_F(DeviceEvents, GamepadButtonPressLastsOneFrame)
{
    vnf::Gamepad* pad = app.GetInputMgr()->GetGamepad(0);
    pad->RaiseButtonEvent(0, true);
    pad->RaiseButtonEvent(1, true); // only one button: nothing
    Dispatch();
    EXPECT_TRUE(pad->Buttons()[0]->WasPressed());
    EXPECT_EQ(rec.types, (std::vector<int>{vnf::IET_GAMEPAD_BUTTON_PRESSED}));
    // The reset comes first and turns the press into "was down"; only then can the release count
    // as WasReleased. The second Frame drops that release too.
    Frame(); // the poll releases it
    EXPECT_FALSE(pad->Buttons()[0]->IsDown());
    EXPECT_TRUE(pad->Buttons()[0]->WasReleased());
    Frame();
    EXPECT_EQ(pad->Buttons()[0]->GetState(), 0) << "reset after the frame of its release";
}

TEST_F(DeviceEvents, AccelerometerAndStickEventsUpdateTheDevice)
{
    vnf::Gamepad* pad = app.GetInputMgr()->GetGamepad(0);
    pad->RaiseAccelerometerEvent(0.25f, -0.5f, 9.5f);
    // The event is dropped because there is no stick 0, which is why the list below holds the
    // accelerometer event alone.
    pad->RaiseAnalogicStickEvent(0, 1.0f, 1.0f); // no sticks on this gamepad
    Dispatch();
    EXPECT_FLOAT_EQ(pad->GetAccelerometer().z, 9.5f);
    EXPECT_EQ(rec.types, (std::vector<int>{vnf::IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED}));
}

// Counts resets; marks itself updated several times a frame.
class CountingDevice : public vnf::InputDevice {
public:
    void ResetFrame() override { ++resets; }
    int resets = 0;
};

TEST_F(DeviceEvents, UpdatedDeviceIsResetOnceAtTheStartOfTheNextFrame)
{
    CountingDevice d;
    // The device is not one of the app's own: SetUpdated alone enrols it for the next reset.
    // Repeated calls enrol it once, and the reset takes it off again, so an idle device costs
    // nothing in later frames.
    d.SetUpdated();
    d.SetUpdated();
    d.SetUpdated();
    EXPECT_EQ(d.resets, 0);
    app.GetInputMgr()->UpdateFrame();
    EXPECT_EQ(d.resets, 1);
    app.GetInputMgr()->UpdateFrame();
    EXPECT_EQ(d.resets, 1) << "not updated since";
}

TEST(InputManager, OneDeviceOfEachKind)
{
    vntest::TestApp app;
    vnf::InputManager* im = app.GetInputMgr();
    // The index is ignored: every number leads to the single device of that kind. GetMouseIndex
    // likewise gives 0 even for a keyboard.
    EXPECT_EQ(im->GetGamepad(5), im->GetGamepad(0));
    EXPECT_EQ(im->GetMouse(3), im->GetMouse(0));
    EXPECT_EQ(im->GetMouseIndex(im->GetKeyboard(0)), 0);
    EXPECT_EQ(im->GetKeyboardCount(), 1u);
    EXPECT_STREQ(im->GetGamepad(0)->GetRtti()->name, "TabletController");
    EXPECT_STREQ(im->GetGamepad(0)->GetRtti()->base->name, "Gamepad");
    EXPECT_EQ(im->GetGamepad(0)->GetRtti()->tag, 0x72747469u);
    EXPECT_EQ(im->GetGamepad(0)->TouchPads().GetCount(), 1u);
    EXPECT_EQ(im->GetGamepad(0)->Cursors().GetCount(), 4u);
    EXPECT_EQ(im->GetGamepad(0)->Sticks().GetCount(), 0u);
}

TEST(InputManager, AccelerometerFrequency)
{
    struct Case {
        float interval;
        unsigned ms;
    };
    // The interval is in seconds and the result in milliseconds, rounded up to the next step: 0.03
    // s is 30 ms and gives 50, 0.35 s gives 400. A value on a step stays there, as 0.9 s does at
    // 900, and zero or negative intervals give the shortest step, 25.
    Case const cases[] = {{0.0f, 25},  {0.025f, 25}, {0.03f, 50},   {0.1f, 100},
                          {0.35f, 400}, {0.9f, 900},  {0.95f, 1000}, {-1.0f, 25}};
    for (Case const& c : cases)
        EXPECT_EQ(vnf::GetAccelerometerFrequency(c.interval), c.ms) << c.interval;
}

} // namespace
