/*
 * Checks that a modal screen refuses focus to elements outside it, starts blinking when it
 * refuses, and disappears with its last child. Time is set by hand through the timer, because the
 * blink state depends on the time since the last refusal.
 */
#include "GUITestSupport.h"

#include "lumora/gui/windows/CGUIModalScreen.h"
#include "lumora/gui/windows/IGUIWindow.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;

TEST(GUIModalScreen, keeps_the_focus_inside_and_blinks_when_refusing)
{
    guitest::GUIWorld w;
    auto outside = w.Env->addButton({500, 400, 600, 450});
    auto window = w.Env->addWindow({100, 100, 300, 200}, true, L"modal");
    // Asking for a modal window puts a screen between it and the root, so the window's parent is
    // the screen.
    auto* screen = static_cast<CGUIModalScreen*>(window->getParent());
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->getTypeName(), "modalScreen");
    EXPECT_EQ(screen->getAbsolutePosition(), core::rect<int>(0, 0, 640, 480));
    EXPECT_EQ(w.Env->getFocus(), window.get()) << "a new child takes the focus";

    os::Timer::setTime(1000);
    EXPECT_FALSE(w.Env->setFocus(outside.get()));
    EXPECT_EQ(w.Env->getFocus(), window.get());
    EXPECT_EQ(screen->getBlinkStart(), 1000u);
    auto inner = w.Env->addButton({10, 30, 60, 50}, window.get());
    EXPECT_TRUE(w.Env->setFocus(inner.get())) << "inside is allowed";

    os::Timer::setTime(2000);
    // The point (5, 5) is on the screen but outside the window, so the press is swallowed and the
    // blink starts afresh at 2000.
    EXPECT_TRUE(screen->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 5, 5)));
    EXPECT_EQ(screen->getBlinkStart(), 2000u);
    struct Case {
        std::uint32_t at;
        bool on;
    };
    // floor(t / 70) odd within 300 ms: 2030 -> 29 (odd), 2100 -> 30, 2170 -> 31, 2300 -> over.
    const Case cases[] = {{2030, true}, {2100, false}, {2170, true}, {2299, false}, {2310, false}};
    // At 2299 the quotient is 32, so the even count turns the blink off. At 2310 it is 33, which
    // is odd, so there just the 300 ms limit does.
    for (const Case& c : cases)
        EXPECT_EQ(screen->isBlinkOn(c.at), c.on) << c.at;
}

TEST(GUIModalScreen, goes_with_its_last_child_and_saves_nothing)
{
    guitest::GUIWorld w;
    auto screen = w.Env->addModalScreen(nullptr);
    auto a = w.Env->addButton({0, 0, 10, 10}, screen.get());
    auto b = w.Env->addButton({0, 20, 10, 30}, screen.get());
    a->remove();
    EXPECT_EQ(screen->getParent(), w.Env->getRootGUIElement());
    b->remove();
    EXPECT_EQ(screen->getParent(), nullptr);
    auto attributes = w.Fs->createEmptyAttributes(nullptr);
    screen->serializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(attributes->getAttributeCount(), 0);
}
