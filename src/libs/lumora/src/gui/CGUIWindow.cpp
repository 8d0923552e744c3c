/*
 * Builds a window with a title bar, three title bar buttons and dragging by the mouse. The
 * constructor reads sizes, sprites and colours from the skin and places the buttons from right to
 * left through makeButton. Clicks on the close button come back to OnEvent as GUI events, while
 * raw mouse events start, continue and end a drag through the shared Dragging and DragStart.
 * Drawing paints the frame first, then the title in the rectangle the skin returns, then the
 * children.
 */
#include "lumora/gui/CGUIWindow.h"

#include "lumora/gui/IGUIEnvironment.h"
#include "lumora/gui/IGUISkin.h"
#include "lumora/gui/GUIDrag.h"

namespace lumora::gui {

CGUIWindow::CGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
    : IGUIWindow(environment, parent, id, rectangle)
{
    IGUISkin* skin = environment != nullptr ? environment->getSkin() : nullptr;
    // Button size used when there is no skin to ask.
    int b = 15;
    boost::intrusive_ptr<IGUISpriteBank> bank;
    video::SColor colour(0xFFFFFFFFu);
    if (skin != nullptr) {
        b = skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
        bank = skin->getSpriteBank();
        colour = skin->getColor(EGDC_WINDOW_SYMBOL);
    }
    // Buttons are laid out leftwards from 4 pixels inside the right edge with gaps of 2. In a
    // window 200 wide with b at 15, close starts at 181, restore at 164 and minimize at 147.
    int x = RelativeRect.getWidth() - 4 - b;
    CloseButton = makeButton(x, b, EGDT_WINDOW_CLOSE, L"Close", EGDI_WINDOW_CLOSE, bank, colour);
    x -= b + 2;
    RestoreButton = makeButton(x, b, EGDT_WINDOW_RESTORE, L"Restore", EGDI_WINDOW_RESTORE, bank, colour);
    RestoreButton->setVisible(false);
    x -= b + 2;
    MinButton = makeButton(x, b, EGDT_WINDOW_MINIMIZE, L"Minimize", EGDI_WINDOW_MINIMIZE, bank, colour);
    MinButton->setVisible(false);
    setTabGroup(true);
    setTabStop(true);
    setTabOrder(-1);
}

boost::intrusive_ptr<IGUIButton> CGUIWindow::makeButton(int x, int b, E_GUI_DEFAULT_TEXT tip, const wchar_t* fallback,
                                                        E_GUI_DEFAULT_ICON icon,
                                                        const boost::intrusive_ptr<IGUISpriteBank>& bank,
                                                        video::SColor colour)
{
    IGUISkin* skin = getSkin();
    boost::intrusive_ptr<IGUIButton> button = Environment->addButton(
        core::rect<int>(x, 3, x + b, 3 + b), this, -1, L"", skin != nullptr ? skin->getDefaultText(tip) : fallback);
    button->setSubElement(true);
    button->setTabStop(false);
    // Both horizontal edges follow the right side and both vertical edges the top, so the button
    // keeps its size in the corner when the window is resized.
    button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    // The constructor takes the bank from the skin, so a bank implies a skin and getIcon needs no
    // test of its own. The bank goes in before the sprites because CGUIButton::setSprite discards
    // an index while it has no bank.
    if (bank) {
        button->setSpriteBank(bank);
        const int sprite = static_cast<int>(skin->getIcon(icon));
        button->setSprite(EGBS_BUTTON_UP, sprite, colour, false);
        button->setSprite(EGBS_BUTTON_DOWN, sprite, colour, false);
    }
    return button;
}

bool CGUIWindow::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        // Any focus loss reported here ends a drag, whichever element it came from.
        if (gui->eventType == GUI_EVENT_FOCUS_LOST) {
            Dragging = false;
        } else if (gui->eventType == GUI_EVENT_FOCUSED) {
            if (Parent != nullptr && (gui->caller == this || isMyChild(gui->caller)))
                Parent->bringToFront(this);
        } else if (gui->eventType == GUI_EVENT_BUTTON_CLICKED && gui->caller == CloseButton.get()) {
            if (Parent != nullptr) {
                CGUIEvent closed(this, nullptr, GUI_EVENT_ELEMENT_CLOSED);
                // The parent is asked first and can keep the window open by returning true; the
                // window removes itself only when the parent declines the event.
                if (!Parent->OnEvent(closed))
                    remove();
            } else {
                remove();
            }
            return true;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == vnf::IET_MOUSE_BTN_DOWN || event.type == vnf::IET_MOUSE_BTN_UP ||
        event.type == vnf::IET_MOUSE_MOVED) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        const core::vector2d<int> p(mouse.position.x, mouse.position.y);
        if (event.type == vnf::IET_MOUSE_BTN_DOWN && mouse.button == 0) {
            DragStart = p;
            Dragging = true;
            if (Parent != nullptr)
                Parent->bringToFront(this);
            return true;
        }
        if (event.type == vnf::IET_MOUSE_BTN_UP && mouse.button == 0) {
            Dragging = false;
            return true;
        }
        if (event.type == vnf::IET_MOUSE_MOVED && Dragging) {
            dragStep(*this, DragStart, p);
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIWindow::drawTitle(core::rect<int> r)
{
    IGUISkin* skin = getSkin();
    if (Text.empty() || skin == nullptr)
        return;
    // The rectangle is a copy, so these insets stay local. With a button width of 15 the right
    // edge moves in by 10.
    r.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X);
    r.UpperLeftCorner.Y += skin->getSize(EGDS_TEXT_DISTANCE_Y);
    r.LowerRightCorner.X += 5 - skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
    if (const boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_WINDOW))
        font->draw(Text.c_str(), r, skin->getColor(EGDC_ACTIVE_CAPTION), false, true, &AbsoluteClippingRect);
}

void CGUIWindow::draw()
{
    if (!isVisible())
        return;
    if (IGUISkin* skin = getSkin()) {
        const core::rect<int> title = skin->draw3DWindowBackground(this, true, skin->getColor(EGDC_ACTIVE_BORDER),
                                                                   AbsoluteRect, &AbsoluteClippingRect);
        drawTitle(title);
    }
    // Children come last so that the background does not cover them.
    IGUIElement::draw();
}

} // namespace lumora::gui
