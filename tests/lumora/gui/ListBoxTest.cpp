/*
 * Drives the list box through its public calls and through made-up mouse and keyboard events, and
 * watches its selection, scroll bar and the events it sends. A recording parent stores the two
 * kinds of selection event in order of arrival, which lets tests tell a change that is announced
 * from a silent one. Double clicks and type-ahead depend on time, so the fixture sets the engine
 * timer to 10000 and tests move it on from there. Many expected values are computed from the row
 * height, because that comes from the skin's font.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIListBox.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora;
using namespace lumora::gui;

namespace {

// A parent that keeps the list box events in order.
class ListEvents : public IGUIElement {
public:
    explicit ListEvents(IGUIEnvironment* env)
        : IGUIElement(EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, core::rect<int>(0, 0, 640, 480))
    {
    }
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        const CGUIEvent* gui = CGUIEvent::from(event);
        // Other events are refused so that they are not swallowed here; focus changes, for
        // example, must go through.
        if (gui == nullptr || (gui->eventType != GUI_EVENT_LISTBOX_CHANGED &&
                               gui->eventType != GUI_EVENT_LISTBOX_SELECTED_AGAIN))
            return false;
        Kinds.push_back(gui->eventType);
        return true;
    }
    std::vector<int> Kinds;
};

// A box 100 x 100 at (10, 10) under the recording parent.
struct ListWorld {
    // Can use W because members are built in order of declaration, and W comes first.
    explicit ListWorld(int items = 12) : Parent(new ListEvents(W.Env.get()))
    {
        Box = new CGUIListBox(W.Env.get(), Parent.get(), 1, {10, 10, 110, 110});
        for (int i = 0; i < items; ++i)
            Box->addItem((L"item " + std::to_wstring(i)).c_str());
        os::Timer::setTime(10000);
    }
    // The y of the middle of item i with the list scrolled to the top.
    int rowY(int i) const { return 10 + 1 + i * Box->getItemHeight() + Box->getItemHeight() / 2; }
    void click(int y)
    {
        // Pressing only starts the selecting; the row is chosen on release, so both events are
        // needed. x = 50 lies inside the box, which spans 10 to 110.
        Box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 50, y));
        Box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 50, y));
    }
    // The key code stays 70 for all letters, since the search goes by the character.
    void type(wchar_t c) { Box->OnEvent(guitest::key(70, c)); }

    // Has to stay the first member: the two below are built from its environment and are destroyed
    // before it.
    guitest::GUIWorld W;
    boost::intrusive_ptr<ListEvents> Parent;
    boost::intrusive_ptr<CGUIListBox> Box;
};

} // namespace

TEST(GUIListBox, rows_take_the_skin_font_and_the_scroll_bar_shows_past_the_height)
{
    ListWorld l(0);
    EXPECT_STREQ(l.Box->getTypeName(), "listBox");
    // Asserted because the height is a divisor below.
    ASSERT_GT(l.Box->getItemHeight(), 4);
    // A row is the height of the font's "A" plus 4 pixels.
    EXPECT_EQ(l.Box->getItemHeight(), l.W.Env->getSkin()->getFont()->getDimension(L"A").Height + 4);
    EXPECT_FALSE(l.Box->getScrollBar()->isVisible());
    EXPECT_TRUE(l.Box->getScrollBar()->isSubElement());
    // The number of whole rows in the 100 pixel height: with rows of 14 it is 7.
    const int fit = 100 / l.Box->getItemHeight();
    for (int i = 0; i < fit; ++i)
        l.Box->addItem(L"x");
    EXPECT_FALSE(l.Box->getScrollBar()->isVisible());
    l.Box->addItem(L"one too many");
    EXPECT_TRUE(l.Box->getScrollBar()->isVisible());
    // The range is the part of the content that does not fit: with rows of 14, 8 * 14 - 100 = 12.
    EXPECT_EQ(l.Box->getScrollBar()->getMax(), (fit + 1) * l.Box->getItemHeight() - 100);
}

TEST(GUIListBox, clicks_select_and_a_quick_second_click_selects_again)
{
    ListWorld l;
    l.click(l.rowY(3));
    EXPECT_EQ(l.Box->getSelected(), 3);
    // 499 ms after the first click counts as a repeat; the click at 10999 comes 500 ms after this
    // one and is reported as a plain change again, though the row is the same.
    os::Timer::setTime(10499);
    l.click(l.rowY(3));
    os::Timer::setTime(10999);
    l.click(l.rowY(3));
    EXPECT_EQ(l.Parent->Kinds, (std::vector<int>{GUI_EVENT_LISTBOX_CHANGED, GUI_EVENT_LISTBOX_SELECTED_AGAIN,
                                                 GUI_EVENT_LISTBOX_CHANGED}));
    // Pressed inside, released outside: nothing chosen, still consumed.
    l.Box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 50, l.rowY(5)));
    EXPECT_TRUE(l.Box->isSelecting());
    // A release outside still returns true and ends the selecting, but leaves row 3 selected and
    // sends nothing.
    EXPECT_TRUE(l.Box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 300, 300)));
    EXPECT_FALSE(l.Box->isSelecting());
    EXPECT_EQ(l.Box->getSelected(), 3);
    EXPECT_EQ(l.Parent->Kinds.size(), 3u);
    EXPECT_FALSE(l.Box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 50, l.rowY(5), 1))) << "other buttons pass";
}

TEST(GUIListBox, key_table_moves_the_selection)
{
    struct Case {
        int key, start, after;
        bool event;
    };
    // The columns are key, row selected before, row after and whether an event is due. Keys 36 and
    // 38 step up and down, 82 and 83 go to the first and last row, 84 and 85 move a page. A step
    // past either end is consumed without an event. The values -2 and -3 are not rows but markers
    // for results that depend on the page size.
    const Case cases[] = {
        {36, 5, 4, true},  {38, 5, 6, true},  {82, 5, 0, true},    {83, 5, 11, true}, {36, 0, 0, false},
        {38, 11, 11, false}, {84, 11, -2, true}, {85, 0, -3, true}, {38, -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.start);
        ListWorld l;
        l.Box->setSelected(c.start);
        const int page = 100 / l.Box->getItemHeight();
        // With rows of 14 a page is 7: key 84 goes from 11 to 4, and key 85 from 0 to 7.
        const int want = c.after == -2 ? 11 - page : c.after == -3 ? page : c.after;
        EXPECT_TRUE(l.Box->OnEvent(guitest::key(c.key, 0)));
        EXPECT_EQ(l.Box->getSelected(), want);
        EXPECT_EQ(l.Parent->Kinds.size(), c.event ? 1u : 0u);
    }
    ListWorld empty(0);
    // With no items there is nothing to step to, so the selection stays at -1 instead of becoming
    // 0.
    empty.Box->OnEvent(guitest::key(38, 0));
    EXPECT_EQ(empty.Box->getSelected(), -1);
    ListWorld quiet;
    quiet.Box->setMoveOverSelect(true);
    quiet.Box->OnEvent(guitest::key(38, 0));
    EXPECT_EQ(quiet.Box->getSelected(), 0);
    EXPECT_TRUE(quiet.Parent->Kinds.empty()) << "move over select changes without events";
    // In this mode moving is silent, and releasing key 55 is what reports the choice.
    EXPECT_TRUE(quiet.Box->OnEvent(guitest::key(55, 0, 0, false)));
    EXPECT_EQ(quiet.Parent->Kinds, std::vector<int>{GUI_EVENT_LISTBOX_SELECTED_AGAIN}) << "Enter released";
    EXPECT_FALSE(quiet.Box->OnEvent(guitest::key(70, 0))) << "no character, no search";
}

TEST(GUIListBox, type_ahead_searches_after_the_selection_ignoring_case)
{
    ListWorld l(0);
    for (const wchar_t* t : {L"bat", L"bee", L"cat"})
        l.Box->addItem(t);
    l.type(L'b');
    EXPECT_EQ(l.Box->getSelected(), 0);
    // Only 100 ms later, so this letter belongs to the same search. "bb" fits nothing, and the
    // repeated letter goes to the next item with b.
    os::Timer::setTime(10100);
    l.type(L'b');
    EXPECT_EQ(l.Box->getSelected(), 1) << "the same letter again moves on";
    // After a pause of 900 ms the search starts afresh behind row 1; "cat" does not fit, so it
    // wraps round to "bat".
    os::Timer::setTime(11000);
    l.type(L'b');
    EXPECT_EQ(l.Box->getSelected(), 0);
    // Within the time again: the text grows to "be", which fits row 1.
    os::Timer::setTime(11100);
    l.type(L'e');
    EXPECT_EQ(l.Box->getSelected(), 1);
    os::Timer::setTime(11200);
    l.type(L'e');
    EXPECT_EQ(l.Box->getSelected(), 1) << "bee still fits bee";
    os::Timer::setTime(12000);
    l.type(L'z');
    EXPECT_EQ(l.Box->getSelected(), 1) << "no item starts with z";
    os::Timer::setTime(13000);
    l.type(L'C');
    EXPECT_EQ(l.Box->getSelected(), 2) << "case does not matter";
    os::Timer::setTime(14000);
    l.type(L'"');
    EXPECT_EQ(l.Box->getSelected(), 2) << "a quote is not c, although 65 code points apart";
    // The selection went 0, 1, 0, 1, 2. The second "e", the "z" and the quote left it alone and
    // sent nothing.
    EXPECT_EQ(l.Parent->Kinds.size(), 5u);
}

TEST(GUIListBox, removing_and_clearing_keep_the_selection_on_its_item)
{
    ListWorld l(5);
    l.Box->setSelected(3);
    // Removing a row above the selection moves the index down with its item, from 3 to 2.
    l.Box->removeItem(1);
    EXPECT_EQ(l.Box->getSelected(), 2);
    EXPECT_STREQ(l.Box->getListItem(2), L"item 3");
    // Removing the selected row itself leaves nothing selected; the next row does not take over.
    l.Box->removeItem(2);
    EXPECT_EQ(l.Box->getSelected(), -1);
    // With nothing selected, the index must not be lowered further to -2.
    l.Box->removeItem(0);
    EXPECT_EQ(l.Box->getSelected(), -1);
    // An index past the end is ignored, so three of the five items are gone, not four.
    l.Box->removeItem(40);
    EXPECT_EQ(l.Box->getItemCount(), 2);
    EXPECT_EQ(l.Box->getListItem(7), nullptr);
    EXPECT_EQ(l.Box->getIcon(-1), -1);
    // An index past the end means no selection.
    l.Box->setSelected(7);
    EXPECT_EQ(l.Box->getSelected(), -1);
    l.Box->clear();
    EXPECT_EQ(l.Box->getSelected(), -1);
    EXPECT_EQ(l.Box->getIconWidth(), 0);
    EXPECT_EQ(l.Box->getScrollBar()->getPos(), 0);
}

TEST(GUIListBox, auto_scroll_and_wheel_move_the_view)
{
    ListWorld l(40);
    const int h = l.Box->getItemHeight();
    l.Box->setSelected(30);
    // Scrolls just far enough: with rows of 14, row 30 ends at 434, and 434 - 100 = 334.
    EXPECT_EQ(l.Box->getScrollBar()->getPos(), 30 * h - (100 - h)) << "the row's bottom at the bottom edge";
    l.Box->setSelected(2);
    // Row 2 is above the view now, so its top goes to the top edge.
    EXPECT_EQ(l.Box->getScrollBar()->getPos(), 2 * h);
    vnf::MouseEvent wheel = guitest::mouse(vnf::IET_MOUSE_WHEEL, 50, 50);
    wheel.wheel = -1.5f;
    EXPECT_TRUE(l.Box->OnEvent(wheel));
    // A wheel unit is 10 pixels and negative turns scroll down, so -1.5 adds 15.
    EXPECT_EQ(l.Box->getScrollBar()->getPos(), 2 * h + 15);
    l.Box->setAutoScrollEnabled(false);
    l.Box->setSelected(39);
    EXPECT_EQ(l.Box->getScrollBar()->getPos(), 2 * h + 15);
}

TEST(GUIListBox, colours_and_attributes_round_trip_with_printable_names)
{
    ListWorld l(3);
    l.Box->setItemOverrideColor(0, EGUI_LBC_TEXT, video::SColor(255, 1, 2, 3));
    l.Box->setItemOverrideColor(1, video::SColor(255, 9, 9, 9));
    l.Box->clearItemOverrideColor(1, EGUI_LBC_ICON);
    // 7 is no valid colour index; the checks after it show that the item's real entries are
    // untouched.
    l.Box->setItemOverrideColor(1, static_cast<E_GUI_LISTBOX_COLOR>(7), video::SColor(0u));
    EXPECT_TRUE(l.Box->hasItemOverrideColor(1, EGUI_LBC_TEXT_HIGHLIGHT));
    EXPECT_FALSE(l.Box->hasItemOverrideColor(1, EGUI_LBC_ICON));
    // Clearing only drops the flag and the stored colour can still be read, so ask
    // hasItemOverrideColor first.
    EXPECT_EQ(l.Box->getItemOverrideColor(1, EGUI_LBC_ICON), video::SColor(255, 9, 9, 9));
    EXPECT_EQ(l.Box->getItemDefaultColor(EGUI_LBC_TEXT), l.W.Env->getSkin()->getColor(EGDC_BUTTON_TEXT));
    auto attributes = l.W.Fs->createEmptyAttributes(nullptr);
    l.Box->serializeAttributes(attributes.get(), nullptr);
    // The first item's names carry no number; numbering starts with "text1" for the second.
    EXPECT_EQ(attributes->getStringW("text"), L"item 0");
    EXPECT_EQ(attributes->getColor("ColText"), video::SColor(255, 1, 2, 3));
    EXPECT_EQ(attributes->getStringW("text1"), L"item 1");
    EXPECT_TRUE(attributes->getBool("UseColTextHl1"));
    EXPECT_EQ(attributes->getInt("ItemCount"), 3);

    auto copy = l.W.Env->addListBox({0, 0, 50, 50});
    // This item has to disappear: loading replaces the list instead of adding to it.
    copy->addItem(L"old");
    copy->deserializeAttributes(attributes.get(), nullptr);
    ASSERT_EQ(copy->getItemCount(), 3);
    EXPECT_STREQ(copy->getListItem(2), L"item 2");
    EXPECT_TRUE(copy->hasItemOverrideColor(0, EGUI_LBC_TEXT));
    EXPECT_FALSE(copy->hasItemOverrideColor(0, EGUI_LBC_ICON));
    EXPECT_EQ(copy->getItemOverrideColor(1, EGUI_LBC_TEXT), video::SColor(255, 9, 9, 9));

    // The set holds far fewer attributes than this count claims, and the loader must not create
    // two billion rows from it.
    attributes->setAttribute("ItemCount", 2000000000);
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_LE(copy->getItemCount(), attributes->getAttributeCount()) << "a file's count is bounded";
}

TEST(GUIListBox, more_than_256_items_survive_a_round_trip)
{
    ListWorld l(300);
    auto attributes = l.W.Fs->createEmptyAttributes(nullptr);
    l.Box->serializeAttributes(attributes.get(), nullptr);
    auto copy = l.W.Env->addListBox({0, 0, 50, 50});
    copy->deserializeAttributes(attributes.get(), nullptr);
    ASSERT_EQ(copy->getItemCount(), 300);
    // Rows 256 and 0 would share attribute names if the index were cut to one byte, so both are
    // checked.
    EXPECT_STREQ(copy->getListItem(256), L"item 256");
    EXPECT_STREQ(copy->getListItem(0), L"item 0");
}

TEST(GUIListBox, without_a_skin_font_pages_move_by_pixels_not_divide_by_zero)
{
    guitest::GUIWorld w;
    w.Env->setSkin(nullptr);
    boost::intrusive_ptr<CGUIListBox> box(
        new CGUIListBox(w.Env.get(), w.Env->getRootGUIElement(), -1, {0, 0, 50, 50}));
    box->addItem(L"a");
    box->addItem(L"b");
    EXPECT_EQ(box->getItemHeight(), 0);
    // With a row height of 0 a page can't be counted in rows. The step is larger than this list
    // and stops at the last row, 1.
    EXPECT_TRUE(box->OnEvent(guitest::key(85, 0)));
    EXPECT_EQ(box->getSelected(), 1);
    // Finding the row under the mouse also involves the row height, so a release is tried too.
    box->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 10, 10));
    box->draw();
}

TEST(GUIListBox, insert_set_and_swap_items)
{
    ListWorld l(3);
    EXPECT_EQ(l.Box->insertItem(1, L"new", -1), 1);
    EXPECT_STREQ(l.Box->getListItem(2), L"item 1");
    // An index past the end is brought back to it: four items are there, so the new one gets index
    // 4.
    EXPECT_EQ(l.Box->insertItem(99, L"end", 2), 4);
    l.Box->setItem(0, L"first", 3);
    EXPECT_EQ(l.Box->getIcon(0), 3);
    l.Box->setItemOverrideColor(0, video::SColor(255, 5, 5, 5));
    // Icon and colours belong to the item and travel with it, not with the row.
    l.Box->swapItems(0, 4);
    EXPECT_STREQ(l.Box->getListItem(4), L"first");
    EXPECT_TRUE(l.Box->hasItemOverrideColor(4, EGUI_LBC_TEXT));
    EXPECT_FALSE(l.Box->hasItemOverrideColor(0, EGUI_LBC_TEXT));
    // Row 9 does not exist, so nothing is swapped.
    l.Box->swapItems(0, 9);
    EXPECT_STREQ(l.Box->getListItem(0), L"end");
}
