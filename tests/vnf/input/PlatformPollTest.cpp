/*
 * Puts made-up platform events into the queue and checks where the frame's poll sends them.
 * Touches become touch pad events for receivers, escape and pause become keyboard events, and
 * other key presses and the window states go to two hook functions. The fixture tests push events,
 * call app.Update, which polls and dispatches, and then read what the receiver and the hooks
 * recorded. The queue and the hook records outlive a single test, so SetUp empties them. The last
 * two tests use the queue and the property lookup without an app.
 */
#include "vnf/input/Gamepad.h"
#include "vnf/input/InputManager.h"
#include "vnf/input/Keyboard.h"

#include "platform/Events.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Test doubles of the game's hooks: they record what the platform poll hands them.
std::vector<int> gTabletEvents;
// The hooks are plain function pointers without a context argument, so they can record only into
// globals.
std::vector<int> gKeys;

int RecordTabletEvent(int state)
{
    gTabletEvents.push_back(state);
    return 0;
}

int RecordKey(int symbol)
{
    gKeys.push_back(symbol);
    return 0;
}

class Touches : public vnf::EventReceiver {
public:
    bool OnEvent(vnf::CoreEvent const& e) override
    {
        // Each type is noted, even those not stored below, so an empty list shows that a platform
        // event caused no framework event at all.
        types.push_back(e.type);
        if (e.type >= vnf::IET_TOUCHPAD_BEGAN && e.type <= vnf::IET_TOUCHPAD_ENDED)
            got.push_back(static_cast<vnf::TouchPadEvent const&>(e));
        if (e.type == vnf::IET_KEY_PRESSED || e.type == vnf::IET_KEY_RELEASED)
            keys.push_back(static_cast<vnf::KeyboardEvent const&>(e));
        return false;
    }
    std::vector<int> types;
    std::vector<vnf::TouchPadEvent> got;
    std::vector<vnf::KeyboardEvent> keys;
};

class PlatformPoll : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must come before any Update, or events left by an earlier test would be polled as
        // part of this one.
        plat::ClearEvents();
        gTabletEvents.clear();
        gKeys.clear();
        app.GetInputMgr()->SetTabletHooks({&RecordTabletEvent, &RecordKey});
        app.GetEventMgr()->AddEventReceiver(&touches, 300);
    }
    void TearDown() override
    {
        app.GetEventMgr()->RemoveEventReceiver(&touches);
        // Drops events that were pushed but not polled, for instance when an ASSERT ended the test
        // early.
        plat::ClearEvents();
    }

    vntest::TestApp app;
    Touches touches;
};

TEST_F(PlatformPoll, TwoTouchesInOneFrameArriveInPlatformOrder)
{
    plat::PushEvent(plat::ScreenTouchEvent(plat::kScreenEventMtouchTouch, 5, 100, 200));
    plat::PushEvent(plat::ScreenTouchEvent(plat::kScreenEventMtouchTouch, 6, 300, 400));
    plat::PushEvent(plat::ScreenTouchEvent(plat::kScreenEventMtouchMove, 5, 110, 210));
    plat::PushEvent(plat::ScreenTouchEvent(plat::kScreenEventMtouchRelease, 6, 301, 401));
    // One Update empties the whole queue, not just one event, and delivers in the order of the
    // pushes even though the two touches overlap.
    app.Update();
    ASSERT_EQ(touches.got.size(), 4u);
    EXPECT_EQ(touches.got[0].type, vnf::IET_TOUCHPAD_BEGAN);
    EXPECT_EQ(touches.got[0].touchId, 5u);
    EXPECT_EQ(touches.got[0].position, (vnf::Point<short>{100, 200}));
    EXPECT_EQ(touches.got[1].type, vnf::IET_TOUCHPAD_BEGAN);
    EXPECT_EQ(touches.got[1].touchId, 6u);
    EXPECT_EQ(touches.got[2].type, vnf::IET_TOUCHPAD_MOVED);
    EXPECT_EQ(touches.got[3].type, vnf::IET_TOUCHPAD_ENDED);
    EXPECT_EQ(touches.got[3].source, app.GetInputMgr()->GetGamepad(0));
    EXPECT_EQ(plat::PendingEventCount(), 0);
    auto const* pad = app.GetInputMgr()->GetGamepad(0)->TouchPads()[0];
    // Touch 6 has ended, so touch 5 is the only active one and sits at index 0, with its move as
    // the last point.
    EXPECT_EQ(pad->GetTouchCount(), 1);
    EXPECT_EQ(pad->GetTouchByIndex(0)->GetLastPoint(), (vnf::Point<short>{110, 210}));
}

TEST_F(PlatformPoll, KeyPressReachesTheKeyboardHookOnlyAndIsNotPrinted)
{
    // Capturing covers the Update alone, and GetCapturedStdout must follow to give standard output
    // back to the test run.
    testing::internal::CaptureStdout();
    plat::PushEvent(plat::ScreenKeyEvent('p', true));
    plat::PushEvent(plat::ScreenKeyEvent('p', false));
    plat::PushEvent(plat::ScreenKeyEvent('w', true));
    app.Update();
    std::string out = testing::internal::GetCapturedStdout();
    // The hook gets presses only: the release of 'p' adds no second entry.
    EXPECT_EQ(gKeys, (std::vector<int>{'p', 'w'}));
    EXPECT_EQ(out, "") << "typed text can be a password";
    EXPECT_TRUE(touches.types.empty()) << "the framework keyboard is not fed";
}

TEST_F(PlatformPoll, EscapeAndPauseArePressedAndReleasedAsTheBackAndMenuKeys)
{
    plat::PushEvent(plat::ScreenKeyEvent(plat::kKeySymEscape, true));
    // An ordinary key between the two special ones shows that the poll sorts each event separately
    // within a frame.
    plat::PushEvent(plat::ScreenKeyEvent('q', true));
    plat::PushEvent(plat::ScreenKeyEvent(plat::kKeySymPause, true));
    app.Update();
    auto* keyboard = app.GetInputMgr()->GetKeyboard(0);
    EXPECT_TRUE(keyboard->Buttons()[vnf::InputManager::kKeyBack]->IsDown());
    EXPECT_TRUE(keyboard->Buttons()[vnf::InputManager::kKeyMenu]->IsDown());
    plat::PushEvent(plat::ScreenKeyEvent(plat::kKeySymPause, false));
    plat::PushEvent(plat::ScreenKeyEvent(plat::kKeySymEscape, false));
    // The releases come in a later frame on purpose: both keys must stay down until the platform
    // reports them up.
    app.Update();
    struct Expected {
        int type;
        int key;
    };
    // 54 is the back key, fed by escape, and 53 the menu key, fed by pause. The releases were
    // pushed in the opposite order, hence 53 before 54 in the second half.
    Expected const expected[] = {{vnf::IET_KEY_PRESSED, 54}, {vnf::IET_KEY_PRESSED, 53},
                                 {vnf::IET_KEY_RELEASED, 53}, {vnf::IET_KEY_RELEASED, 54}};
    ASSERT_EQ(touches.keys.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(touches.keys[i].type, expected[i].type) << i;
        EXPECT_EQ(touches.keys[i].keyCode, expected[i].key) << i;
        EXPECT_EQ(touches.keys[i].source, keyboard) << i;
    }
    EXPECT_FALSE(keyboard->Buttons()[vnf::InputManager::kKeyBack]->IsDown());
    EXPECT_EQ(gKeys, (std::vector<int>{'q'})) << "the back and menu keys are not text";
}

TEST_F(PlatformPoll, WindowStatesReachThePauseResumeHook)
{
    struct Case {
        plat::Event event;
        std::vector<int> calls;
    };
    // The hook gets 0 for fullscreen and 1 for thumbnail or invisible. An unknown state such as 7,
    // and the swipe, exit, virtual keyboard and orientation events, must not call it.
    Case const cases[] = {
        {plat::NavigatorWindowStateEvent(plat::kWindowFullscreen), {0}},
        {plat::NavigatorWindowStateEvent(plat::kWindowThumbnail), {1}},
        {plat::NavigatorWindowStateEvent(plat::kWindowInvisible), {1}},
        {plat::NavigatorWindowStateEvent(7), {}},
        {plat::NavigatorEvent(plat::kNavigatorSwipeDown), {}},
        {plat::NavigatorEvent(plat::kNavigatorExit), {}},
        {plat::VirtualKeyboardEvent(plat::kVirtualKeyboardVisible, 300), {}},
        {plat::OrientationEvent(90), {}},
    };
    for (Case const& c : cases) {
        // All cases share one app, so the record is emptied to compare the calls of this event
        // alone.
        gTabletEvents.clear();
        plat::PushEvent(c.event);
        app.Update();
        EXPECT_EQ(gTabletEvents, c.calls) << c.event.domain << "/" << c.event.code << "/"
                                          << c.event.windowState;
    }
    EXPECT_TRUE(touches.types.empty()) << "window states post no framework event";
    EXPECT_EQ(app.GetOrientation(), 1) << "orientation events are not produced";
}

TEST_F(PlatformPoll, MissingHooksDropTheirCalls)
{
    // Empty braces leave both hooks null, so the poll has to test each before calling it. The
    // events are still taken off the queue, or they would pile up.
    app.GetInputMgr()->SetTabletHooks({});
    plat::PushEvent(plat::ScreenKeyEvent('a', true));
    plat::PushEvent(plat::NavigatorWindowStateEvent(plat::kWindowThumbnail));
    app.Update();
    EXPECT_TRUE(gKeys.empty());
    EXPECT_TRUE(gTabletEvents.empty());
    EXPECT_EQ(plat::PendingEventCount(), 0);
}

TEST_F(PlatformPoll, TouchStateIsQueryableAfterTheFrame)
{
    plat::PushEvent(plat::ScreenTouchEvent(plat::kScreenEventMtouchTouch, 1, 10, 20));
    app.Update();
    plat::PushEvent(plat::ScreenTouchEvent(plat::kScreenEventMtouchMove, 1, 15, 25));
    plat::PushEvent(plat::ScreenTouchEvent(plat::kScreenEventMtouchRelease, 1, 16, 26));
    app.Update();
    auto const* pad = app.GetInputMgr()->GetGamepad(0)->TouchPads()[0];
    EXPECT_EQ(pad->GetTouchCount(), 0);
    auto const* t = pad->GetTouchByUniqueID(1);
    ASSERT_NE(t, nullptr);
    // The start, the move and the release each add a point. The release ends the touch, so the
    // count is 0, but its record can still be found by id.
    EXPECT_EQ(t->GetPointCount(), 3);
}

TEST(PlatformEventQueue, GetEventWaitsAtMostItsTimeout)
{
    plat::ClearEvents();
    plat::Event e;
    // An empty queue gives false with or without a wait, while an event already queued is returned
    // even with a timeout of 0.
    EXPECT_FALSE(plat::GetEvent(&e, 0));
    EXPECT_FALSE(plat::GetEvent(&e, 20));
    plat::PushEvent(plat::NavigatorEvent(plat::kNavigatorExit));
    ASSERT_TRUE(plat::GetEvent(&e, 0));
    EXPECT_EQ(e.domain, plat::kDomainNavigator);
    EXPECT_EQ(e.code, plat::kNavigatorExit);
}

TEST(PlatformEventQueue, ScreenPropertiesAreReadOnlyWhereTheEventCarriesThem)
{
    // The lookup returns 0 when the event has the property and -1 when it does not. The last
    // argument is the number of ints to fill: a position needs two, a key symbol one.
    int v[2] = {-9, -9};
    plat::Event key = plat::ScreenKeyEvent('k', true);
    EXPECT_EQ(plat::GetScreenEventProperty(key, plat::kEventPropertyKeySym, v, 1), 0);
    EXPECT_EQ(v[0], 'k');
    EXPECT_EQ(plat::GetScreenEventProperty(key, plat::kEventPropertyPosition, v, 2), -1);
    plat::Event touch = plat::ScreenTouchEvent(plat::kScreenEventMtouchMove, 3, 7, 8);
    EXPECT_EQ(plat::GetScreenEventProperty(touch, plat::kEventPropertyPosition, v, 2), 0);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[1], 8);
    EXPECT_EQ(plat::GetScreenEventProperty(touch, plat::kEventPropertyKeyFlags, v, 1), -1);
    // A navigator event is not a screen event, so even the type property is refused.
    plat::Event nav = plat::NavigatorWindowStateEvent(0);
    EXPECT_EQ(plat::GetScreenEventProperty(nav, plat::kEventPropertyType, v, 1), -1);
}

} // namespace
