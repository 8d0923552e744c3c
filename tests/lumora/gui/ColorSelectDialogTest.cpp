/*
 * Tests the colour dialog at two levels: the static function that draws the ring image, and a live
 * dialog whose scroll bars write their values into edit boxes. Scroll and button events are handed
 * to the dialog's OnEvent directly, and a recorder as parent counts the accepted event.
 */
#include "GUITestSupport.h"

#include "lumora/gui/windows/CGUIColorSelectDialog.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;
using video::SColor;

TEST(GUIColorSelectDialog, ring_pixels_fade_between_half_the_radius_and_the_radius)
{
    const auto ring = CGUIColorSelectDialog::buildColorRingImage(core::dimension2d<int>(128, 128), 1);
    ASSERT_TRUE(ring);
    struct Case {
        int x, y;
        SColor want;
    };
    // The hole and the outside have alpha 0 but are grey. Ring pixels 30 from the centre also have
    // alpha 0, so only the colour channels tell the two apart.
    const SColor clear(0, 128, 128, 128);
    // The first three points share the distance 30, so they differ by angle alone: up is red, and
    // right and left swap green and blue.
    const Case cases[] = {
        {64, 34, SColor(0, 255, 0, 0)},   // 30 above the centre
        {94, 64, SColor(0, 127, 255, 0)}, // 30 right
        {34, 64, SColor(0, 127, 0, 255)}, // 30 left
        {64, 64, clear},                  // the centre
        {64, 40, clear},                  // 24 above: inside the hole
        {124, 64, clear},                 // 60 right: outside
        {4, 64, clear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const SColor got = ring->getPixel(c.x, c.y);
        EXPECT_EQ(got.getAlpha(), c.want.getAlpha());
        EXPECT_EQ(got.getRed(), c.want.getRed());
        EXPECT_EQ(got.getGreen(), c.want.getGreen());
        EXPECT_EQ(got.getBlue(), c.want.getBlue());
    }
    EXPECT_EQ(ring->getPixel(64, 24).getAlpha(), 255u) << "40 from the centre is opaque";
    const auto boxed = CGUIColorSelectDialog::buildColorRingImage(core::dimension2d<int>(64, 64), 2);
    EXPECT_EQ(boxed->getDimension(), core::dimension2d<int>(64, 64));
}

TEST(GUIColorSelectDialog, bars_write_their_values_and_the_ring_texture_is_shared)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<guitest::EventRecorder> parent(
        new guitest::EventRecorder(w.Env.get(), GUI_EVENT_DIALOG_ACCEPTED));
    boost::intrusive_ptr<CGUIColorSelectDialog> dialog(
        new CGUIColorSelectDialog(L"Colour", w.Env.get(), parent.get(), 3));
    EXPECT_STREQ(dialog->getTypeName(), "colorSelectDialog");
    // The size is 350 by 300, centred in a 640 by 480 area: (640 - 350) / 2 = 145 and (480 - 300)
    // / 2 = 90.
    EXPECT_EQ(dialog->getRelativePosition(), core::rect<int>(145, 90, 495, 390));
    ASSERT_EQ(dialog->getBattery().size(), 7u);
    ASSERT_TRUE(dialog->getColorRing().Texture);
    EXPECT_EQ(dialog->getColorRing().Texture->getSize(), core::dimension2d<int>(128, 128));
    // The text at each bar's maximum, in battery order; reordering the battery means reordering
    // this table.
    const wchar_t* const ends[] = {L"255", L"255", L"255", L"255", L"360", L"100", L"100"};
    for (std::size_t i = 0; i < 7; ++i) {
        const auto& item = dialog->getBattery()[i];
        EXPECT_STREQ(item.Edit->getText(), L"0");
        item.Scrollbar->setPos(item.Scrollbar->getMax());
        // The event carries no value, so the dialog has to read the position from the bar.
        EXPECT_TRUE(dialog->OnEvent(CGUIEvent(item.Scrollbar.get(), nullptr, GUI_EVENT_SCROLL_BAR_CHANGED)));
        EXPECT_STREQ(item.Edit->getText(), ends[i]);
    }
    EXPECT_TRUE(dialog->OnEvent(CGUIEvent(parent.get(), nullptr, GUI_EVENT_SCROLL_BAR_CHANGED)))
        << "consumed whoever sent it";

    // The first dialog is still alive, so its texture is there to be found.
    auto second = w.Env->addColorSelectDialog(L"Again", false);
    EXPECT_EQ(static_cast<CGUIColorSelectDialog*>(second.get())->getColorRing().Texture,
              dialog->getColorRing().Texture)
        << "found by name, not rebuilt";

    // Accepting must both report to the parent and detach the dialog; the intrusive pointer keeps
    // it valid for the last check.
    dialog->OnEvent(CGUIEvent(dialog->getOkButton(), nullptr, GUI_EVENT_BUTTON_CLICKED));
    EXPECT_EQ(parent->Callers.size(), 1u);
    EXPECT_EQ(dialog->getParent(), nullptr);
}
