/*
 * Holds the pieces that windows and dialogs share: title bar buttons, centring, the Close, OK and
 * Cancel set, and the frame with its caption. The builders fetch the skin through the owner's
 * environment and use fixed texts and sizes when there is none, but the environment itself must
 * exist.
 */
#include "lumora/gui/windows/GUIDialog.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"

namespace lumora::gui {

// x is the left edge within the owner and b the side of the square button. The fallback text is
// used as the tooltip when there is no skin.
boost::intrusive_ptr<IGUIButton> addTitleBarButton(IGUIElement& owner, int x, int b, E_GUI_DEFAULT_TEXT tip,
                                                   const wchar_t* fallback, E_GUI_DEFAULT_ICON icon)
{
    IGUIEnvironment* environment = owner.getEnvironment();
    IGUISkin* skin = environment->getSkin();
    boost::intrusive_ptr<IGUIButton> button = environment->addButton(
        core::rect<int>(x, 3, x + b, 3 + b), &owner, -1, L"", skin != nullptr ? skin->getDefaultText(tip) : fallback);
    button->setSubElement(true);
    button->setTabStop(false);
    // Both horizontal edges follow the owner's right side, so the button keeps its distance from
    // that corner when the owner is resized.
    button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    if (skin != nullptr && skin->getSpriteBank()) {
        button->setSpriteBank(skin->getSpriteBank());
        const int sprite = static_cast<int>(skin->getIcon(icon));
        const video::SColor colour = skin->getColor(EGDC_WINDOW_SYMBOL);
        button->setSprite(EGBS_BUTTON_UP, sprite, colour, false);
        button->setSprite(EGBS_BUTTON_DOWN, sprite, colour, false);
    }
    return button;
}

// The result is relative to the parent: 350 by 250 in a parent of 800 by 600 gives (225, 175) to
// (575, 425). Without a parent the area is empty and the upper left corner becomes negative.
core::rect<int> centredRect(IGUIElement* parent, int w, int h)
{
    const core::rect<int> area = parent != nullptr ? parent->getAbsolutePosition() : core::rect<int>(0, 0, 0, 0);
    const int x = (area.getWidth() - w) / 2;
    const int y = (area.getHeight() - h) / 2;
    return core::rect<int>(x, y, x + w, y + h);
}

SDialogButtons addDialogButtons(IGUIElement& dialog)
{
    IGUIEnvironment* environment = dialog.getEnvironment();
    IGUISkin* skin = environment->getSkin();
    const int g = skin != nullptr ? skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) : 15;
    const int w = dialog.getRelativePosition().getWidth();
    SDialogButtons buttons;
    buttons.Close = addTitleBarButton(dialog, w - 4 - g, g, EGDT_WINDOW_CLOSE, L"Close", EGDI_WINDOW_CLOSE);
    // At a dialog width of 350 both buttons span 270 to 340. Callers have to keep their own
    // controls left of w - 80.
    buttons.Ok = environment->addButton(core::rect<int>(w - 80, 30, w - 10, 50), &dialog, -1,
                                        skin != nullptr ? skin->getDefaultText(EGDT_MSG_BOX_OK) : L"OK");
    buttons.Cancel = environment->addButton(core::rect<int>(w - 80, 55, w - 10, 75), &dialog, -1,
                                            skin != nullptr ? skin->getDefaultText(EGDT_MSG_BOX_CANCEL) : L"Cancel");
    for (IGUIButton* button : {buttons.Ok.get(), buttons.Cancel.get()}) {
        button->setSubElement(true);
        button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    }
    return buttons;
}

void drawDialogFrame(IGUIElement& dialog)
{
    IGUISkin* skin = dialog.getEnvironment() != nullptr ? dialog.getEnvironment()->getSkin() : nullptr;
    if (skin == nullptr)
        return;
    const core::rect<int>* clip = &dialog.getAbsoluteClippingRect();
    core::rect<int> title =
        skin->draw3DWindowBackground(&dialog, true, skin->getColor(EGDC_ACTIVE_BORDER), dialog.getAbsolutePosition(), clip);
    // An empty caption still leaves the frame drawn above.
    const wchar_t* text = dialog.getText();
    if (text == nullptr || text[0] == 0)
        return;
    title.UpperLeftCorner.X += 2;
    // Ends the caption before the close button: a button width of 15 takes 20 off the right side.
    title.LowerRightCorner.X -= skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) + 5;
    if (const boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_WINDOW))
        font->draw(text, title, skin->getColor(EGDC_ACTIVE_CAPTION), false, true, clip);
}

} // namespace lumora::gui
