/*
 * Feeds an edit box with keys, characters, mouse events and clipboard text and checks its text,
 * cursor index, marks and scrolling. The Box fixture creates the control through the environment
 * and gives it the focus, so keys sent to the environment reach it; some tests call the control
 * directly instead. A recording parent keeps the types of the GUI events that arrive at it.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIEditBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::gui;

// The built-in font advances 7 pixels a character. Raw keys: 10 A, 12 C, 31 V, 33 X, 36 up,
// 37 right, 38 down, 39 left, 54 backspace, 55 enter, 81 delete, 82 home, 83 end.
namespace {

// Bits of the modifier argument, joined with | when both keys are held.
constexpr int kControl = 1;
constexpr int kShift = 4;

// Records the type of each GUI event and then lets the base class handle it, so recording does not
// alter the outcome.
class Parent : public IGUIElement {
public:
    Parent(IGUIEnvironment* env, IGUIElement* root) : IGUIElement(EGUIET_ELEMENT, env, root, -1, {0, 0, 640, 480}) {}
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        // The conversion gives null for events that are not GUI events, so keys and mouse events
        // are not recorded.
        if (const CGUIEvent* e = CGUIEvent::from(event))
            Events.push_back(e->eventType);
        return IGUIElement::OnEvent(event);
    }
    std::vector<int> Events;
};

// The world is declared first because the parent and the box are built from its environment, and
// it is destroyed last.
struct Box {
    explicit Box(const wchar_t* text, core::rect<int> r = {10, 10, 210, 40})
        : parent(new Parent(w.Env.get(), w.Env->getRootGUIElement()))
    {
        auto e = w.Env->addEditBox(text, r, true, parent.get());
        box = static_cast<CGUIEditBox*>(e.get());
        // Without the focus, the keys that press sends to the environment would not reach the box.
        w.Env->setFocus(box.get());
    }
    bool press(int raw, wchar_t c = 0, int modifiers = 0)
    {
        auto k = guitest::key(raw, c, modifiers);
        return w.Env->OnEvent(k);
    }
    // Raw key 70 is not one of the editing keys listed above, so only the character matters.
    void type(const std::wstring& s)
    {
        for (wchar_t c : s)
            press(70, c);
    }
    std::wstring text() const { return box->getText(); }

    guitest::GUIWorld w;
    boost::intrusive_ptr<Parent> parent;
    boost::intrusive_ptr<CGUIEditBox> box;
};

} // namespace

TEST(GUIEditBox, typing_inserts_at_the_cursor_and_arrows_move_it)
{
    Box b(L"");
    b.type(L"hello");
    EXPECT_EQ(b.text(), L"hello");
    EXPECT_EQ(b.box->getCursorIndex(), 5);
    // Two steps left from 5 put the cursor at 3, between hel and lo.
    b.press(39);
    b.press(39);
    b.type(L"X");
    EXPECT_EQ(b.text(), L"helXlo");
    b.press(82);
    EXPECT_EQ(b.box->getCursorIndex(), 0);
    b.press(83);
    EXPECT_EQ(b.box->getCursorIndex(), 6);
}

TEST(GUIEditBox, backspace_and_delete_at_the_ends_and_over_a_selection)
{
    Box b(L"abcdef");
    EXPECT_TRUE(b.press(54)) << "backspace at 0 is handled and removes nothing";
    EXPECT_EQ(b.text(), L"abcdef");
    b.press(83);
    EXPECT_TRUE(b.press(81));
    EXPECT_EQ(b.text(), L"abcdef") << "delete at the end changes nothing";
    b.press(39, 0, kShift);
    b.press(39, 0, kShift);
    // The marks keep their direction: begin stays where the selection started and end follows the
    // cursor, so begin may be the larger one.
    EXPECT_EQ(b.box->getMarkBegin(), 6);
    EXPECT_EQ(b.box->getMarkEnd(), 4);
    // One backspace removes the whole selection, ef, and leaves the cursor at the lower mark.
    b.press(54);
    EXPECT_EQ(b.text(), L"abcd");
    EXPECT_EQ(b.box->getCursorIndex(), 4);
    b.press(82);
    b.press(81);
    EXPECT_EQ(b.text(), L"bcd");
}

TEST(GUIEditBox, shift_at_the_ends_changes_nothing)
{
    Box b(L"abc");
    b.press(39, 0, kShift);
    EXPECT_EQ(b.box->getMarkBegin(), b.box->getMarkEnd());
    b.press(83);
    b.press(37, 0, kShift);
    EXPECT_EQ(b.box->getMarkBegin(), b.box->getMarkEnd());
    EXPECT_EQ(b.box->getCursorIndex(), 3);
}

TEST(GUIEditBox, control_keys_select_copy_cut_and_paste)
{
    Box b(L"one two");
    b.press(10, 0, kControl);
    EXPECT_EQ(b.box->getMarkBegin(), 0);
    EXPECT_EQ(b.box->getMarkEnd(), 7);
    b.press(12, 0, kControl);
    EXPECT_EQ(b.w.Operator->Clipboard, "one two");
    // Home without shift starts afresh at 0, so the three shifted steps mark exactly the first
    // word.
    b.press(82);
    b.press(37, 0, kShift);
    b.press(37, 0, kShift);
    b.press(37, 0, kShift);
    b.press(33, 0, kControl);
    EXPECT_EQ(b.w.Operator->Clipboard, "one");
    EXPECT_EQ(b.text(), L" two");
    b.press(83);
    // Pasting at the end of the four remaining characters moves the cursor behind the inserted
    // three: 4 + 3 = 7.
    b.press(31, 0, kControl);
    EXPECT_EQ(b.text(), L" twoone");
    EXPECT_EQ(b.box->getCursorIndex(), 7);
}

TEST(GUIEditBox, control_shift_home_and_end_select_to_the_ends)
{
    Box b(L"abcdef");
    b.press(37);
    b.press(37);
    b.press(83, 0, kControl | kShift);
    EXPECT_EQ(b.box->getMarkBegin(), 2);
    EXPECT_EQ(b.box->getMarkEnd(), 6);
    EXPECT_EQ(b.box->getCursorIndex(), 6);
    // The new selection runs from the cursor at 6 back to 0, not from the earlier start at 2. The
    // marks come out in ascending order here, unlike after single shifted steps.
    b.press(82, 0, kControl | kShift);
    EXPECT_EQ(b.box->getMarkBegin(), 0);
    EXPECT_EQ(b.box->getMarkEnd(), 6);
    EXPECT_EQ(b.box->getCursorIndex(), 0);
}

TEST(GUIEditBox, clipboard_speaks_utf8_and_never_splits_a_character)
{
    Box b(L"");
    // Characters of 1, 2, 3, 4 and 1 bytes: 11 bytes that must become 5 characters. The literal is
    // split before the b, which would otherwise be read as another hex digit of the escape.
    b.w.Operator->Clipboard = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
    b.press(31, 0, kControl);
    // The cast puts a code point above 0xFFFF into a single element, which needs a 32-bit wchar_t.
    EXPECT_EQ(b.text(), std::wstring(L"a\u00E9\u20AC") + static_cast<wchar_t>(0x1F600) + L"b");
    EXPECT_EQ(b.box->getCursorIndex(), 5);
    // Each step covers one whole character, so two steps mark the four-byte one and the b.
    b.press(39, 0, kShift);
    b.press(39, 0, kShift);
    b.press(12, 0, kControl);
    EXPECT_EQ(b.w.Operator->Clipboard, "\xF0\x9F\x98\x80" "b");
    // A truncated sequence at the end of the clipboard is dropped whole.
    b.press(83);
    // An x and the first two bytes of a three-byte sequence.
    b.w.Operator->Clipboard = "x\xE2\x82";
    b.press(31, 0, kControl);
    EXPECT_EQ(b.text().back(), L'x');
}

TEST(GUIEditBox, password_box_copies_nothing)
{
    Box b(L"secret");
    b.box->setPasswordBox(true);
    b.press(10, 0, kControl);
    b.press(12, 0, kControl);
    // Cutting must fail as a whole: nothing is copied, and the text is not removed either.
    b.press(33, 0, kControl);
    EXPECT_EQ(b.w.Operator->Copies, 0);
    EXPECT_EQ(b.text(), L"secret");
}

TEST(GUIEditBox, maximum_blocks_typing_and_paste_and_cuts_the_text)
{
    Box b(L"abc");
    b.box->setMax(3);
    b.press(83);
    b.type(L"d");
    EXPECT_EQ(b.text(), L"abc");
    b.w.Operator->Clipboard = "z";
    b.press(31, 0, kControl);
    EXPECT_EQ(b.text(), L"abc");
    Box c(L"0123456789");
    c.box->setMax(5);
    EXPECT_EQ(c.text(), L"01234");
    // A maximum of 0 must not empty the box.
    c.box->setMax(0);
    EXPECT_EQ(c.text(), L"01234");
}

TEST(GUIEditBox, enter_tells_the_parent_in_a_single_line_box_and_breaks_a_line_in_a_multi_line_one)
{
    Box b(L"ab");
    EXPECT_TRUE(b.press(55));
    EXPECT_EQ(b.text(), L"ab");
    EXPECT_EQ(std::count(b.parent->Events.begin(), b.parent->Events.end(), GUI_EVENT_EDITBOX_ENTER), 1);
    b.box->setMultiLine(true);
    // Enter breaks the line at the cursor, which is still at 0 until End moves it behind the b.
    b.press(83);
    b.press(55);
    EXPECT_EQ(b.text(), L"ab\n");
}

TEST(GUIEditBox, arrows_with_control_and_key_releases_are_not_handled)
{
    Box b(L"abc");
    EXPECT_FALSE(b.box->OnEvent(guitest::key(39, 0, kControl)));
    EXPECT_FALSE(b.box->OnEvent(guitest::key(70, L'q', 0, false)));
    EXPECT_EQ(b.text(), L"abc");
}

TEST(GUIEditBox, multi_line_layout_and_up_down_keep_the_column)
{
    Box b(L"abcdef\nxy\nlast line", {0, 0, 300, 100});
    b.box->setMultiLine(true);
    // Set again with multi-line on, so the lines checked below are laid out in that mode.
    b.box->setText(L"abcdef\nxy\nlast line");
    ASSERT_EQ(b.box->getBrokenText().size(), 3u);
    // A newline belongs to the line it ends: 7 characters, then 3, so the lines start at 0, 7 and
    // 10.
    EXPECT_EQ(b.box->getBrokenTextPositions(), (std::vector<int>{0, 7, 10}));
    b.press(37);
    b.press(37);
    b.press(37);
    b.press(37);
    b.press(37);
    b.press(38);
    EXPECT_EQ(b.box->getCursorIndex(), 9) << "column 5 of a 3-character line: its last character";
    // The column is taken from the current cursor and not remembered: 9 is column 2 of its line,
    // so going up gives 2 and not the earlier 5.
    b.press(36);
    EXPECT_EQ(b.box->getCursorIndex(), 2);
}

TEST(GUIEditBox, word_wrap_never_splits_words)
{
    Box b(L"", {0, 0, 76, 100});
    b.box->setWordWrap(true);
    b.box->setText(L"aaaa bbbb cccc");
    // 70 pixels available: "aaaa bbbb" is 63.
    ASSERT_EQ(b.box->getBrokenText().size(), 2u);
    EXPECT_EQ(b.box->getBrokenText()[0], L"aaaa bbbb");
    // The space at the break is missing from the first line's text but still counts: 9 characters
    // and the space make 10.
    EXPECT_EQ(b.box->getBrokenTextPositions()[1], 10);
}

TEST(GUIEditBox, typing_past_the_right_edge_scrolls_and_going_back_scrolls_to_zero)
{
    Box b(L"");
    b.box->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_CENTER);
    // 40 characters take 280 pixels, more than the 194 between the frame edges at 13 and 207, so
    // the text has to scroll.
    b.type(std::wstring(40, L'w'));
    // 280 pixels of text from the frame's left edge at 13: the cursor and "_ " (14 pixels)
    // end exactly at the frame's right edge, 207.
    EXPECT_EQ(b.box->getHScroll(), 13 + 280 + 14 - 207);
    b.press(82);
    EXPECT_EQ(b.box->getHScroll(), 0);
}

TEST(GUIEditBox, mouse_drag_selects_and_a_click_places_the_cursor)
{
    Box b(L"abcdefghij");
    // The focus is taken away first, so the mouse press has to bring it back.
    b.w.Env->removeFocus(b.box.get());
    // Text starts at the frame's left edge, 10 + 3; character k spans 13 + 7k .. 13 + 7k + 7.
    auto down = guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 13 + 7 * 2 + 1, 20);
    b.w.Env->OnEvent(down);
    EXPECT_EQ(b.w.Env->getFocus(), b.box.get());
    auto move = guitest::mouse(vnf::IET_MOUSE_MOVED, 13 + 7 * 5 + 1, 20);
    b.w.Env->OnEvent(move);
    auto up = guitest::mouse(vnf::IET_MOUSE_BTN_UP, 13 + 7 * 5 + 1, 20);
    b.w.Env->OnEvent(up);
    EXPECT_FALSE(b.box->isMouseMarking());
    // Only the range matters here, so the smaller and larger marks are compared whatever the drag
    // direction. x = 28 falls in character 2 and x = 49 in character 5.
    EXPECT_EQ(std::min(b.box->getMarkBegin(), b.box->getMarkEnd()), 2);
    EXPECT_EQ(std::max(b.box->getMarkBegin(), b.box->getMarkEnd()), 5);
    // Removes indices 2 to 4, c, d and e; the character at the end mark stays.
    b.press(54);
    EXPECT_EQ(b.text(), L"abfghij");
}

TEST(GUIEditBox, disabled_box_takes_no_input)
{
    Box b(L"abc");
    b.box->setEnabled(false);
    EXPECT_FALSE(b.press(70, L'z'));
    // Bypasses the environment, so the control itself must refuse the character.
    b.box->inputChar(L'z');
    EXPECT_EQ(b.text(), L"abc");
}

TEST(GUIEditBox, focus_loss_ends_marking_and_clears_the_selection)
{
    Box b(L"abc");
    b.press(10, 0, kControl);
    b.w.Env->setFocus(nullptr);
    EXPECT_EQ(b.box->getMarkBegin(), 0);
    EXPECT_EQ(b.box->getMarkEnd(), 0);
}

TEST(GUIEditBox, attributes_round_trip_and_a_password_is_not_saved)
{
    Box b(L"hunter2");
    b.box->setMax(20);
    b.box->setOverrideColor(video::SColor(255, 4, 5, 6));
    b.box->setPasswordBox(true, L'#');
    auto attributes = b.w.Fs->createEmptyAttributes(nullptr);
    b.box->serializeAttributes(attributes.get(), nullptr);
    // The caption is written empty, while the password character is kept.
    EXPECT_EQ(attributes->getStringW("Caption"), L"");
    EXPECT_EQ(attributes->getStringW("PasswordChar"), L"#");
    auto copy = b.w.Env->addEditBox(L"", {0, 0, 50, 20});
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_TRUE(copy->isPasswordBox());
    EXPECT_EQ(copy->getMax(), 20u);
    EXPECT_FALSE(copy->isMultiLineEnabled());
}
