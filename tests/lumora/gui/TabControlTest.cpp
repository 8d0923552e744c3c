/*
 * Tests a control that shows one page at a time under a row of headers. Header clicks and
 * setActiveTab choose the page and report the change to a recording parent, whereas adding pages
 * and scrolling the headers do not report. Pages sit in numbered slots, and a page loaded from
 * attributes can claim a slot further on, leaving null slots before it. Click positions are in
 * screen coordinates, so the tests rebuild the header layout from the skin's font and the
 * control's own extra width.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUITabControl.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora;
using namespace lumora::gui;

namespace {

struct TabWorld {
    // The control is 300 by 200 at (10, 10), which is where the 10 in the click positions comes
    // from.
    TabWorld()
        : Parent(new guitest::EventRecorder(W.Env.get(), GUI_EVENT_TAB_CHANGED)),
          Control(new CGUITabControl(W.Env.get(), Parent.get(), {10, 10, 310, 210}, true, true, 4))
    {
    }
    // Repeats the control's header measure, caption width plus extra width, so it needs a skin
    // with a font.
    int headerWidth(const wchar_t* caption) const
    {
        return W.Env->getSkin()->getFont()->getDimension(caption).Width + Control->getTabExtraWidth();
    }
    void click(int x, int y)
    {
        Control->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, x, y));
        Control->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, x, y));
    }
    int changes() const { return static_cast<int>(Parent->Callers.size()); }

    // W comes first because Parent and Control are built from its environment, and it is destroyed
    // after them.
    guitest::GUIWorld W;
    boost::intrusive_ptr<guitest::EventRecorder> Parent;
    boost::intrusive_ptr<CGUITabControl> Control;
};

} // namespace

TEST(GUITabControl, the_first_tab_is_active_and_clicking_a_header_switches_pages)
{
    TabWorld t;
    EXPECT_STREQ(t.Control->getTypeName(), "tabControl");
    auto first = t.Control->addTab(L"One");
    auto second = t.Control->addTab(L"Two", 7);
    EXPECT_STREQ(first->getTypeName(), "tab");
    EXPECT_EQ(t.Control->getActiveTab(), 0);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(second->getNumber(), 1);
    EXPECT_EQ(second->getID(), 7);
    const int h = t.Control->getTabHeight();
    // The page keeps one pixel free at the left, right and bottom of the 300 by 200 control and
    // starts below the headers.
    EXPECT_EQ(first->getRelativePosition(), core::rect<int>(1, h, 299, 199));

    // Control edge 10, a margin of 2, the whole first header, then 3 pixels into the second.
    const int secondX = 10 + 2 + t.headerWidth(L"One") + 3;
    t.click(secondX, 10 + 2 + h / 2);
    EXPECT_EQ(t.Control->getActiveTab(), 1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // Adding the two pages sent nothing, so this one event is the click's.
    EXPECT_EQ(t.changes(), 1);
    t.click(secondX, 10 + 2 + h / 2);
    EXPECT_EQ(t.changes(), 1) << "the active header again: nothing";
    EXPECT_FALSE(t.Control->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 100, 150))) << "below the headers";
    EXPECT_FALSE(t.Control->setActiveTab(5));
    EXPECT_TRUE(t.Control->setActiveTab(first.get()));
    EXPECT_EQ(t.changes(), 2);
    EXPECT_EQ(t.Control->getTab(9), nullptr);
}

TEST(GUITabControl, headers_too_wide_show_arrows_that_scroll_one_at_a_time)
{
    TabWorld t;
    for (int i = 0; i < 8; ++i)
        t.Control->addTab((L"Tab " + std::to_wstring(i)).c_str());
    EXPECT_TRUE(t.Control->isScrollControlShown());
    EXPECT_TRUE(t.Control->getUpButton()->isVisible());
    // Forges the arrow's click event, so the scrolling is tested without a pointer position.
    auto press = [&](IGUIButton* b) { t.Control->OnEvent(CGUIEvent(b, nullptr, GUI_EVENT_BUTTON_CLICKED)); };
    press(t.Control->getUpButton());
    EXPECT_EQ(t.Control->getFirstScrollTab(), 0) << "stops at the first header";
    // The loop presses until the first header stops moving. Starting at -1 lets it run at least
    // once, and the cap of 20 ends it should scrolling never settle.
    int last = -1;
    for (int i = 0; i < 20 && last != t.Control->getFirstScrollTab(); ++i) {
        last = t.Control->getFirstScrollTab();
        press(t.Control->getDownButton());
    }
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 7) << "scrolling stops once the rest fits";
    press(t.Control->getUpButton());
    EXPECT_EQ(t.Control->getFirstScrollTab(), last - 1);
    EXPECT_EQ(t.changes(), 0);
}

TEST(GUITabControl, pages_from_files_fill_their_slots_and_removal_renumbers)
{
    TabWorld t;
    // A page made by the environment takes its slot when its attributes are loaded: TabNumber 2
    // stretches the list to three, with null in slots 0 and 1.
    auto page = t.W.Env->addTab({0, 0, 50, 50}, t.Control.get());
    auto attributes = t.W.Fs->createEmptyAttributes(nullptr);
    attributes->addInt("TabNumber", 2);
    attributes->addBool("Visible", true);
    page->deserializeAttributes(attributes.get(), nullptr);
    ASSERT_EQ(t.Control->getTabCount(), 3);
    EXPECT_EQ(t.Control->getTab(0), nullptr) << "empty slots before it";
    EXPECT_EQ(t.Control->getTab(2), page.get());
    EXPECT_EQ(t.Control->getActiveTab(), 2);
    // Drawing has to step over the null slots.
    t.Control->draw();
    // Null slots take up no header width, so the leftmost header is already that of page 2.
    t.click(10 + 2 + 1, 10 + 4);
    EXPECT_EQ(t.Control->getActiveTab(), 2) << "the only header is the page's";

    auto far = t.W.Env->addTab({0, 0, 50, 50}, t.Control.get());
    // The number must not size the list. With three slots present, the page lands in slot 3.
    attributes->setAttribute("TabNumber", 2000000000);
    far->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(t.Control->getTabCount(), 4) << "a wild number appends";
    EXPECT_EQ(far->getNumber(), 3);

    // The slots after the removed page move down by one, so far goes from 3 to 2 behind the two
    // null slots.
    page->remove();
    EXPECT_EQ(t.Control->getTabCount(), 3);
    EXPECT_EQ(far->getNumber(), 2);
}

TEST(GUITabControl, heights_alignment_and_attributes)
{
    TabWorld t;
    t.Control->setTabHeight(-5);
    EXPECT_EQ(t.Control->getTabHeight(), 0);
    t.Control->setTabHeight(24);
    t.Control->setTabVerticalAlignment(EGUIA_LOWERRIGHT);
    auto page = t.Control->addTab(L"Low");
    // With the headers at the bottom the page starts at 1 and ends at 200 - 24 = 176.
    EXPECT_EQ(page->getRelativePosition(), core::rect<int>(1, 1, 299, 200 - 24));
    t.Control->setActiveTab(0);
    auto attributes = t.W.Fs->createEmptyAttributes(nullptr);
    t.Control->serializeAttributes(attributes.get(), nullptr);
    auto copy = t.W.Env->addTabControl({0, 0, 100, 100});
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(copy->getTabHeight(), 24);
    EXPECT_EQ(copy->getTabVerticalAlignment(), EGUIA_LOWERRIGHT);

    guitest::GUIWorld bare;
    // The skin is taken away before the control is built, so the height falls back to 32.
    bare.Env->setSkin(nullptr);
    auto plain = bare.Env->addTabControl({0, 0, 100, 100});
    EXPECT_EQ(plain->getTabHeight(), 32);
    EXPECT_FALSE(plain->addTab(L"none")) << "no skin, no page";
}
