/*
 * Drives pop-up menus and the menu bar with synthetic mouse events and checks their layout,
 * highlight, choices, sub-menus and saved attributes. The shared fixture pairs a GUI world with a
 * recorder that is handed to the menus as their parent and keeps the callers of item-selected
 * events. Since it keeps the caller and not the item, tests read the choice back through the
 * menu's selected index. Row heights follow the skin's menu font, so pointer positions are worked
 * out from menu positions and sizes.
 */
#include "GUITestSupport.h"

#include "lumora/gui/menus/CGUIContextMenu.h"
#include "lumora/gui/menus/CGUIMenu.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;

namespace {

// W is declared before Owner because members are initialised in that order and the recorder is
// built from W.Env. Destruction runs the other way round, so Owner's reference goes before the
// world does.
struct MenuWorld {
    MenuWorld() : Owner(new guitest::EventRecorder(W.Env.get(), GUI_EVENT_MENU_ITEM_SELECTED)) {}
    // Just the upper-left corner of the 10 x 10 rectangle lasts, since the menu works out its own
    // size. The result is a raw pointer, so a test that reads the menu after a choice has closed
    // it must take its own reference first.
    CGUIContextMenu* popUp(const core::vector2d<int>& at)
    {
        auto menu = W.Env->addContextMenu({at.X, at.Y, at.X + 10, at.Y + 10}, Owner.get());
        return static_cast<CGUIContextMenu*>(menu.get());
    }
    void send(int type, core::vector2d<int> p) { W.Env->OnEvent(guitest::mouse(type, p.X, p.Y)); }
    int fontHeight() const { return W.Env->getSkin()->getFont(EGDF_MENU)->getDimension(L"A").Height; }

    guitest::GUIWorld W;
    boost::intrusive_ptr<guitest::EventRecorder> Owner;
};

} // namespace

TEST(GUIContextMenu, sizes_follow_the_items)
{
    MenuWorld m;
    CGUIContextMenu* menu = m.popUp({50, 60});
    EXPECT_STREQ(menu->getTypeName(), "contextMenu");
    EXPECT_EQ(menu->getRelativePosition(), core::rect<int>(50, 60, 150, 70)) << "no items: 100 x 10";
    menu->addSeparator();
    EXPECT_EQ(menu->getRelativePosition(), core::rect<int>(50, 60, 150, 78)) << "a separator: 100 x 18";
    const std::wstring wide(30, L'W');
    // The separator already holds index 0, so this item becomes index 1. Indices 7 and -1 below
    // lie outside the two items and give -1 or null instead of failing.
    menu->addItem(wide.c_str(), 4);
    const core::dimension2d<int> d = m.W.Env->getSkin()->getFont(EGDF_MENU)->getDimension(wide.c_str());
    // The text needs 40 pixels beside it, with 100 as the least width. The height is 3 above the
    // rows, 10 for the separator, the text height and 5 below, which agrees with the 18 seen
    // earlier as 3 + 10 + 5.
    EXPECT_EQ(menu->getRelativePosition().getWidth(), std::max(100, d.Width + 40));
    EXPECT_EQ(menu->getRelativePosition().getHeight(), 3 + 10 + d.Height + 5);
    EXPECT_EQ(menu->getItemCommandId(1), 4);
    EXPECT_EQ(menu->getItemCommandId(7), -1);
    EXPECT_EQ(menu->getItemText(7), nullptr);
    EXPECT_EQ(menu->getSubMenu(-1), nullptr);
    EXPECT_EQ(m.W.Env->getFocus(), menu) << "a pop-up takes the focus";
}

TEST(GUIContextMenu, clicks_choose_only_enabled_plain_items)
{
    struct Case {
        const char* what;
        bool enabled, separator, subMenu;
        bool chosen;
    };
    const Case cases[] = {{"plain", true, false, false, true},
                          {"disabled", false, false, false, false},
                          {"separator", true, true, false, false},
                          {"sub-menu", true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuWorld m;
        CGUIContextMenu* menu = m.popUp({100, 100});
        const boost::intrusive_ptr<IGUIElement> hold(menu);
        if (c.separator)
            menu->addSeparator();
        else
            menu->addItem(L"item", 9, c.enabled, c.subMenu);
        // Rows start 3 below the top, so y = 105 is 2 pixels into the first row, which also suits
        // a separator that is 10 high.
        const core::vector2d<int> p(130, 100 + 3 + 2);
        m.send(vnf::IET_MOUSE_MOVED, p);
        // Highlighting does not ask whether a row can be chosen: index 0 is selected in all four
        // cases, and the difference shows after the click.
        EXPECT_EQ(menu->getSelectedItem(), 0);
        m.send(vnf::IET_MOUSE_BTN_DOWN, p);
        m.send(vnf::IET_MOUSE_BTN_UP, p);
        EXPECT_EQ(m.Owner->Callers.size(), c.chosen ? 1u : 0u);
        EXPECT_EQ(menu->getParent() == nullptr, c.chosen) << "a choice closes the pop-up";
        if (c.chosen) {
            EXPECT_EQ(m.Owner->Callers[0], menu);
            EXPECT_EQ(menu->getItemCommandId(menu->getSelectedItem()), 9);
        }
    }
}

TEST(GUIContextMenu, sub_menus_open_on_highlight_and_report_to_the_owner)
{
    MenuWorld m;
    CGUIContextMenu* menu = m.popUp({100, 100});
    const boost::intrusive_ptr<IGUIElement> hold(menu);
    menu->addItem(L"more", 1, true, true);
    menu->addItem(L"other", 2);
    auto* sub = static_cast<CGUIContextMenu*>(menu->getSubMenu(0));
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(sub->getID(), 1);
    sub->addItem(L"deep", 30);
    // Taking off the 3 above and the 5 below leaves two equal rows, so half of the rest is one
    // row's height.
    const int row = menu->getRelativePosition().getHeight() - 8;
    const int rowHeight = row / 2;
    m.send(vnf::IET_MOUSE_MOVED, {120, 100 + 3 + 1});
    EXPECT_TRUE(sub->isVisible()) << "at once";
    // The sub-menu overlaps its parent by 5: x = 100 + 100 - 5 = 195, and y = 103 is the top of
    // the row that owns it.
    EXPECT_EQ(sub->getAbsolutePosition().UpperLeftCorner, core::vector2d<int>(100 + 100 - 5, 103));
    m.send(vnf::IET_MOUSE_MOVED, {120, 100 + 3 + rowHeight + 1});
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(menu->getSelectedItem(), 1);
    m.send(vnf::IET_MOUSE_MOVED, {120, 104});
    // At x = 195 + 30 = 225 the point is past the parent menu's right edge at 200, and 4 down puts
    // it in the first row.
    const core::vector2d<int> deep(sub->getAbsolutePosition().UpperLeftCorner.X + 30,
                                   sub->getAbsolutePosition().UpperLeftCorner.Y + 4);
    m.send(vnf::IET_MOUSE_MOVED, deep);
    EXPECT_EQ(sub->getSelectedItem(), 0);
    EXPECT_EQ(menu->getSelectedItem(), 0) << "the item holding the open sub-menu";
    m.send(vnf::IET_MOUSE_BTN_DOWN, deep);
    m.send(vnf::IET_MOUSE_BTN_UP, deep);
    ASSERT_EQ(m.Owner->Callers.size(), 1u);
    EXPECT_EQ(m.Owner->Callers[0], sub) << "the sub-menu is the caller, heard by the owner";
    EXPECT_EQ(sub->getItemCommandId(sub->getSelectedItem()), 30);
}

TEST(GUIMenu, a_bar_item_click_opens_its_drop_down_and_the_next_click_closes_it)
{
    MenuWorld m;
    auto bar = m.W.Env->addMenu(m.Owner.get());
    auto* menu = static_cast<CGUIMenu*>(bar.get());
    EXPECT_STREQ(bar->getTypeName(), "menu");
    bar->addItem(L"File", 1, true, true);
    bar->addItem(L"Edit", 2, true, true);
    EXPECT_EQ(bar->getRelativePosition(), core::rect<int>(0, 0, 640, m.fontHeight() + 5));
    auto* file = static_cast<CGUIContextMenu*>(bar->getSubMenu(0));
    file->addItem(L"Open", 10);
    EXPECT_EQ(file->getRelativePosition().UpperLeftCorner, core::vector2d<int>(0, m.fontHeight() + 5));
    const core::vector2d<int> onFile(5, 3);
    m.send(vnf::IET_MOUSE_BTN_DOWN, onFile);
    m.send(vnf::IET_MOUSE_BTN_UP, onFile);
    EXPECT_TRUE(file->isVisible());
    EXPECT_EQ(m.W.Env->getFocus(), menu);
    m.send(vnf::IET_MOUSE_BTN_DOWN, onFile);
    m.send(vnf::IET_MOUSE_BTN_UP, onFile);
    EXPECT_FALSE(file->isVisible()) << "the second click toggles it closed";

    // A release without a press is enough to open the drop-down again.
    m.send(vnf::IET_MOUSE_BTN_UP, onFile);
    ASSERT_TRUE(file->isVisible());
    const core::vector2d<int> onOpen(file->getAbsolutePosition().UpperLeftCorner.X + 30,
                                     file->getAbsolutePosition().UpperLeftCorner.Y + 4);
    m.send(vnf::IET_MOUSE_MOVED, onOpen);
    m.send(vnf::IET_MOUSE_BTN_DOWN, onOpen);
    m.send(vnf::IET_MOUSE_BTN_UP, onOpen);
    ASSERT_EQ(m.Owner->Callers.size(), 1u);
    EXPECT_EQ(m.Owner->Callers[0], file);
    EXPECT_FALSE(m.W.Env->hasFocus(menu));
    EXPECT_FALSE(file->isVisible()) << "losing the focus closes the drop-downs";
}

TEST(GUIContextMenu, attributes_keep_texts_ids_enabled_and_separators_but_not_checks)
{
    MenuWorld m;
    CGUIContextMenu* menu = m.popUp({10, 10});
    const boost::intrusive_ptr<IGUIElement> hold(menu);
    menu->addItem(L"one", 11, true, false, true);
    menu->addSeparator();
    menu->addItem(L"three", 33, false);
    auto attributes = m.W.Fs->createEmptyAttributes(nullptr);
    menu->serializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(attributes->getStringW("Text"), L"one");
    EXPECT_TRUE(attributes->getBool("IsSeparator1"));
    EXPECT_EQ(attributes->getInt("CommandID2"), 33);
    EXPECT_EQ(attributes->getVector2di("Position"), core::vector2d<int>(10, 10));

    CGUIContextMenu* copy = m.popUp({0, 0});
    const boost::intrusive_ptr<IGUIElement> holdCopy(copy);
    copy->deserializeAttributes(attributes.get(), nullptr);
    ASSERT_EQ(copy->getItemCount(), 3);
    EXPECT_STREQ(copy->getItemText(0), L"one");
    EXPECT_FALSE(copy->isItemChecked(0));
    EXPECT_EQ(copy->getItemCommandId(0), 11);
    EXPECT_STREQ(copy->getItemText(1), L"");
    EXPECT_FALSE(copy->isItemEnabled(2));

    // A sub-menu names its parent's item and takes its place there on loading.
    menu->addItem(L"more", 5, true, true);
    auto subAttributes = m.W.Fs->createEmptyAttributes(nullptr);
    menu->getSubMenu(3)->serializeAttributes(subAttributes.get(), nullptr);
    EXPECT_EQ(subAttributes->getInt("ParentItem"), 3);
    // The copy holds three loaded items, so this one gets index 3 and matches the saved
    // ParentItem. Without it the loaded sub-menu would have no item to attach to.
    copy->addItem(L"slot");
    auto loaded = m.W.Env->addContextMenu({0, 0, 10, 10}, copy);
    loaded->deserializeAttributes(subAttributes.get(), nullptr);
    EXPECT_EQ(copy->getSubMenu(3), loaded.get());
    EXPECT_FALSE(loaded->isVisible());
}
