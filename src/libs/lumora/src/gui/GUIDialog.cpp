/*
 * Gives any element the look of a window: one function adds a title bar button to it, the other
 * paints its frame and caption. Both take everything they need from the owner's environment and
 * skin and keep no state between calls. Painting the children is left to the caller.
 */
#include "lumora/gui/GUIDialog.h"

#include "lumora/gui/IGUIEnvironment.h"
#include "lumora/gui/IGUISkin.h"

namespace lumora::gui {

// The owner must already have an environment. A missing skin is tolerated: the fallback text
// becomes the tooltip and the button gets no sprites. For x 181 and b 15 the button covers 181 to
// 196 across and 3 to 18 down.
boost::intrusive_ptr<IGUIButton> addTitleBarButton(IGUIElement& owner, int x, int b, E_GUI_DEFAULT_TEXT tip,
                                                   const wchar_t* fallback, E_GUI_DEFAULT_ICON icon)
{
    IGUIEnvironment* environment = owner.getEnvironment();
    IGUISkin* skin = environment->getSkin();
    boost::intrusive_ptr<IGUIButton> button = environment->addButton(
        core::rect<int>(x, 3, x + b, 3 + b), &owner, -1, L"", skin != nullptr ? skin->getDefaultText(tip) : fallback);
    button->setSubElement(true);
    button->setTabStop(false);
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

void drawDialogFrame(IGUIElement& dialog)
{
    IGUISkin* skin = dialog.getEnvironment() != nullptr ? dialog.getEnvironment()->getSkin() : nullptr;
    if (skin == nullptr)
        return;
    const core::rect<int>* clip = &dialog.getAbsoluteClippingRect();
    core::rect<int> title =
        skin->draw3DWindowBackground(&dialog, true, skin->getColor(EGDC_ACTIVE_BORDER), dialog.getAbsolutePosition(), clip);
    const wchar_t* text = dialog.getText();
    if (text == nullptr || text[0] == 0)
        return;
    // The caption starts 2 pixels in and stops short of the button area: with a button width of 15
    // the right edge moves in by 20.
    title.UpperLeftCorner.X += 2;
    title.LowerRightCorner.X -= skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) + 5;
    if (const boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_WINDOW))
        font->draw(text, title, skin->getColor(EGDC_ACTIVE_CAPTION), false, true, clip);
}

} // namespace lumora::gui
