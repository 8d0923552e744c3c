/*
 * Drives a check box with hand-built mouse, key and focus events and checks whether each event is
 * consumed and what state it leaves. The first test runs a table: every case gets a fresh world,
 * and a recorder as parent collects the callers of the changed event so that reports can be
 * counted after each step. The other tests cover focus and check time, a disabled box, and
 * creation through the environment followed by saving and loading.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUICheckBox.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::gui;

namespace {

constexpr int kConfirm = 73;
constexpr int kSpace = 55;
constexpr int kCancel = 52;

enum Step { Down, Up, KeyDown, KeyUp, FocusLost };

// One event and the result expected straight after it. The table fills the fields by position, so
// swapping two of the flags here would still compile and shift the expectations.
struct Action {
    Step step;
    int x; // a mouse position or a raw key index
    bool consumed;
    bool pressedAfter;
    bool checkedAfter;
    // A running total since the start of the case: the double click reads 0, 1, 1, 2.
    int changesAfter;
};

struct Case {
    const char* name;
    // False detaches the box from the recorder before the first action.
    bool withParent;
    std::vector<Action> actions;
};

// Sends the event straight to the box, so neither hit testing nor focus routing by the environment
// takes part. Mouse steps use y = 20, within the box's 10 to 30, so x alone decides whether the
// point hits.
bool apply(CGUICheckBox& box, const Action& a)
{
    switch (a.step) {
    case Down:
        return box.OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, a.x, 20));
    case Up:
        return box.OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, a.x, 20));
    case KeyDown:
        return box.OnEvent(guitest::key(a.x, 0, 0, true));
    case KeyUp:
        return box.OnEvent(guitest::key(a.x, 0, 0, false));
    case FocusLost:
        return box.OnEvent(CGUIEvent(&box, nullptr, GUI_EVENT_FOCUS_LOST));
    }
    return false;
}

} // namespace

// The box covers (10,10)-(110,30); x = 50 is inside, x = 200 outside.
TEST(GUICheckBox, event_table_gives_the_state_and_the_changes)
{
    // A press only arms the box; the toggle and the report come with the release. Releasing at x =
    // 200, cancelling or losing the focus ends the press without a change. A mouse release is
    // consumed even with no press before it, a key release is not. Without a parent the release is
    // consumed but the check stays off.
    const std::vector<Case> cases = {
        {"click inside", true, {{Down, 50, true, true, false, 0}, {Up, 50, true, false, true, 1}}},
        {"click twice", true,
         {{Down, 50, true, true, false, 0}, {Up, 50, true, false, true, 1}, {Down, 50, true, true, true, 1},
          {Up, 50, true, false, false, 2}}},
        {"released outside", true, {{Down, 50, true, true, false, 0}, {Up, 200, true, false, false, 0}}},
        {"release without press", true, {{Up, 50, true, false, false, 0}}},
        {"confirm", true, {{KeyDown, kConfirm, true, true, false, 0}, {KeyUp, kConfirm, true, false, true, 1}}},
        {"space", true, {{KeyDown, kSpace, true, true, false, 0}, {KeyUp, kSpace, true, false, true, 1}}},
        {"cancelled", true,
         {{KeyDown, kConfirm, true, true, false, 0},
          {KeyDown, kCancel, true, false, false, 0},
          {KeyUp, kConfirm, false, false, false, 0}}},
        {"other key held", true,
         {{KeyDown, kConfirm, true, true, false, 0}, {KeyDown, 10, false, true, false, 0},
          {KeyUp, 10, false, true, false, 0}}},
        {"keys while up pass", true, {{KeyDown, kCancel, false, false, false, 0}, {KeyUp, kConfirm, false, false, false, 0}}},
        {"focus lost", true, {{KeyDown, kConfirm, true, true, false, 0}, {FocusLost, 0, false, false, false, 0}}},
        {"no parent", false,
         {{KeyDown, kConfirm, true, true, false, 0}, {KeyUp, kConfirm, true, false, false, 0},
          {Down, 50, true, true, false, 0}, {Up, 50, true, false, false, 0}}},
    };
    for (const Case& c : cases) {
        // The cases share the same assertions, so the case name and the step index are what locate
        // a failure.
        SCOPED_TRACE(c.name);
        guitest::GUIWorld w;
        boost::intrusive_ptr<guitest::EventRecorder> parent(
            new guitest::EventRecorder(w.Env.get(), GUI_EVENT_CHECKBOX_CHANGED));
        boost::intrusive_ptr<CGUICheckBox> box(new CGUICheckBox(false, w.Env.get(), parent.get(), 1, {10, 10, 110, 30}));
        // The intrusive pointer keeps the box alive after its parent lets go of it.
        if (!c.withParent)
            parent->removeChild(box.get());
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            SCOPED_TRACE(i);
            const Action& a = c.actions[i];
            EXPECT_EQ(apply(*box, a), a.consumed);
            EXPECT_EQ(box->isPressed(), a.pressedAfter);
            EXPECT_EQ(box->isChecked(), a.checkedAfter);
            EXPECT_EQ(static_cast<int>(parent->Callers.size()), a.changesAfter);
        }
        // The count alone would not show who sent the event, so the caller is checked too.
        for (IGUIElement* caller : parent->Callers)
            EXPECT_EQ(caller, box.get());
    }
}

TEST(GUICheckBox, a_click_takes_the_focus_and_its_release_gives_it_back)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<guitest::EventRecorder> parent(
        new guitest::EventRecorder(w.Env.get(), GUI_EVENT_CHECKBOX_CHANGED));
    boost::intrusive_ptr<CGUICheckBox> box(new CGUICheckBox(true, w.Env.get(), parent.get(), 1, {10, 10, 110, 30}));
    EXPECT_TRUE(box->isChecked());
    // A fixed clock value lets the check time be compared exactly.
    os::Timer::setTime(1234);
    box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 50, 20));
    EXPECT_TRUE(w.Env->hasFocus(box.get()));
    EXPECT_EQ(box->getCheckTime(), 1234u);
    // The clock moves on while the mouse button is still held, so a key that restarted the time
    // would give 2000 instead of 1234.
    os::Timer::setTime(2000);
    box->OnEvent(guitest::key(kConfirm));
    EXPECT_EQ(box->getCheckTime(), 1234u) << "keys do not restart the check mark";
    box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 50, 20));
    EXPECT_FALSE(w.Env->hasFocus(box.get()));
    // The box started checked, so one full click clears it.
    EXPECT_FALSE(box->isChecked());
}

TEST(GUICheckBox, disabled_box_passes_events_on_and_set_checked_sends_nothing)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<guitest::EventRecorder> parent(
        new guitest::EventRecorder(w.Env.get(), GUI_EVENT_CHECKBOX_CHANGED));
    boost::intrusive_ptr<CGUICheckBox> box(new CGUICheckBox(false, w.Env.get(), parent.get(), 1, {10, 10, 110, 30}));
    box->setEnabled(false);
    EXPECT_FALSE(box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 50, 20)));
    EXPECT_FALSE(box->isPressed());
    box->setChecked(true);
    EXPECT_TRUE(box->isChecked());
    // The recorder is still the parent here, so an empty list means that setChecked itself is
    // silent.
    EXPECT_TRUE(parent->Callers.empty());
    EXPECT_FALSE(box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 50, 20, 1)));
}

TEST(GUICheckBox, environment_and_factory_make_it_and_gui_files_keep_checked)
{
    guitest::GUIWorld w;
    auto box = w.Env->addCheckBox(true, {5, 5, 120, 25}, nullptr, 9, L"sound");
    EXPECT_STREQ(box->getText(), L"sound");
    EXPECT_STREQ(box->getTypeName(), "checkBox");
    EXPECT_TRUE(box->isTabStop());
    auto made = w.Env->addGUIElement("checkBox");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getType(), EGUIET_CHECK_BOX);
    EXPECT_FALSE(static_cast<IGUICheckBox*>(made.get())->isChecked());
    // Taken out before saving, so the second, unchecked box does not go into the file.
    made->remove();

    ASSERT_TRUE(w.Env->saveGUI("boxes.xml"));
    // With the environment emptied, the element found under id 9 further down can only come from
    // the file.
    w.Env->clear();
    boost::intrusive_ptr<guitest::EventRecorder> parent(
        new guitest::EventRecorder(w.Env.get(), GUI_EVENT_CHECKBOX_CHANGED));
    // The recorder becomes the parent of what is loaded, so a change sent during loading would
    // reach it.
    ASSERT_TRUE(w.Env->loadGUI("boxes.xml", parent.get()));
    auto* loaded = static_cast<IGUICheckBox*>(w.Env->getElementById(9));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isChecked());
    EXPECT_STREQ(loaded->getText(), L"sound");
    EXPECT_TRUE(parent->Callers.empty()) << "loading sends no change";
}
