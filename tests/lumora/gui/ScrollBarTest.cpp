/*
 * Checks a scroll bar's range, thumb geometry, input handling and saved settings. Most tests share
 * a fixture with a vertical bar whose parent records change events, and they send events straight
 * to the bar or to its end buttons. Drawing is part of the behaviour: it refreshes the thumb
 * rectangle that a press is compared with, and it carries out the repeated steps of a held tray
 * press. Tests that depend on this draw first and move a hand-set clock between draws. Setting
 * values from code raises no event, while user input does.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIScrollBar.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace lumora;
using namespace lumora::gui;

namespace {

using guitest::HandClock;

// A vertical bar 20 wide and 100 high at (10, 10): buttons of 20, the thumb runs 40 pixels.
struct BarWorld {
    // The members are built in the order W, Parent, Bar, since each one needs those before it. The
    // bar has the recorder as its parent, so its change events arrive there.
    BarWorld()
        : Parent(new guitest::EventRecorder(W.Env.get(), GUI_EVENT_SCROLL_BAR_CHANGED)),
          Bar(new CGUIScrollBar(false, W.Env.get(), Parent.get(), 5, {10, 10, 30, 110}))
    {
    }
    int changes() const { return static_cast<int>(Parent->Callers.size()); }

    guitest::GUIWorld W;
    boost::intrusive_ptr<guitest::EventRecorder> Parent;
    boost::intrusive_ptr<CGUIScrollBar> Bar;
};

} // namespace

TEST(GUIScrollBar, a_new_bar_has_its_defaults_and_two_enabled_buttons_at_its_ends)
{
    BarWorld b;
    EXPECT_EQ(b.Bar->getPos(), 0);
    EXPECT_EQ(b.Bar->getMax(), 100);
    EXPECT_EQ(b.Bar->getSmallStep(), 10);
    EXPECT_EQ(b.Bar->getLargeStep(), 50);
    ASSERT_NE(b.Bar->getUpButton(), nullptr);
    ASSERT_NE(b.Bar->getDownButton(), nullptr);
    EXPECT_TRUE(b.Bar->getUpButton()->isEnabled());
    EXPECT_TRUE(b.Bar->getUpButton()->isSubElement());
    EXPECT_FALSE(b.Bar->getUpButton()->isTabStop());
    EXPECT_TRUE(b.Bar->isTabStop());
    // The buttons are squares with the bar's short side, 20 here and 16 for the horizontal bar
    // below, whose second button therefore starts at 200 - 16 = 184.
    EXPECT_EQ(b.Bar->getUpButton()->getRelativePosition(), core::rect<int>(0, 0, 20, 20));
    EXPECT_EQ(b.Bar->getDownButton()->getRelativePosition(), core::rect<int>(0, 80, 20, 100));
    EXPECT_EQ(b.Bar->getChildren().size(), 2u);

    auto horizontal = b.W.Env->addScrollBar(true, {0, 0, 200, 16});
    auto* h = static_cast<CGUIScrollBar*>(horizontal.get());
    EXPECT_EQ(h->getUpButton()->getRelativePosition(), core::rect<int>(0, 0, 16, 16));
    EXPECT_EQ(h->getDownButton()->getRelativePosition(), core::rect<int>(184, 0, 200, 16));
    EXPECT_STREQ(horizontal->getTypeName(), "scrollBar");
}

TEST(GUIScrollBar, max_steps_and_position_are_clamped_without_events)
{
    BarWorld b;
    b.Bar->setPos(150);
    EXPECT_EQ(b.Bar->getPos(), 100);
    b.Bar->setPos(-3);
    EXPECT_EQ(b.Bar->getPos(), 0);
    b.Bar->setPos(60);
    // Zero and a negative maximum both end as 0, which pulls the position down from 60 and
    // disables both buttons, as there is nothing left to scroll.
    for (int max : {0, -5}) {
        b.Bar->setMax(max);
        EXPECT_EQ(b.Bar->getMax(), 0);
        EXPECT_EQ(b.Bar->getPos(), 0);
        EXPECT_FALSE(b.Bar->getUpButton()->isEnabled());
        EXPECT_FALSE(b.Bar->getDownButton()->isEnabled());
    }
    b.Bar->setMax(30);
    EXPECT_TRUE(b.Bar->getDownButton()->isEnabled());
    // Steps below 1 are not taken over, and the bar still has 10 and 50 afterwards.
    b.Bar->setSmallStep(0);
    b.Bar->setLargeStep(-1);
    EXPECT_EQ(b.Bar->getSmallStep(), 10);
    EXPECT_EQ(b.Bar->getLargeStep(), 50);
    EXPECT_EQ(b.changes(), 0);
}

TEST(GUIScrollBar, thumb_runs_between_the_buttons)
{
    BarWorld b;
    // The draw position is the middle of the thumb, counted from the end of the upper button. Of
    // the 100 pixels the buttons take 40 and the thumb 20, which leaves a run of 40, so the middle
    // goes from 10 to 50.
    EXPECT_EQ(b.Bar->getDrawPos(), 10);
    EXPECT_EQ(b.Bar->getDrawHeight(), 20);
    b.Bar->draw();
    // The thumb's top is 10 for the bar, 20 for the button and 10 for the draw position, less half
    // the thumb: 40 - 10 = 30. The rectangle changes with draw, not with setPos, hence the draw
    // calls before each check.
    EXPECT_EQ(b.Bar->getSliderRect(), core::rect<int>(10, 30, 30, 50));
    b.Bar->setPos(100);
    EXPECT_EQ(b.Bar->getDrawPos(), 50);
    b.Bar->draw();
    EXPECT_EQ(b.Bar->getSliderRect(), core::rect<int>(10, 70, 30, 90));
    b.Bar->setMax(0);
    b.Bar->draw();
    EXPECT_EQ(b.Bar->getSliderRect(), core::rect<int>(10, 10, 30, 110)) << "no thumb: the whole bar";
    EXPECT_EQ(b.Bar->getPosFromMousePos(0, 40), 0);
    b.Bar->setMax(100);
    // Screen y = 60 is 50 below the bar's top. Taking off 30 for the button and half a thumb
    // leaves 20 of the 40 pixels, so 50. At y = 10 the same sum is (0 - 30) / 40 * 100 = -75, and
    // callers have to clamp it.
    EXPECT_EQ(b.Bar->getPosFromMousePos(0, 60), 50);
    EXPECT_EQ(b.Bar->getPosFromMousePos(0, 10), -75) << "not clamped";
}

TEST(GUIScrollBar, end_buttons_step_and_always_report)
{
    BarWorld b;
    IGUIButton* up = b.Bar->getUpButton();
    // The click goes to the button itself, and the bar acts on it as the button's parent. The
    // event that leaves the bar names the bar as its caller, not the button.
    up->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 15));
    up->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 20, 15));
    EXPECT_EQ(b.Bar->getPos(), 0);
    EXPECT_EQ(b.changes(), 1) << "reported although the position stayed";
    IGUIButton* down = b.Bar->getDownButton();
    down->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 100));
    down->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 20, 100));
    EXPECT_EQ(b.Bar->getPos(), 10);
    EXPECT_EQ(b.changes(), 2);
    EXPECT_EQ(b.Parent->Callers.back(), b.Bar.get());
}

TEST(GUIScrollBar, key_table_moves_the_position_and_reports_changes)
{
    struct Case {
        int key, start, after;
        bool consumed;
        int changes;
    };
    // Keys 36 and 39 go back a small step, 37 and 38 forward; 82 and 83 jump to the ends; 84 and
    // 85 move a large step. Results are clamped, so 30 - 50 gives 0 and 80 + 50 gives 100. A
    // handled key is consumed even when the position stays, but then, unlike the end buttons, it
    // reports nothing. Key 40 is not handled.
    const Case cases[] = {
        {36, 50, 40, true, 1},  {39, 50, 40, true, 1},  {37, 50, 60, true, 1}, {38, 50, 60, true, 1},
        {82, 50, 0, true, 1},   {83, 50, 100, true, 1}, {83, 100, 100, true, 0}, {84, 30, 0, true, 1},
        {85, 30, 80, true, 1},  {85, 80, 100, true, 1}, {36, 0, 0, true, 0},  {40, 50, 50, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.start);
        BarWorld b;
        b.Bar->setPos(c.start);
        EXPECT_EQ(b.Bar->OnEvent(guitest::key(c.key)), c.consumed);
        EXPECT_EQ(b.Bar->getPos(), c.after);
        EXPECT_EQ(b.changes(), c.changes);
        EXPECT_FALSE(b.Bar->OnEvent(guitest::key(c.key, 0, 0, false))) << "releases pass";
    }
}

TEST(GUIScrollBar, tray_press_steps_toward_the_pointer_every_200_ms)
{
    HandClock clock;
    clock.setMs(1000);
    BarWorld b;
    // The press has to be compared with the thumb at 30 to 50, and that rectangle is not known
    // before the first draw.
    b.Bar->draw();
    // y = 70 is 60 below the top: (60 - 30) / 40 * 100 = 75, below the thumb at 30..50.
    EXPECT_TRUE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 70)));
    EXPECT_EQ(b.Bar->getPos(), 0) << "a press alone does not move";
    // The draw does the stepping: the pointer stands for 75, which is more than a large step away
    // from 0, so the bar moves by 50.
    clock.setMs(2000);
    b.Bar->draw();
    EXPECT_EQ(b.Bar->getPos(), 50);
    EXPECT_EQ(b.changes(), 1);
    clock.setMs(2200);
    b.Bar->draw();
    EXPECT_EQ(b.Bar->getPos(), 50) << "not more than 200 ms later";
    clock.setMs(2201);
    b.Bar->draw();
    EXPECT_EQ(b.Bar->getPos(), 75) << "nearer than a large step: onto the pointer";
    // The time is up again, but the position already matches the pointer, so nothing moves and the
    // count of changes stays at 2.
    clock.setMs(2500);
    b.Bar->draw();
    EXPECT_EQ(b.Bar->getPos(), 75);
    EXPECT_EQ(b.changes(), 2);
    EXPECT_TRUE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 20, 70)));
    EXPECT_FALSE(b.Bar->isDragging());
}

TEST(GUIScrollBar, thumb_drag_follows_outside_while_a_tray_drag_stops)
{
    HandClock clock;
    clock.setMs(1000);
    {
        BarWorld b;
        b.Bar->draw();
        EXPECT_TRUE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 40)));
        EXPECT_TRUE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 20, 60)));
        EXPECT_EQ(b.Bar->getPos(), 50);
        // Here x = 200 is far outside the bar, and y = 90 gives (80 - 30) / 40 * 100 = 125, which
        // is clamped to 100.
        EXPECT_TRUE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 200, 90)));
        EXPECT_EQ(b.Bar->getPos(), 100) << "outside, clamped";
        EXPECT_EQ(b.changes(), 2);
        EXPECT_TRUE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 200, 90)));
        EXPECT_FALSE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 20, 40))) << "no longer dragging";
        EXPECT_EQ(b.Bar->getPos(), 100);
    }
    {
        BarWorld b;
        b.Bar->draw();
        b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 100));
        // The move is still consumed, but leaving the bar ends the press, so the draw at 5000
        // makes no step although far more than 200 ms have passed.
        EXPECT_TRUE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 200, 100)));
        clock.setMs(5000);
        b.Bar->draw();
        EXPECT_EQ(b.Bar->getPos(), 0) << "the tray press left the bar";
        EXPECT_EQ(b.changes(), 0);
    }
    {
        // A tray press whose pointer reaches the thumb turns into a thumb drag.
        BarWorld b;
        b.Bar->draw();
        b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 100));
        // At y = 45 the pointer is inside the thumb at 30 to 50. From here the position follows
        // the pointer at once, without waiting for a draw; 12.5 is cut to 12.
        b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 20, 45));
        EXPECT_EQ(b.Bar->getPos(), 12) << "(35 - 30) / 40 * 100";
        b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 20, 65));
        EXPECT_EQ(b.Bar->getPos(), 62);
    }
}

TEST(GUIScrollBar, wheel_moves_only_a_focused_bar_and_disabled_passes_all)
{
    BarWorld b;
    b.Bar->setPos(50);
    vnf::MouseEvent wheel = guitest::mouse(vnf::IET_MOUSE_WHEEL, 20, 60);
    wheel.wheel = 1.0f;
    EXPECT_FALSE(b.Bar->OnEvent(wheel));
    EXPECT_EQ(b.Bar->getPos(), 50);
    ASSERT_TRUE(b.W.Env->setFocus(b.Bar.get()));
    EXPECT_TRUE(b.Bar->OnEvent(wheel));
    EXPECT_EQ(b.Bar->getPos(), 40);
    // A float this large does not fit an int, and C++ leaves such a conversion undefined, so the
    // value has to be limited before it becomes a position.
    wheel.wheel = -1e30f;
    EXPECT_TRUE(b.Bar->OnEvent(wheel));
    EXPECT_EQ(b.Bar->getPos(), 100) << "a wild wheel saturates";
    EXPECT_EQ(b.changes(), 2);
    b.Bar->setEnabled(false);
    EXPECT_FALSE(b.Bar->OnEvent(guitest::key(83)));
    EXPECT_FALSE(b.Bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 60)));
    EXPECT_FALSE(b.Bar->isDragging());
}

TEST(GUIScrollBar, factory_and_gui_files_keep_its_settings_and_its_two_buttons)
{
    guitest::GUIWorld w;
    auto made = w.Env->addGUIElement("scrollBar");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getType(), EGUIET_SCROLL_BAR);
    made->remove();
    auto bar = w.Env->addScrollBar(true, {10, 10, 210, 26}, nullptr, 8);
    // The maximum has to come first: with the default of 100, setPos(120) would be clamped.
    bar->setMax(500);
    bar->setPos(120);
    bar->setSmallStep(3);
    bar->setLargeStep(70);
    ASSERT_TRUE(w.Env->saveGUI("bars.xml"));
    w.Env->clear();
    ASSERT_TRUE(w.Env->loadGUI("bars.xml"));
    auto* loaded = static_cast<CGUIScrollBar*>(w.Env->getElementById(8));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getMax(), 500);
    EXPECT_EQ(loaded->getPos(), 120);
    EXPECT_EQ(loaded->getSmallStep(), 3);
    EXPECT_EQ(loaded->getLargeStep(), 70);
    // Buttons written to the file would be loaded on top of the two that the constructor makes,
    // giving four children.
    EXPECT_EQ(loaded->getChildren().size(), 2u) << "the buttons are not saved as children";
    EXPECT_EQ(loaded->getDownButton()->getRelativePosition(), core::rect<int>(184, 0, 200, 16))
        << "laid out horizontally";
}
