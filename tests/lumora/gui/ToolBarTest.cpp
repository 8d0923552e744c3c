/*
 * Tests tool bars: where a new bar is placed, how its buttons line up, and which presses it keeps.
 * A bar goes below the menu or tool bars already at the top of its parent and spans the parent's
 * width. Its buttons are sized by their images, and the right edge of the latest one decides where
 * the next begins.
 */
#include "GUITestSupport.h"

#include "lumora/gui/menus/CGUIToolBar.h"
#include "lumora/gui/menus/IGUIContextMenu.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;

TEST(GUIToolBar, bars_stack_at_the_top_and_buttons_run_left_to_right)
{
    guitest::GUIWorld w;
    const int h = w.Env->getSkin()->getSize(EGDS_MENU_HEIGHT);
    auto first = w.Env->addToolBar();
    EXPECT_STREQ(first->getTypeName(), "toolbar");
    EXPECT_EQ(first->getRelativePosition(), core::rect<int>(0, 0, 640, h));
    auto second = w.Env->addToolBar();
    EXPECT_EQ(second->getRelativePosition(), core::rect<int>(0, h, 640, 2 * h)) << "below the first";

    auto plain = first->addButton(7, L"go", L"tip");
    // Without an image the lower right corner stays at (0, 0), and the bar takes its next start
    // from that right edge, hence 0 below.
    EXPECT_EQ(plain->getRelativePosition(), core::rect<int>(8, 2, 0, 0)) << "no image: no size";
    EXPECT_EQ(static_cast<CGUIToolBar*>(first.get())->getButtonX(), 0) << "and the row starts again";
    EXPECT_EQ(plain->getID(), 7);
    EXPECT_EQ(plain->getToolTipText(), L"tip");

    video::STextureDesc desc;
    desc.Size = {16, 16};
    auto image = w.Driver->createTexture("tool", desc);
    ASSERT_TRUE(image);
    auto bar = w.Env->addToolBar();
    auto withImage = bar->addButton(-1, nullptr, nullptr, image, nullptr, true, true);
    // The 16 pixel image gains 8 in width and 6 in height: 8 + 24 = 32 and 2 + 22 = 24.
    EXPECT_EQ(withImage->getRelativePosition(), core::rect<int>(8, 2, 32, 24));
    EXPECT_EQ(static_cast<CGUIToolBar*>(bar.get())->getButtonX(), 32);
    EXPECT_TRUE(withImage->isPushButton());
    EXPECT_TRUE(withImage->isAlphaChannelUsed());
    EXPECT_EQ(bar->addButton(-1, nullptr, nullptr, image)->getRelativePosition().UpperLeftCorner.X, 35)
        << "the next starts three pixels on";
}

TEST(GUIToolBar, a_bar_under_a_menu_bar_starts_at_its_bottom)
{
    guitest::GUIWorld w;
    auto menu = w.Env->addMenu();
    menu->addItem(L"File");
    const int bottom = menu->getAbsolutePosition().LowerRightCorner.Y;
    // Were the menu's height zero, the check below would pass even for a bar that ignored the
    // menu.
    ASSERT_GT(bottom, 0);
    auto bar = w.Env->addToolBar();
    EXPECT_EQ(bar->getRelativePosition().UpperLeftCorner.Y, bottom);
}

TEST(GUIToolBar, a_press_on_the_bar_stays_in_the_bar)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<guitest::EventRecorder> parent(new guitest::EventRecorder(w.Env.get(), GUI_EVENT_BUTTON_CLICKED));
    auto bar = w.Env->addToolBar(parent.get());
    // The press at y = 5 hits the bar and is consumed, while the one at y = 300 lies below it and
    // is left to others.
    EXPECT_TRUE(bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 300, 5)));
    EXPECT_FALSE(bar->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 300, 300)));
    parent->setRelativePosition(core::rect<int>(0, 0, 400, 300));
    EXPECT_EQ(bar->getAbsolutePosition().getWidth(), 400) << "the bar keeps the parent's width";
}
