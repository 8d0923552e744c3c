/*
 * Provides a draggable window with a title bar and a close button. The constructor lays out the
 * title bar buttons from right to left, OnEvent handles closing, raising and dragging, and draw
 * paints the frame, then the caption, then the children. Dragging and DragStart carry a drag from
 * button down, through the moves, to button up or loss of focus.
 */
#include "lumora/gui/windows/CGUIWindow.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/gui/windows/GUIDialog.h"

namespace lumora::gui {

CGUIWindow::CGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
    : IGUIWindow(environment, parent, id, rectangle)
{
    IGUISkin* skin = environment != nullptr ? environment->getSkin() : nullptr;
    const int b = skin != nullptr ? skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) : 15;
    // With a width of 200 and b 15, the close button starts at 181, restore at 164 and minimize at
    // 147; neighbours are 2 apart.
    int x = RelativeRect.getWidth() - 4 - b;
    CloseButton = addTitleBarButton(*this, x, b, EGDT_WINDOW_CLOSE, L"Close", EGDI_WINDOW_CLOSE);
    x -= b + 2;
    RestoreButton = addTitleBarButton(*this, x, b, EGDT_WINDOW_RESTORE, L"Restore", EGDI_WINDOW_RESTORE);
    RestoreButton->setVisible(false);
    x -= b + 2;
    MinButton = addTitleBarButton(*this, x, b, EGDT_WINDOW_MINIMIZE, L"Minimize", EGDI_WINDOW_MINIMIZE);
    MinButton->setVisible(false);
    setTabGroup(true);
    setTabStop(true);
    setTabOrder(-1);
}

bool CGUIWindow::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        if (gui->eventType == GUI_EVENT_FOCUS_LOST) {
            // Once focus is gone the button release may never arrive here, and the window would go
            // on following the pointer.
            Dragging = false;
        } else if (gui->eventType == GUI_EVENT_FOCUSED) {
            // Focus on a child raises the window as well.
            if (Parent != nullptr && (gui->caller == this || isMyChild(gui->caller)))
                Parent->bringToFront(this);
        } else if (gui->eventType == GUI_EVENT_BUTTON_CLICKED && gui->caller == CloseButton.get()) {
            if (Parent != nullptr) {
                // The parent is asked first: true means it has dealt with the closing and the
                // window stays, false lets the window remove itself.
                CGUIEvent closed(this, nullptr, GUI_EVENT_ELEMENT_CLOSED);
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
            // Moves are taken only during a drag; otherwise they go on to the base class.
            dragStep(*this, DragStart, p);
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

// The rectangle is a copy, so the insets do not affect the caller.
void CGUIWindow::drawTitle(core::rect<int> r)
{
    IGUISkin* skin = getSkin();
    if (Text.empty() || skin == nullptr)
        return;
    r.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X);
    r.UpperLeftCorner.Y += skin->getSize(EGDS_TEXT_DISTANCE_Y);
    // Pulls the right edge in by the button width less 5, which is 10 for a width of 15.
    r.LowerRightCorner.X += 5 - skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
    if (const boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_WINDOW))
        font->draw(Text.c_str(), r, skin->getColor(EGDC_ACTIVE_CAPTION), false, true, &AbsoluteClippingRect);
}

void CGUIWindow::draw()
{
    if (!isVisible())
        return;
    // Without a skin there is no frame or caption, but the children are still drawn.
    if (IGUISkin* skin = getSkin()) {
        const core::rect<int> title = skin->draw3DWindowBackground(this, true, skin->getColor(EGDC_ACTIVE_BORDER),
                                                                   AbsoluteRect, &AbsoluteClippingRect);
        drawTitle(title);
    }
    IGUIElement::draw();
}

} // namespace lumora::gui
