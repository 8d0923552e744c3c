/*
 * Sends mouse, key and focus events to a CGUIButton and checks its pressed state, whether the
 * event was consumed and how many clicks reached its parent. Sequences of actions come from a
 * table: apply turns each one into an event, and a Recorder placed as the button's parent collects
 * the sender of every click. Each table case builds a new GUI world, so no focus or press carries
 * over. The other tests cover focus, disabling, click times, sprites and saving to a GUI file.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIButton.h"
#include "lumora/gui/environment/IGUIElementFactory.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::gui;

namespace {

// Listens for clicks only, so the length of Callers is the number of clicks. It has to be the
// button's parent, because that is where the button sends them.
class Recorder : public guitest::EventRecorder {
public:
    explicit Recorder(IGUIEnvironment* env) : EventRecorder(env, GUI_EVENT_BUTTON_CLICKED) {}
};

// Raw key indices. Confirm and space press the button alike, while cancel takes back a press that
// is still held.
constexpr int kConfirm = 73;
constexpr int kSpace = 55;
constexpr int kCancel = 52;

// Mouse and keys need separate steps because a push button changes at different moments: with the
// mouse when the button is let go, with a key already when it goes down.
enum Step { Down, Up, KeyDown, KeyUp };

struct Action {
    Step step;
    int x; // a mouse position or a raw key index
    bool pressedAfter;
    bool consumed;
    // A running total since the start of the case, not the clicks of this step alone.
    int clicksAfter;
};

struct Case {
    const char* name;
    bool push;
    // Set directly before the first action, so it causes no click.
    bool startPressed;
    std::vector<Action> actions;
};

// Returns what OnEvent returned, that is, whether the event was consumed. The mouse y is fixed at
// 20, between the button's 10 and 30, so x alone decides between inside and outside.
bool apply(CGUIButton& b, const Action& a)
{
    switch (a.step) {
    case Down:
        return b.OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, a.x, 20));
    case Up:
        return b.OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, a.x, 20));
    case KeyDown:
        return b.OnEvent(guitest::key(a.x, 0, 0, true));
    case KeyUp:
        return b.OnEvent(guitest::key(a.x, 0, 0, false));
    }
    return false;
}

} // namespace

// The button covers (10,10)-(60,30); x = 30 is inside, x = 100 outside.
TEST(GUIButton, event_table_gives_the_state_and_the_clicks)
{
    // A click needs a press and a release inside, and both edges count as inside: down at 60 and
    // up at 10 still click. A release without a press is consumed but gives no click. A pressed
    // push button that is let go outside stays pressed. When a key has already released a push
    // button, its key up finds nothing pressed and passes on unconsumed. Cancel has no effect on a
    // push button and passes on as well.
    const std::vector<Case> cases = {
        {"click inside", false, false, {{Down, 30, true, true, 0}, {Up, 30, false, true, 1}}},
        {"released outside", false, false, {{Down, 30, true, true, 0}, {Up, 100, false, true, 0}}},
        {"edge is inside", false, false, {{Down, 60, true, true, 0}, {Up, 10, false, true, 1}}},
        {"up without down", false, false, {{Up, 30, false, true, 0}}},
        {"push button", true, false,
         {{Down, 30, false, true, 0}, {Up, 30, true, true, 1}, {Down, 30, true, true, 1}, {Up, 30, false, true, 2}}},
        {"push outside", true, true, {{Down, 30, true, true, 0}, {Up, 100, true, true, 0}}},
        {"confirm key", false, false, {{KeyDown, kConfirm, true, true, 0}, {KeyUp, kConfirm, false, true, 1}}},
        {"space key", false, false, {{KeyDown, kSpace, true, true, 0}, {KeyUp, kSpace, false, true, 1}}},
        {"push key from up", true, false, {{KeyDown, kConfirm, true, true, 0}, {KeyUp, kConfirm, true, true, 1}}},
        {"push key from down", true, true, {{KeyDown, kConfirm, false, true, 0}, {KeyUp, kConfirm, false, false, 0}}},
        {"cancel held", false, false,
         {{KeyDown, kConfirm, true, true, 0}, {KeyDown, kCancel, false, true, 0}, {KeyUp, kConfirm, false, false, 0}}},
        {"cancel on push", true, true, {{KeyDown, kCancel, true, false, 0}}},
        {"other key", false, false, {{KeyDown, 10, false, false, 0}, {KeyUp, 10, false, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::GUIWorld w;
        boost::intrusive_ptr<Recorder> parent(new Recorder(w.Env.get()));
        boost::intrusive_ptr<CGUIButton> b(new CGUIButton(w.Env.get(), parent.get(), 1, {10, 10, 60, 30}));
        b->setIsPushButton(c.push);
        // Comes after setIsPushButton, so the starting state is applied to a button of the right
        // kind.
        b->setPressed(c.startPressed);
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            SCOPED_TRACE(i);
            const Action& a = c.actions[i];
            EXPECT_EQ(apply(*b, a), a.consumed);
            EXPECT_EQ(b->isPressed(), a.pressedAfter);
            EXPECT_EQ(static_cast<int>(parent->Callers.size()), a.clicksAfter);
        }
        // The button must name itself as the sender, since a parent with several buttons tells
        // them apart that way.
        for (IGUIElement* caller : parent->Callers)
            EXPECT_EQ(caller, b.get());
    }
}

TEST(GUIButton, focused_button_pressed_outside_gives_up_the_focus_and_stops_the_event)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<Recorder> parent(new Recorder(w.Env.get()));
    boost::intrusive_ptr<CGUIButton> b(new CGUIButton(w.Env.get(), parent.get(), 1, {10, 10, 60, 30}));
    EXPECT_TRUE(b->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 30, 20)));
    EXPECT_TRUE(w.Env->hasFocus(b.get()));
    b->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 30, 20));
    parent->Callers.clear();
    // The press outside makes the button drop the focus it took with the first press, yet OnEvent
    // returns false.
    EXPECT_FALSE(b->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 200, 200)));
    EXPECT_FALSE(w.Env->hasFocus(b.get()));
    EXPECT_FALSE(b->isPressed());
}

TEST(GUIButton, losing_the_focus_releases_a_normal_button_only)
{
    guitest::GUIWorld w;
    for (bool push : {false, true}) {
        auto b = w.Env->addButton({10, 10, 60, 30});
        b->setIsPushButton(push);
        b->setPressed(true);
        // Sent straight to the button, without moving any focus. A normal button is released,
        // since the key or mouse up may never reach it; a push button keeps its state, so the
        // expected value equals push.
        b->OnEvent(CGUIEvent(b.get(), nullptr, GUI_EVENT_FOCUS_LOST));
        EXPECT_EQ(b->isPressed(), push);
    }
}

TEST(GUIButton, disabled_and_right_button_events_pass_on)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<Recorder> parent(new Recorder(w.Env.get()));
    boost::intrusive_ptr<CGUIButton> b(new CGUIButton(w.Env.get(), parent.get(), 1, {10, 10, 60, 30}));
    // The trailing 1 selects another mouse button than the default, and the button ignores it.
    EXPECT_FALSE(b->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 30, 20, 1)));
    EXPECT_FALSE(b->isPressed());
    // Once disabled, neither a press inside nor the confirm key changes the state.
    b->setEnabled(false);
    b->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 30, 20));
    b->OnEvent(guitest::key(kConfirm));
    EXPECT_FALSE(b->isPressed());
}

TEST(GUIButton, set_pressed_keeps_the_click_time_when_nothing_changes)
{
    guitest::GUIWorld w;
    auto b = w.Env->addButton({0, 0, 10, 10});
    // The click time is read through the concrete class, so the pointer from addButton is cast.
    auto* c = static_cast<CGUIButton*>(b.get());
    EXPECT_EQ(c->getClickTime(), 0u);
    os::Timer::setTime(500);
    b->setPressed(true);
    EXPECT_EQ(c->getClickTime(), 500u);
    os::Timer::setTime(900);
    // Already pressed, so the time stays at 500 although the timer says 900. The release below is
    // a real change and takes the 900.
    b->setPressed(true);
    EXPECT_EQ(c->getClickTime(), 500u);
    b->setPressed(false);
    EXPECT_EQ(c->getClickTime(), 900u);
}

TEST(GUIButton, add_button_sets_text_tip_tab_stop_and_the_factory_makes_one)
{
    guitest::GUIWorld w;
    auto b = w.Env->addButton({1, 2, 30, 40}, nullptr, 7, L"OK", L"tip");
    EXPECT_STREQ(b->getText(), L"OK");
    EXPECT_EQ(b->getToolTipText(), L"tip");
    EXPECT_EQ(b->getID(), 7);
    EXPECT_STREQ(b->getTypeName(), "button");
    EXPECT_TRUE(b->isTabStop());
    EXPECT_TRUE(b->isDrawingBorder());
    EXPECT_FALSE(b->isPushButton());
    EXPECT_FALSE(b->isAlphaChannelUsed());
    auto made = w.Env->addGUIElement("button");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getType(), EGUIET_BUTTON);
    EXPECT_EQ(made->getParent(), w.Env->getRootGUIElement());
    // The null pointer is never followed; its type only picks the overload for button states.
    // Entry 6 is null and ends the list, so there are six names.
    EXPECT_STREQ(getStringsInternal(static_cast<E_GUI_BUTTON_STATE*>(nullptr))[2], "buttonMouseOver");
    EXPECT_EQ(getStringsInternal(static_cast<E_GUI_BUTTON_STATE*>(nullptr))[6], nullptr);
}

TEST(GUIButton, sprites_are_kept_only_with_a_bank)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<CGUIButton> b(new CGUIButton(w.Env.get(), w.Env->getRootGUIElement(), 1, {0, 0, 10, 10}));
    // Without a sprite bank the index has nothing to refer to, so the call leaves it at -1. The
    // bank must be set first; an empty one is enough, as the index 3 is kept.
    b->setSprite(EGBS_BUTTON_DOWN, 3, video::SColor(0xFF00FF00u), true);
    EXPECT_EQ(b->getButtonSprite(EGBS_BUTTON_DOWN).Index, -1);
    b->setSpriteBank(w.Env->addEmptySpriteBank("b"));
    b->setSprite(EGBS_BUTTON_DOWN, 3, video::SColor(0xFF00FF00u), true);
    EXPECT_EQ(b->getButtonSprite(EGBS_BUTTON_DOWN).Index, 3);
    EXPECT_EQ(b->getButtonSprite(EGBS_BUTTON_DOWN).Color, video::SColor(0xFF00FF00u));
    EXPECT_TRUE(b->getButtonSprite(EGBS_BUTTON_DOWN).Loop);
}

TEST(GUIButton, attributes_survive_a_gui_file)
{
    guitest::GUIWorld w;
    auto push = w.Env->addButton({5, 6, 50, 26}, nullptr, 3, L"push");
    push->setIsPushButton(true);
    push->setPressed(true);
    push->setDrawBorder(false);
    push->setUseAlphaChannel(true);
    auto normal = w.Env->addButton({5, 40, 50, 60}, nullptr, 4, L"normal");
    normal->setPressed(true);
    ASSERT_TRUE(w.Env->saveGUI("buttons.xml"));
    // Empties the environment, so the lookups by id below can find only elements that came from
    // the file.
    w.Env->clear();
    ASSERT_TRUE(w.Env->loadGUI("buttons.xml"));

    // The cast itself checks nothing, so the type is compared right after the null check.
    auto* p = static_cast<CGUIButton*>(w.Env->getElementById(3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getType(), EGUIET_BUTTON);
    EXPECT_STREQ(p->getText(), L"push");
    EXPECT_TRUE(p->isPushButton());
    EXPECT_TRUE(p->isPressed());
    EXPECT_FALSE(p->isDrawingBorder());
    EXPECT_TRUE(p->isAlphaChannelUsed());
    EXPECT_EQ(p->getRelativePosition(), core::rect<int>(5, 6, 50, 26));
    auto* n = static_cast<CGUIButton*>(w.Env->getElementById(4));
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->isPressed()) << "only a push button keeps its pressed state in a file";
    EXPECT_TRUE(n->isDrawingBorder());
    // No image was ever set, and loading must bring that back as no image and an empty rectangle.
    EXPECT_FALSE(n->getImage());
    EXPECT_EQ(n->getImageRect(), core::rect<int>(0, 0, 0, 0));
}
