/*
 * Exercises a numeric field made of an edit box and two step buttons. The tests place it under a
 * parent that records change events, drive it by button presses, setters or Enter events, then
 * compare the text and the event count. The value lives in the edit box's text: reading parses
 * that text and writing formats it again, so digits dropped by the format are gone from the value
 * too. Button steps and Enter report to the parent, while the setters tested here rewrite the text
 * in silence.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUISpinBox.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora;
using namespace lumora::gui;

namespace {

// Holds a spin box 100 wide and 20 high at (10, 10), under a parent that records its change
// events.
struct SpinWorld {
    explicit SpinWorld(const wchar_t* text = L"12.5")
        : Parent(new guitest::EventRecorder(W.Env.get(), GUI_EVENT_SPINBOX_CHANGED)),
          Spin(new CGUISpinBox(text, W.Env.get(), Parent.get(), 3, {10, 10, 110, 30}))
    {
    }
    // Presses and releases one pixel inside the button's corner. The events go straight to the
    // button, so neither focus nor hit testing plays a part.
    void click(IGUIButton* button)
    {
        const core::rect<int>& r = button->getAbsolutePosition();
        button->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1));
        button->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1));
    }
    std::wstring text() const { return Spin->getText(); }
    int changes() const { return static_cast<int>(Parent->Callers.size()); }

    // Declaration order matters: Parent is built from W's environment and Spin from both, and
    // destruction runs the other way round.
    guitest::GUIWorld W;
    boost::intrusive_ptr<guitest::EventRecorder> Parent;
    boost::intrusive_ptr<CGUISpinBox> Spin;
};

} // namespace

TEST(GUISpinBox, layout_keeps_the_initial_text_and_the_buttons_step_and_report)
{
    SpinWorld s;
    EXPECT_STREQ(s.Spin->getTypeName(), "spinBox");
    // The box is 20 high, so the upper button ends at 10 and the lower starts at 11, a pixel
    // apart. The edit box stops one pixel short of the buttons.
    const int b = s.W.Env->getSkin()->getSize(EGDS_SCROLLBAR_SIZE);
    EXPECT_EQ(s.Spin->getUpButton()->getRelativePosition(), core::rect<int>(100 - b, 0, 100, 10));
    EXPECT_EQ(s.Spin->getDownButton()->getRelativePosition(), core::rect<int>(100 - b, 11, 100, 20));
    EXPECT_EQ(s.Spin->getEditBox()->getRelativePosition(), core::rect<int>(0, 0, 100 - b - 1, 20));
    EXPECT_EQ(s.text(), L"12.5") << "neither formatted nor clamped at first";
    // The step is 1 until it is set: 12.5 + 1 gives 13.5, written with six decimals by the default
    // format.
    s.click(s.Spin->getUpButton());
    EXPECT_EQ(s.text(), L"13.500000");
    EXPECT_EQ(s.changes(), 1);
    EXPECT_EQ(s.Parent->Callers[0], s.Spin.get());
    s.Spin->setStepSize(0.25f);
    s.click(s.Spin->getDownButton());
    EXPECT_EQ(s.text(), L"13.250000");
    EXPECT_EQ(s.changes(), 2);
}

TEST(GUISpinBox, without_a_skin_the_buttons_carry_plus_and_minus)
{
    guitest::GUIWorld w;
    // The skin must go before the spin box is built, since the constructor picks the button texts
    // and the width. That width is then 16: 60 - 16 = 44.
    w.Env->setSkin(nullptr);
    boost::intrusive_ptr<CGUISpinBox> spin(new CGUISpinBox(L"", w.Env.get(), w.Env->getRootGUIElement(), -1, {0, 0, 60, 21}));
    EXPECT_STREQ(spin->getUpButton()->getText(), L"+");
    EXPECT_STREQ(spin->getDownButton()->getText(), L"-");
    EXPECT_EQ(spin->getUpButton()->getRelativePosition(), core::rect<int>(44, 0, 60, 10));
    EXPECT_EQ(spin->getDownButton()->getRelativePosition(), core::rect<int>(44, 11, 60, 21));
}

TEST(GUISpinBox, text_reads_as_a_number_from_its_start)
{
    struct Case {
        const wchar_t* text;
        float value;
    };
    // Parsing stops at the first character that does not fit, and text without a leading number
    // reads as 0. U+0131 has the low byte 0x31, the digit 1, so the last case reads as 15.
    const Case cases[] = {{L"abc", 0.0f}, {L"", 0.0f}, {L"1.5e2", 150.0f}, {L"-2.25", -2.25f}, {L"7x", 7.0f},
                          {L"\u0131" L"5", 15.0f} /* each character keeps its low byte */};
    SpinWorld s;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)).c_str());
        s.Spin->getEditBox()->setText(c.text);
        EXPECT_FLOAT_EQ(s.Spin->getValue(), c.value);
    }
}

TEST(GUISpinBox, decimal_places_rewrite_the_text_in_the_new_format)
{
    SpinWorld s(L"13.5");
    // The new text comes from the old one, so rounding sticks: 13.50 becomes 14 as a tie goes to
    // the even digit, and going back to -1, the default format, yields 14.000000 rather than 13.5.
    s.Spin->setDecimalPlaces(2);
    EXPECT_EQ(s.text(), L"13.50");
    s.Spin->setDecimalPlaces(0);
    EXPECT_EQ(s.text(), L"14") << "printf rounding";
    EXPECT_FLOAT_EQ(s.Spin->getValue(), 14.0f);
    s.Spin->setDecimalPlaces(-1);
    EXPECT_EQ(s.text(), L"14.000000");
    s.Spin->setDecimalPlaces(-7);
    EXPECT_EQ(s.Spin->getDecimalPlaces(), -1) << "no negative precision";
    s.Spin->setDecimalPlaces(400);
    EXPECT_EQ(s.Spin->getDecimalPlaces(), 15);
    // The largest float has 39 digits before the point. With the point and 15 decimals that makes
    // 55 characters, well within the bound.
    s.Spin->setValue(3.4028235e38f);
    EXPECT_LE(s.text().size(), 98u) << "the widest float fits the value's text";
    EXPECT_EQ(s.changes(), 0);
}

TEST(GUISpinBox, range_clamps_at_once_without_an_event)
{
    SpinWorld s(L"25");
    s.Spin->setRange(0, 10);
    EXPECT_EQ(s.text(), L"10.000000");
    // Text set through the spin box is clamped as well, so -4 is lifted to the minimum 0.
    s.Spin->setText(L"-4");
    EXPECT_EQ(s.text(), L"0.000000");
    EXPECT_EQ(s.changes(), 0);
    EXPECT_FLOAT_EQ(s.Spin->getMin(), 0.0f);
    EXPECT_FLOAT_EQ(s.Spin->getMax(), 10.0f);
}

TEST(GUISpinBox, a_limit_the_format_cannot_write_back_is_written_once)
{
    // 0.5 with no decimal places writes as 0 (to even), which is below the minimum again: the
    // value settles on the written limit instead of checking itself forever.
    SpinWorld s(L"0");
    s.Spin->setDecimalPlaces(0);
    s.Spin->setRange(0.5f, 0.7f);
    EXPECT_EQ(s.text(), L"0");
    // 0 + 1 is above the maximum 0.7, and 0.7 without decimals prints as 1 too, so the click gives
    // one change and one event.
    s.click(s.Spin->getUpButton());
    EXPECT_EQ(s.text(), L"1");
    EXPECT_EQ(s.changes(), 1);
}

TEST(GUISpinBox, enter_in_the_edit_box_clamps_and_always_reports)
{
    SpinWorld s(L"5");
    s.Spin->setRange(0, 10);
    IGUIEditBox* edit = s.Spin->getEditBox().get();
    edit->setText(L"99");
    s.Spin->OnEvent(CGUIEvent(edit, nullptr, GUI_EVENT_EDITBOX_ENTER));
    EXPECT_EQ(s.text(), L"10.000000");
    EXPECT_EQ(s.changes(), 1);
    s.Spin->OnEvent(CGUIEvent(edit, nullptr, GUI_EVENT_EDITBOX_ENTER));
    EXPECT_EQ(s.changes(), 2) << "reported even when nothing changed";
    // Here the Enter event is not handed to the spin box by the test: the edit box gets a key and
    // has to raise it itself.
    s.W.Env->setFocus(edit);
    edit->OnEvent(guitest::key(55, L'\r'));
    EXPECT_EQ(s.changes(), 3) << "through the edit box's own Enter";
    s.Spin->setEnabled(false);
    s.Spin->OnEvent(CGUIEvent(edit, nullptr, GUI_EVENT_EDITBOX_ENTER));
    EXPECT_EQ(s.changes(), 3);
}

TEST(GUISpinBox, attributes_keep_the_range_step_places_and_value)
{
    SpinWorld s(L"4");
    s.Spin->setRange(-3, 8);
    s.Spin->setStepSize(0.5f);
    s.Spin->setDecimalPlaces(1);
    auto attributes = s.W.Fs->createEmptyAttributes(nullptr);
    s.Spin->serializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(attributes->getStringW("Caption"), L"4.0");
    auto copy = s.W.Env->addSpinBox(L"", {0, 0, 80, 20});
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_FLOAT_EQ(copy->getMin(), -3.0f);
    EXPECT_FLOAT_EQ(copy->getMax(), 8.0f);
    EXPECT_FLOAT_EQ(copy->getStepSize(), 0.5f);
    EXPECT_STREQ(copy->getText(), L"4.0");

    // Absent attributes do not leave the old settings in place. They read as zero, so the range -3
    // to 8 and the value 4.0 are both lost.
    auto empty = s.W.Fs->createEmptyAttributes(nullptr);
    copy->deserializeAttributes(empty.get(), nullptr);
    EXPECT_STREQ(copy->getText(), L"0") << "range 0 to 0, no decimal places";
}
