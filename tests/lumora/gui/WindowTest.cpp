/*
 * Tests windows: their title buttons, closing, dragging and coming to the front. A click on the
 * close button is consumed by the window, which first asks its parent with an element-closed event
 * and removes itself unless the parent answers true. Clicks on the other two buttons travel on to
 * the parent. A left press starts a drag and raises the window; release or a lost focus ends it.
 * While dragging, pointer moves are consumed even where the window does not follow them.
 */
#include "GUITestSupport.h"

#include "lumora/gui/windows/CGUIWindow.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;

namespace {

// A parent over the screen that answers the element-closed event as told and counts it.
class CloseJudge : public IGUIElement {
public:
    CloseJudge(IGUIEnvironment* env, bool keep)
        : IGUIElement(EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, core::rect<int>(0, 0, 640, 480)), Keep(keep)
    {
    }
    // The result for the closed event is the verdict: true keeps the window, false lets it go.
    // Button clicks are noted but not consumed.
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        const CGUIEvent* gui = CGUIEvent::from(event);
        if (gui != nullptr && gui->eventType == GUI_EVENT_ELEMENT_CLOSED) {
            ++Closes;
            return Keep;
        }
        if (gui != nullptr && gui->eventType == GUI_EVENT_BUTTON_CLICKED)
            Clicks.push_back(gui->caller);
        return false;
    }
    bool Keep;
    int Closes = 0;
    std::vector<IGUIElement*> Clicks;
};

// Sends press and release straight to the button, one pixel inside its corner.
void click(IGUIButton& button)
{
    const core::rect<int>& r = button.getAbsolutePosition();
    button.OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1));
    button.OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1));
}

} // namespace

TEST(GUIWindow, without_a_skin_three_fifteen_pixel_buttons_sit_at_the_right_end)
{
    guitest::GUIWorld w;
    // The buttons take their size and tips when the window is built, so the skin is removed first.
    w.Env->setSkin(nullptr);
    auto window = w.Env->addWindow({10, 10, 210, 110}, false, L"title");
    EXPECT_STREQ(window->getTypeName(), "window");
    EXPECT_STREQ(window->getText(), L"title");
    EXPECT_TRUE(window->isTabGroup());
    EXPECT_TRUE(window->isTabStop());
    struct Case {
        boost::intrusive_ptr<IGUIButton> button;
        core::rect<int> at;
        const wchar_t* tip;
        bool visible;
    };
    // In a window 200 wide the close button ends 4 pixels from the right, at 196. With a width of
    // 15 and gaps of 2, the others end at 181 - 2 = 179 and 164 - 2 = 162.
    const Case cases[] = {{window->getCloseButton(), {181, 3, 196, 18}, L"Close", true},
                          {window->getMaximizeButton(), {164, 3, 179, 18}, L"Restore", false},
                          {window->getMinimizeButton(), {147, 3, 162, 18}, L"Minimize", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.UpperLeftCorner.X);
        ASSERT_TRUE(c.button);
        EXPECT_EQ(c.button->getRelativePosition(), c.at);
        EXPECT_EQ(c.button->getToolTipText(), c.tip);
        EXPECT_EQ(c.button->isVisible(), c.visible);
        EXPECT_TRUE(c.button->isSubElement());
        EXPECT_FALSE(c.button->isTabStop());
    }
    // The window becomes 100 pixels wider, and the button moves by the same 100 from 181 to 281.
    window->setRelativePosition(core::rect<int>(10, 10, 310, 110));
    EXPECT_EQ(window->getCloseButton()->getRelativePosition(), core::rect<int>(281, 3, 296, 18))
        << "the buttons follow the right edge";
}

TEST(GUIWindow, with_a_skin_the_buttons_take_its_size_texts_and_icons)
{
    guitest::GUIWorld w;
    IGUISkin* skin = w.Env->getSkin();
    ASSERT_NE(skin, nullptr);
    auto window = w.Env->addWindow({0, 0, 200, 100});
    // One skin size serves as both width and height, and the margins of 4 at the right and 3 at
    // the top stay as without a skin.
    const int b = skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
    EXPECT_EQ(window->getCloseButton()->getRelativePosition(), core::rect<int>(196 - b, 3, 196, 3 + b));
    EXPECT_EQ(window->getCloseButton()->getToolTipText(), skin->getDefaultText(EGDT_WINDOW_CLOSE));
}

TEST(GUIWindow, close_button_removes_the_window_unless_the_parent_keeps_it)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        guitest::GUIWorld w;
        boost::intrusive_ptr<CloseJudge> parent(new CloseJudge(w.Env.get(), keep));
        auto window = w.Env->addWindow({10, 10, 210, 110}, false, nullptr, parent.get());
        click(*window->getCloseButton());
        EXPECT_EQ(parent->Closes, 1);
        // The local pointer keeps the window alive after its removal, so its parent can still be
        // read.
        EXPECT_EQ(window->getParent() == parent.get(), keep);
        EXPECT_EQ(parent->getChildren().size(), keep ? 1u : 0u);
        EXPECT_TRUE(parent->Clicks.empty()) << "the close click is consumed";
    }
    guitest::GUIWorld w;
    // A window without a parent has nobody to ask and nothing to be removed from, and closing it
    // must cope with the null parent.
    auto orphan = boost::intrusive_ptr<IGUIWindow>(new CGUIWindow(w.Env.get(), nullptr, -1, {0, 0, 100, 50}));
    click(*orphan->getCloseButton());
    EXPECT_EQ(orphan->getParent(), nullptr);
}

TEST(GUIWindow, hidden_buttons_shown_by_a_caller_report_their_clicks_upward)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<CloseJudge> parent(new CloseJudge(w.Env.get(), false));
    auto window = w.Env->addWindow({10, 10, 210, 110}, false, nullptr, parent.get());
    // The button starts hidden. Once shown, its click passes through the window, which neither
    // consumes it nor acts on it.
    window->getMinimizeButton()->setVisible(true);
    click(*window->getMinimizeButton());
    ASSERT_EQ(parent->Clicks.size(), 1u);
    EXPECT_EQ(parent->Clicks[0], window->getMinimizeButton().get());
    EXPECT_EQ(window->getParent(), parent.get());
}

TEST(GUIWindow, drag_follows_the_pointer_inside_the_parent_and_catches_up_on_return)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<CloseJudge> parent(new CloseJudge(w.Env.get(), false));
    parent->setRelativePosition(core::rect<int>(0, 0, 300, 300));
    auto other = w.Env->addWindow({0, 0, 50, 50}, false, nullptr, parent.get());
    auto window = w.Env->addWindow({10, 10, 110, 60}, false, nullptr, parent.get());
    // Puts the other window in front, so that the press has an order to change.
    parent->bringToFront(other.get());
    struct Step {
        int type, x, y;
        bool consumed;
        core::vector2d<int> corner;
    };
    // Each accepted move shifts the window by the distance from the last accepted pointer. (20,
    // 20) to (30, 25) adds (10, 5). The two moves outside leave that pointer at (30, 25), so the
    // return to (100, 100) adds (70, 75) to (20, 15) and gives (90, 90).
    const Step steps[] = {
        {vnf::IET_MOUSE_MOVED, 40, 40, false, {10, 10}},  // not dragging yet
        {vnf::IET_MOUSE_BTN_DOWN, 20, 20, true, {10, 10}},
        {vnf::IET_MOUSE_MOVED, 30, 25, true, {20, 15}},
        {vnf::IET_MOUSE_MOVED, 300, 25, true, {20, 15}},  // on the parent's edge: outside the shrunk rectangle
        {vnf::IET_MOUSE_MOVED, 400, 400, true, {20, 15}},
        {vnf::IET_MOUSE_MOVED, 100, 100, true, {90, 90}}, // back inside: the whole way from (30, 25)
        {vnf::IET_MOUSE_BTN_UP, 100, 100, true, {90, 90}},
        {vnf::IET_MOUSE_MOVED, 120, 120, false, {90, 90}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.type << " at " << s.x << "," << s.y);
        EXPECT_EQ(window->OnEvent(guitest::mouse(s.type, s.x, s.y)), s.consumed);
        EXPECT_EQ(window->getRelativePosition().UpperLeftCorner, s.corner);
    }
    EXPECT_EQ(parent->getChildren().back().get(), window.get()) << "the press brought it to the front";
    EXPECT_FALSE(window->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 100, 100, 1))) << "other buttons pass";
}

TEST(GUIWindow, focus_lost_anywhere_ends_a_drag_and_only_its_own_focus_raises_it)
{
    guitest::GUIWorld w;
    auto window = w.Env->addWindow({10, 10, 110, 60});
    auto other = w.Env->addWindow({200, 10, 300, 60});
    auto inner = w.Env->addButton({5, 25, 40, 45}, window.get());
    window->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 20));
    ASSERT_TRUE(static_cast<CGUIWindow*>(window.get())->isDragging());
    // The focus is lost by the button inside, not by the window itself, yet the drag must end.
    window->OnEvent(CGUIEvent(inner.get(), other.get(), GUI_EVENT_FOCUS_LOST));
    EXPECT_FALSE(static_cast<CGUIWindow*>(window.get())->isDragging());

    IGUIElement* root = w.Env->getRootGUIElement();
    root->bringToFront(other.get());
    ASSERT_EQ(root->getChildren().back().get(), other.get());
    // The event's caller decides: a focused element outside the window leaves the order alone,
    // while the window's own child raises it.
    window->OnEvent(CGUIEvent(other.get(), nullptr, GUI_EVENT_FOCUSED));
    EXPECT_EQ(root->getChildren().back().get(), other.get()) << "not its own focus";
    window->OnEvent(CGUIEvent(inner.get(), nullptr, GUI_EVENT_FOCUSED));
    EXPECT_EQ(root->getChildren().back().get(), window.get());
}

TEST(GUIWindow, a_disabled_window_passes_everything_on)
{
    guitest::GUIWorld w;
    auto window = w.Env->addWindow({10, 10, 110, 60});
    // Disabled, the window neither consumes the press nor starts a drag, though the point (20, 20)
    // lies inside it.
    window->setEnabled(false);
    EXPECT_FALSE(window->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20, 20)));
    EXPECT_FALSE(static_cast<CGUIWindow*>(window.get())->isDragging());
}
