// A real user's road to a thumbstick: under a virtual X server of its own, a mouse drag in the
// platform window arrives as framework touches, the touch tracker (registered as the game
// registers it) keeps the point, and the HUD engine gives it to the stick's tip, whose offset
// becomes the stick's deflection; releasing the button recentres the stick. Skipped when Xvfb
// or xdotool is missing. DISPLAY is set only inside this process; every wait is bounded.
#include "HudTestSupport.h"

#include "Hud/Input/Thumbstick.h"
#include "platform/Events.h"
#include "platform/Screen.h"
#include "support/ScopedWindow.h"
#include "support/TestApp.h"
#include "support/Xvfb.h"
#include "vnf/events/EventManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using vntest::FindProgram;
using vntest::RunBounded;
using vntest::ScopedDisplay;
using vntest::ScopedXvfb;

} // namespace

TEST(X11Thumbstick, AMouseDragMovesTheStickAndReleasingRecentresIt)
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

    char const* const kName = "vexmoor-hud-thumbstick-test";
    vntest::ScopedWindow window(kName, 960, 640);
    ASSERT_TRUE(plat::HasWindowSystem());

    vntest::TestApp app;
    hudtest::Rig rig;
    app.GetEventMgr()->AddEventReceiver(&rig.tracker, 200, {});

    using vntools::gamedata::HudLayoutControl;
    HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    HudLayoutControl stick = hudtest::Control(5, "Move", 0, 0, -1, -1);
    HudLayoutControl base = hudtest::Control(6, "Base", 200, 400, 240, 240);
    base.typeText = "Tip";
    base.typeInts = {100, 10, 100, 0, 0, 0, 100, 0, 0, 0};
    HudLayoutControl tip = hudtest::Control(7, "Tip", 0, 0, 60, 60);
    tip.followTouch = true;
    tip.returnHomeOnRelease = true;
    base.children.push_back(tip);
    stick.children.push_back(base);
    root.children.push_back(stick);
    ASSERT_NE(rig.Push(root), nullptr);
    auto* move = static_cast<Thumbstick*>(rig.engine.FindControlByName("Move"));

    // Frames of the game: framework events, the tracker, the engine.
    auto runUntil = [&](std::function<bool()> const& done) {
        auto const deadline = Clock::now() + std::chrono::seconds(10);
        while (!done() && Clock::now() < deadline) {
            app.Update();
            rig.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };

    ASSERT_EQ(RunBounded({xdotool, "search", "--sync", "--onlyvisible", "--name", kName}, std::chrono::seconds(10)),
              0)
        << "the window was not mapped";
    ASSERT_EQ(RunBounded({xdotool, "mousemove", "200", "400", "mousedown", "1", "mousemove", "230", "400",
                          "mousemove", "255", "400"},
                         std::chrono::seconds(10)),
              0);
    EXPECT_TRUE(runUntil([&] { return std::fabs(move->Get_Thumbstick_AxisValues().X - 0.5f) < 1e-4f; }))
        << "axis " << move->Get_Thumbstick_AxisValues().X;
    EXPECT_NEAR(move->Get_Thumbstick_AxisValues().Y, 0.0f, 1e-4f);
    EXPECT_TRUE(rig.engine.FindControlByName("Tip")->HasTouch());

    ASSERT_EQ(RunBounded({xdotool, "mouseup", "1"}, std::chrono::seconds(10)), 0);
    EXPECT_TRUE(runUntil([&] { return move->Get_Thumbstick_AxisValues() == HUDControl::Vec(0, 0); }));
    EXPECT_EQ(rig.engine.FindControlByName("Tip")->GetRelativePosition(), HUDControl::Vec(0, 0));
    app.GetEventMgr()->RemoveEventReceiver(&rig.tracker);
}
