// Under a virtual X server of its own, a synthetic mouse press in the window arrives as a touch
// event and a key press reaches the keyboard hook. Skipped when Xvfb or xdotool is missing.
// DISPLAY is set only inside this process, and every wait is bounded.
#include "vnf/events/CoreEvent.h"
#include "vnf/input/InputManager.h"

#include "platform/Events.h"
#include "platform/Screen.h"
#include "support/ScopedWindow.h"
#include "support/TestApp.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vntest::FindProgram;
using vntest::RunBounded;
using vntest::ScopedDisplay;
using vntest::ScopedXvfb;

// A global, because the hook is a plain function pointer and has no way to carry a log object. It
// outlives each test, so both tests clear it before they start.
std::vector<int> gKeys;
int RecordKey(int symbol)
{
    gKeys.push_back(symbol);
    return 0;
}

// Keeps copies of the touch events, so they can be examined after the loop that delivers them has
// ended.
class TouchLog : public vnf::EventReceiver {
public:
    bool OnEvent(vnf::CoreEvent const& e) override
    {
        // The cast is unchecked. It holds because the test registers this receiver for the three
        // touch types alone; adding another event type to that list would make it undefined.
        got.push_back(static_cast<vnf::TouchPadEvent const&>(e));
        return false;
    }
    bool Ended() const
    {
        for (auto const& e : got)
            if (e.type == vnf::IET_TOUCHPAD_ENDED)
                return true;
        return false;
    }
    std::vector<vnf::TouchPadEvent> got;
};

TEST(X11Input, SyntheticMousePressArrivesAsTouchAndKeyReachesTheHook)
{
    std::string const xvfb = FindProgram("Xvfb");
    std::string const xdotool = FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // Locals are destroyed in reverse order, so the app goes first, then the window, then the
    // DISPLAY setting, and the server last. Keep this order of declarations, or the window would
    // outlive the server it is connected to.
    ScopedXvfb server(xvfb);
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    ScopedDisplay display(server.Display());
    // Events and recorded keys are state of the whole process, so whatever an earlier test left is
    // dropped before the window exists.
    plat::ClearEvents();
    gKeys.clear();

    char const* const kName = "vnf-x11-touch-test";
    vntest::ScopedWindow window(kName, 640, 480);
    ASSERT_TRUE(plat::HasWindowSystem());

    vntest::TestApp app;
    app.GetInputMgr()->SetTabletHooks({nullptr, &RecordKey});
    TouchLog log;
    app.GetEventMgr()->AddEventReceiver(&log, 300,
                                        {vnf::IET_TOUCHPAD_BEGAN, vnf::IET_TOUCHPAD_MOVED,
                                         vnf::IET_TOUCHPAD_ENDED});

    // With --sync the search waits until a visible window of this name appears. Input sent before
    // that would go to no window and be lost.
    ASSERT_EQ(RunBounded({xdotool, "search", "--sync", "--onlyvisible", "--name", kName},
                  std::chrono::seconds(10)),
              0)
        << "the window was not mapped";
    // One xdotool process runs these steps in order: press at (100, 120), drag to (130, 140),
    // release, then type a. They are screen coordinates, and the same numbers are expected in the
    // events, so the window's corner must lie at the screen's origin.
    ASSERT_EQ(RunBounded({xdotool, "mousemove", "100", "120", "mousedown", "1", "mousemove", "130",
                   "140", "mouseup", "1", "key", "a"},
                  std::chrono::seconds(10)),
              0);

    auto const deadline = Clock::now() + std::chrono::seconds(10);
    // Waits for both results: the key is sent after the release, so stopping at the end of the
    // touch could miss it. Running out of time is no failure by itself; the checks below report
    // what is missing.
    while ((!log.Ended() || gKeys.empty()) && Clock::now() < deadline) {
        app.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app.GetEventMgr()->RemoveEventReceiver(&log);

    // Guards front() and back(), which are undefined on an empty vector. Two is the least a press
    // and a release can give; the number of moves between them is left open.
    ASSERT_GE(log.got.size(), 2u);
    EXPECT_EQ(log.got.front().type, vnf::IET_TOUCHPAD_BEGAN);
    EXPECT_EQ(log.got.front().touchId, 0u);
    EXPECT_EQ(log.got.front().position, (vnf::Point<short>{100, 120}));
    EXPECT_EQ(log.got.back().type, vnf::IET_TOUCHPAD_ENDED);
    EXPECT_EQ(log.got.back().position, (vnf::Point<short>{130, 140}));
    EXPECT_EQ(gKeys, (std::vector<int>{'a'})) << "one press; the release is not passed on";
}

class KeyLog : public vnf::EventReceiver {
public:
    bool OnEvent(vnf::CoreEvent const& e) override
    {
        auto const& key = static_cast<vnf::KeyboardEvent const&>(e);
        // Reduces the event to type and code, so the whole log can be compared with a list of
        // pairs in one step.
        got.push_back({key.type, key.keyCode});
        return false;
    }
    std::vector<std::pair<int, int>> got;
};

TEST(X11Input, EscapeAndPauseInTheWindowAreTheBackAndMenuKeys)
{
    std::string const xvfb = FindProgram("Xvfb");
    std::string const xdotool = FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ScopedXvfb server(xvfb);
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    ScopedDisplay display(server.Display());
    plat::ClearEvents();
    gKeys.clear();

    char const* const kName = "vnf-x11-keys-test";
    vntest::ScopedWindow window(kName, 640, 480);
    ASSERT_TRUE(plat::HasWindowSystem());
    vntest::TestApp app;
    app.GetInputMgr()->SetTabletHooks({nullptr, &RecordKey});
    KeyLog log;
    app.GetEventMgr()->AddEventReceiver(&log, 300, {vnf::IET_KEY_PRESSED, vnf::IET_KEY_RELEASED});
    ASSERT_EQ(RunBounded({xdotool, "search", "--sync", "--onlyvisible", "--name", kName}, std::chrono::seconds(10)), 0)
        << "the window was not mapped";
    // The pointer is put over the window first because an X server whose focus has not been
    // assigned sends keys to the window under the pointer.
    ASSERT_EQ(RunBounded({xdotool, "mousemove", "100", "120", "key", "Escape", "key", "Pause"}, std::chrono::seconds(10)), 0);

    auto const deadline = Clock::now() + std::chrono::seconds(10);
    // Two keys with a press and a release apiece make four events.
    while (log.got.size() < 4 && Clock::now() < deadline) {
        app.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app.GetEventMgr()->RemoveEventReceiver(&log);
    std::vector<std::pair<int, int>> const expected = {{vnf::IET_KEY_PRESSED, vnf::InputManager::kKeyBack},
                                                       {vnf::IET_KEY_RELEASED, vnf::InputManager::kKeyBack},
                                                       {vnf::IET_KEY_PRESSED, vnf::InputManager::kKeyMenu},
                                                       {vnf::IET_KEY_RELEASED, vnf::InputManager::kKeyMenu}};
    // Compares order as well as content: Escape must be released before Pause is pressed. Surplus
    // events fail too if they arrive before the loop ends.
    EXPECT_EQ(log.got, expected);
    EXPECT_TRUE(gKeys.empty()) << "the back and menu keys are not text";
}

} // namespace
