/*
 * Exercises the combo box through its public calls and through mouse events on its button and on
 * the list it opens. Each test starts from a fresh ComboWorld, whose recorder counts the change
 * events. Two paths are kept apart: calls such as setSelected alter the selection silently, while
 * a click in the open list closes it and reports. The list exists only while it is open, so a null
 * getListBox is how the tests see that it has closed.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIComboBox.h"
#include "lumora/gui/controls/CGUIListBox.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora;
using namespace lumora::gui;

namespace {

// Member order matters: Parent needs the environment in W, and Box needs Parent. Destruction runs
// in reverse, so the world goes last.
struct ComboWorld {
    ComboWorld()
        : Parent(new guitest::EventRecorder(W.Env.get(), GUI_EVENT_COMBO_BOX_CHANGED)),
          Box(new CGUIComboBox(W.Env.get(), Parent.get(), 2, {20, 20, 220, 44}))
    {
    }
    // Clicks one pixel inside the button's upper left corner. The same click opens a closed list
    // and closes an open one, so the tests use it for both.
    void pressButton()
    {
        IGUIButton* b = Box->getListButton();
        const core::rect<int>& r = b->getAbsolutePosition();
        b->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1));
        b->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1));
    }
    int changes() const { return static_cast<int>(Parent->Callers.size()); }

    guitest::GUIWorld W;
    boost::intrusive_ptr<guitest::EventRecorder> Parent;
    boost::intrusive_ptr<CGUIComboBox> Box;
};

} // namespace

TEST(GUIComboBox, adding_and_removing_items_keep_the_shown_text_on_the_selection)
{
    ComboWorld c;
    EXPECT_STREQ(c.Box->getTypeName(), "comboBox");
    // With no items the text is null, not an empty string.
    EXPECT_EQ(c.Box->getText(), nullptr);
    EXPECT_EQ(c.Box->addItem(L"red"), 0);
    EXPECT_EQ(c.Box->getSelected(), 0) << "the first item is selected";
    EXPECT_STREQ(c.Box->getSelectedText()->getText(), L"red");
    c.Box->addItem(L"green");
    c.Box->addItem(L"blue");
    EXPECT_EQ(c.Box->getSelected(), 0);
    c.Box->setSelected(2);
    // The selection follows the item, not the number: blue was at 2 and is at 1 once red is gone.
    c.Box->removeItem(0);
    EXPECT_EQ(c.Box->getSelected(), 1) << "moved up with its item";
    EXPECT_STREQ(c.Box->getText(), L"blue");
    EXPECT_STREQ(c.Box->getSelectedText()->getText(), L"blue");
    // Removing the selected item clears the selection, although green is still there to move to.
    c.Box->removeItem(1);
    EXPECT_EQ(c.Box->getSelected(), -1);
    EXPECT_STREQ(c.Box->getSelectedText()->getText(), L"");
    // One item is left, so 5 is past the end and -2 is below the value for no selection; neither
    // may select anything.
    c.Box->setSelected(5);
    c.Box->setSelected(-2);
    EXPECT_EQ(c.Box->getSelected(), -1);
    EXPECT_EQ(c.Box->getItem(3), nullptr);
    EXPECT_EQ(c.changes(), 0);
}

TEST(GUIComboBox, the_button_opens_a_list_of_at_most_five_rows_and_closes_it)
{
    ComboWorld c;
    // Taken from the skin's font, so the expected heights follow the font in use.
    const int row = c.W.Env->getSkin()->getFont()->getDimension(L"A").Height + 4;
    c.pressButton();
    ASSERT_NE(c.Box->getListBox(), nullptr);
    // Relative to the combo box, which is 200 wide and 24 high, so the list starts right below it
    // at the same width.
    EXPECT_EQ(c.Box->getListBox()->getRelativePosition(), core::rect<int>(0, 24, 200, 24 + row)) << "one row empty";
    c.pressButton();
    EXPECT_EQ(c.Box->getListBox(), nullptr);
    for (int i = 0; i < 12; ++i)
        c.Box->addItem((L"item" + std::to_wstring(i)).c_str());
    c.pressButton();
    ASSERT_NE(c.Box->getListBox(), nullptr);
    // The height stops at five rows, but the list still holds all twelve items.
    EXPECT_EQ(c.Box->getListBox()->getRelativePosition().getHeight(), 5 * row);
    EXPECT_EQ(c.Box->getListBox()->getItemCount(), 12);
    EXPECT_EQ(c.W.Env->getFocus(), c.Box->getListBox());
    c.pressButton();
    EXPECT_EQ(c.Box->getListBox(), nullptr);
    EXPECT_EQ(c.W.Env->getFocus(), c.Box.get()) << "closing gives the focus back";
    EXPECT_EQ(c.changes(), 0) << "opening and closing choose nothing";
}

TEST(GUIComboBox, a_click_in_the_list_chooses_closes_and_reports)
{
    ComboWorld c;
    for (const wchar_t* t : {L"a", L"b", L"c"})
        c.Box->addItem(t);
    c.pressButton();
    auto* list = static_cast<CGUIListBox*>(c.Box->getListBox());
    ASSERT_NE(list, nullptr);
    // Aims at the third row: 1 pixel from the top of the list, two whole rows, then 2 pixels into
    // the next. With an item height of 18 that is 1 + 36 + 2 = 39, in the row that starts at 37.
    const int y = list->getAbsolutePosition().UpperLeftCorner.Y + 1 + list->getItemHeight() * 2 + 2;
    list->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 30, y));
    // The release closes the list, so the raw list pointer must not be used after this.
    list->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 30, y));
    EXPECT_EQ(c.Box->getSelected(), 2);
    EXPECT_STREQ(c.Box->getText(), L"c");
    EXPECT_EQ(c.Box->getListBox(), nullptr);
    EXPECT_EQ(c.changes(), 1);

    ComboWorld empty;
    empty.pressButton();
    IGUIListBox* emptyList = empty.Box->getListBox();
    ASSERT_NE(emptyList, nullptr);
    const int ey = emptyList->getAbsolutePosition().UpperLeftCorner.Y + 2;
    emptyList->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 30, ey));
    emptyList->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 30, ey));
    EXPECT_EQ(empty.Box->getSelected(), -1);
    EXPECT_EQ(empty.Box->getListBox(), nullptr);
    EXPECT_EQ(empty.changes(), 1) << "reported although nothing was chosen";
}

TEST(GUIComboBox, focus_moving_elsewhere_closes_the_list)
{
    ComboWorld c;
    c.Box->addItem(L"x");
    auto elsewhere = c.W.Env->addButton({400, 400, 450, 420});
    c.pressButton();
    ASSERT_NE(c.Box->getListBox(), nullptr);
    // Opening gave the focus to the list; moving it to an unrelated button must close the list
    // without a report.
    c.W.Env->setFocus(elsewhere.get());
    EXPECT_EQ(c.Box->getListBox(), nullptr);
    EXPECT_EQ(c.changes(), 0);
}

TEST(GUIComboBox, attributes_keep_items_selection_and_alignment)
{
    ComboWorld c;
    for (int i = 0; i < 300; ++i)
        c.Box->addItem((L"item" + std::to_wstring(i)).c_str());
    // An index above 255: cut to eight bits, 257 would come back as 1.
    c.Box->setSelected(257);
    c.Box->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    auto attributes = c.W.Fs->createEmptyAttributes(nullptr);
    c.Box->serializeAttributes(attributes.get(), nullptr);
    // The first item is stored without a number; numbering starts at 1 with the second.
    EXPECT_EQ(attributes->getStringW("ItemText"), L"item0");
    EXPECT_EQ(attributes->getStringW("Item1Text"), L"item1");
    auto copy = c.W.Env->addComboBox({0, 0, 100, 20});
    copy->deserializeAttributes(attributes.get(), nullptr);
    ASSERT_EQ(copy->getItemCount(), 300);
    EXPECT_EQ(copy->getSelected(), 257);
    EXPECT_STREQ(copy->getText(), L"item257");
    // Index 900 is past the 300 items. Ending at 0 instead of the earlier 257 shows that the items
    // are built anew, the first one selecting itself, and that the bad index is then ignored.
    attributes->setAttribute("Selected", 900);
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(copy->getSelected(), 0) << "an out-of-range selection keeps what the items gave";
}
