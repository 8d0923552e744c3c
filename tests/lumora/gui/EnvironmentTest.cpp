/*
 * Exercises the GUI environment's handling of focus, hover, keys, layout, tool tips, lookups and
 * caches. Each test builds its own GUIWorld, most of them hang Probe elements under the root, and
 * then synthetic mouse or key events, or a point in time, are fed to the environment. The probes
 * log the GUI events sent back to them and count the raw input, so a test can check both the
 * environment's state and what the elements were told. Probe flags switched between calls decide
 * whether a focus change or an input event is accepted.
 */
#include "GUITestSupport.h"

#include "lumora/gui/skin/CGUIFont.h"
#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace lumora;
using namespace lumora::gui;

namespace {

// An element that records the GUI events it receives and may refuse focus changes.
class Probe : public IGUIElement {
public:
    Probe(IGUIEnvironment* env, IGUIElement* parent, const core::rect<int>& r)
        : IGUIElement(EGUIET_ELEMENT, env, parent, -1, r)
    {
    }
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        // GUI events stop here and are not passed to the base class. Returning true is a veto: for
        // GUI_EVENT_FOCUS_LOST it keeps the focus, for GUI_EVENT_FOCUSED it turns the focus down.
        if (const CGUIEvent* e = CGUIEvent::from(event)) {
            Events.push_back(e->eventType);
            return (e->eventType == GUI_EVENT_FOCUS_LOST && KeepFocus) ||
                   (e->eventType == GUI_EVENT_FOCUSED && Refuse);
        }
        ++Input;
        // With Consume set the base class is skipped and the event ends here; otherwise the base
        // decides. Input has counted it either way.
        return Consume || IGUIElement::OnEvent(event);
    }
    std::vector<int> Events;
    int Input = 0;
    bool Consume = false;
    bool KeepFocus = false;
    bool Refuse = false;
};

boost::intrusive_ptr<Probe> probe(guitest::GUIWorld& w, const core::rect<int>& r, IGUIElement* parent = nullptr)
{
    // A null parent stands for the root element, so a test names a parent only for a nested probe.
    return new Probe(w.Env.get(), parent != nullptr ? parent : w.Env->getRootGUIElement(), r);
}

} // namespace

TEST(GUIEnvironment, root_covers_the_render_target_and_the_built_in_font_has_every_glyph)
{
    guitest::GUIWorld w;
    EXPECT_EQ(w.Env->getRootGUIElement()->getAbsolutePosition(), core::rect<int>(0, 0, 640, 480));
    boost::intrusive_ptr<IGUIFont> font = w.Env->getBuiltInFont();
    ASSERT_TRUE(font);
    auto* bitmap = static_cast<CGUIFont*>(font.get());
    EXPECT_GE(bitmap->getSpriteBank()->getSprites().size(), 247u);
    EXPECT_EQ(bitmap->getMaxHeight(), 7);
    // Each glyph here is 7 pixels wide, so two of them measure 14.
    EXPECT_EQ(font->getDimension(L"AB").Width, 14);
    ASSERT_NE(w.Env->getSkin(), nullptr);
    EXPECT_EQ(w.Env->getSkin()->getType(), EGST_WINDOWS_METALLIC);
    EXPECT_EQ(w.Env->getSkin()->getFont(), font);
    EXPECT_EQ(w.Env->getSkin()->getSpriteBank(), bitmap->getSpriteBank());
}

TEST(GUIEnvironment, set_focus_sends_lost_then_focused_and_refusals_keep_the_focus)
{
    guitest::GUIWorld w;
    auto a = probe(w, {0, 0, 50, 50});
    auto b = probe(w, {60, 0, 110, 50});
    EXPECT_TRUE(w.Env->setFocus(a.get()));
    EXPECT_EQ(a->Events, (std::vector<int>{GUI_EVENT_FOCUSED}));
    // Focusing the holder again reports false and sends no second event, which is why the log
    // stays at one entry.
    EXPECT_FALSE(w.Env->setFocus(a.get())) << "already focused";
    EXPECT_EQ(a->Events.size(), 1u);

    a->KeepFocus = true;
    // a answers the lost event with true, so neither handing the focus to b nor dropping it takes
    // effect.
    EXPECT_FALSE(w.Env->setFocus(b.get()));
    EXPECT_FALSE(w.Env->removeFocus(a.get()));
    EXPECT_EQ(w.Env->getFocus(), a.get());
    a->KeepFocus = false;

    b->Refuse = true;
    // a would let go now, but b refuses, so the change fails as a whole and a remains the focus.
    EXPECT_FALSE(w.Env->setFocus(b.get()));
    EXPECT_EQ(w.Env->getFocus(), a.get());
    b->Refuse = false;
    EXPECT_TRUE(w.Env->setFocus(b.get()));
    EXPECT_EQ(w.Env->getFocus(), b.get());
    EXPECT_FALSE(w.Env->removeFocus(a.get())) << "a does not hold the focus and cannot take it from b";
    EXPECT_EQ(w.Env->getFocus(), b.get());
    // This count must come before the focus goes to the root, since that step takes it away from
    // b.
    EXPECT_EQ(std::count(b->Events.begin(), b->Events.end(), GUI_EVENT_FOCUS_LOST), 0);
    EXPECT_TRUE(w.Env->setFocus(w.Env->getRootGUIElement())) << "the root stands for no focus";
    EXPECT_EQ(w.Env->getFocus(), nullptr);
}

TEST(GUIEnvironment, click_focuses_the_hovered_element_and_empty_space_clears_it)
{
    guitest::GUIWorld w;
    auto a = probe(w, {10, 10, 50, 50});
    auto m = guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 20);
    // (20, 20) lies inside a. Consume is off, so the click moves the focus and is still reported
    // as unhandled.
    EXPECT_FALSE(w.Env->OnEvent(m));
    EXPECT_EQ(w.Env->getFocus(), a.get());
    EXPECT_EQ(a->Input, 1) << "the focus gets the click once; coming back up the tree it stops";
    // (300, 300) is on the screen but outside a, which leaves only the root under the pointer.
    auto empty = guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 300, 300);
    EXPECT_FALSE(w.Env->OnEvent(empty));
    EXPECT_EQ(w.Env->getFocus(), nullptr);
}

TEST(GUIEnvironment, hover_change_sends_left_before_hovered_and_off_screen_sends_nothing)
{
    guitest::GUIWorld w;
    auto a = probe(w, {0, 0, 50, 50});
    auto b = probe(w, {100, 0, 150, 50});
    auto onA = guitest::mouse(vnf::IET_MOUSE_MOVED, 10, 10);
    auto onB = guitest::mouse(vnf::IET_MOUSE_MOVED, 110, 10);
    auto off = guitest::mouse(vnf::IET_MOUSE_MOVED, -20, -20);
    w.Env->OnEvent(onA);
    w.Env->OnEvent(onB);
    EXPECT_EQ(a->Events, (std::vector<int>{GUI_EVENT_HOVERED, GUI_EVENT_LEFT}));
    EXPECT_EQ(b->Events, (std::vector<int>{GUI_EVENT_HOVERED}));
    // b stops being hovered without a GUI_EVENT_LEFT: its log keeps one entry although getHovered
    // turns null.
    w.Env->OnEvent(off);
    EXPECT_EQ(b->Events.size(), 1u);
    EXPECT_EQ(w.Env->getHovered(), nullptr);
}

TEST(GUIEnvironment, keys_go_to_the_focus_and_tab_moves_it_between_tab_stops)
{
    guitest::GUIWorld w;
    auto a = probe(w, {0, 0, 50, 50});
    auto b = probe(w, {60, 0, 110, 50});
    a->setTabStop(true);
    // An order of -1 asks for the next number after the highest one in use, so a gets 1 and b,
    // coming later, gets 2.
    a->setTabOrder(-1);
    b->setTabStop(true);
    b->setTabOrder(-1);
    // A new stop counts itself (at 0) among the stops it must follow.
    EXPECT_EQ(a->getTabOrder(), 1);
    EXPECT_EQ(b->getTabOrder(), 2);

    auto letter = guitest::key(10, L'a');
    EXPECT_FALSE(w.Env->OnEvent(letter)) << "no focus, nobody takes the key";
    w.Env->setFocus(a.get());
    a->Consume = true;
    EXPECT_TRUE(w.Env->OnEvent(letter));
    EXPECT_EQ(a->Input, 1);

    // a still has Consume set and the focus moves all the same, so the focused element cannot hold
    // on to Tab.
    auto tab = guitest::key(53);
    EXPECT_TRUE(w.Env->OnEvent(tab));
    EXPECT_EQ(w.Env->getFocus(), b.get());
    auto backTab = guitest::key(53, 0, 4);
    EXPECT_TRUE(w.Env->OnEvent(backTab));
    EXPECT_EQ(w.Env->getFocus(), a.get());
}

TEST(GUIEnvironment, tab_without_tab_stops_leaves_the_focus_and_passes_the_key_on)
{
    guitest::GUIWorld w;
    auto a = probe(w, {0, 0, 50, 50});
    w.Env->setFocus(a.get());
    auto tab = guitest::key(53);
    w.Env->OnEvent(tab);
    EXPECT_EQ(w.Env->getFocus(), a.get());
    // With no stop to move to, the key reaches the focused element like any other key.
    EXPECT_EQ(a->Input, 1);
}

TEST(GUIEnvironment, gui_events_have_a_registered_type_and_unconsumed_ones_end_at_the_root)
{
    guitest::GUIWorld w;
    auto a = probe(w, {0, 0, 50, 50});
    CGUIEvent e(a.get(), nullptr, GUI_EVENT_BUTTON_CLICKED);
    EXPECT_GE(CGUIEvent::EVENT, 1000);
    EXPECT_EQ(e.type, CGUIEvent::EVENT);
    EXPECT_EQ(CGUIEvent::registeredType(), CGUIEvent::EVENT);
    // Without an application nobody takes it, and the environment says so.
    EXPECT_FALSE(w.Env->getRootGUIElement()->OnEvent(e));
}

TEST(GUIEnvironment, draw_all_lays_out_the_tree_again_after_the_screen_changes)
{
    guitest::GUIWorld w;
    auto a = probe(w, {10, 10, 50, 50});
    // The left and right edges follow the screen's right side, the top and bottom stay with its
    // upper side. Widening 640 to 740 therefore shifts x from 10..50 to 110..150 and leaves y
    // alone.
    a->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    w.Driver->resize(core::dimension2d<int>(740, 480));
    // The new size is picked up while drawing, so the positions are read after this call.
    w.Env->drawAll();
    EXPECT_EQ(w.Env->getRootGUIElement()->getAbsolutePosition(), core::rect<int>(0, 0, 740, 480));
    EXPECT_EQ(a->getAbsolutePosition(), core::rect<int>(110, 10, 150, 50));
}

TEST(GUIEnvironment, tool_tip_opens_after_the_delay_above_the_pointer_inside_the_screen)
{
    guitest::GUIWorld w;
    auto a = probe(w, {600, 0, 640, 40});
    a->setToolTipText(L"hint");
    auto move = guitest::mouse(vnf::IET_MOUSE_MOVED, 630, 30);
    w.Env->OnEvent(move);
    // The time is read after the move, so start + 5000 lies at least that far past the hover.
    // Passing times in lets the test skip the delay without sleeping.
    const unsigned start = os::Timer::getTime();
    w.Env->onPostRender(start);
    EXPECT_EQ(w.Env->getToolTip(), nullptr);
    w.Env->onPostRender(start + 5000);
    ASSERT_NE(w.Env->getToolTip(), nullptr);
    const core::rect<int> r = w.Env->getToolTip()->getAbsolutePosition();
    EXPECT_EQ(r.LowerRightCorner.X, 640) << "pushed left to the screen's edge";
    EXPECT_LT(r.UpperLeftCorner.Y, 30) << "it starts above the pointer";
    EXPECT_STREQ(w.Env->getToolTip()->getText(), L"hint");
}

TEST(GUIEnvironment, element_lookup_by_id_and_name_and_clear)
{
    guitest::GUIWorld w;
    auto a = probe(w, {0, 0, 50, 50});
    // b sits below a, so the lookups have to search deeper than the root's own children.
    auto b = probe(w, {0, 0, 20, 20}, a.get());
    b->setID(7);
    b->setName("seven");
    EXPECT_EQ(w.Env->getElementById(7), b.get());
    EXPECT_EQ(w.Env->getElementByName("seven"), b.get());
    EXPECT_EQ(w.Env->getElementById(8), nullptr);
    // The focus is given to b first to show that clear also drops it. The local pointers keep both
    // probes alive after they leave the tree.
    w.Env->setFocus(b.get());
    w.Env->clear();
    EXPECT_TRUE(w.Env->getRootGUIElement()->getChildren().empty());
    EXPECT_EQ(w.Env->getFocus(), nullptr);
}

TEST(GUIEnvironment, font_cache_folds_names_and_finds_the_built_in_font)
{
    guitest::GUIWorld w;
    EXPECT_EQ(w.Env->getFont("#DefaultFont"), w.Env->getBuiltInFont());
    EXPECT_EQ(w.Env->getFont("missing.png"), nullptr);
    EXPECT_FALSE(w.Env->getSpriteBank("nothing.bank"));
    auto bank = w.Env->addEmptySpriteBank("icons");
    EXPECT_TRUE(bank);
    EXPECT_FALSE(w.Env->addEmptySpriteBank("icons")) << "a name is taken once";
    // Names are folded to one case, so "ICONS" finds the bank added as "icons".
    EXPECT_EQ(w.Env->getSpriteBank("ICONS"), bank);
}
