/*
 * Implements a check box that flips on a completed click or confirm key. A press only sets
 * Pressed; the matching release flips Checked and tells the parent, while losing focus or
 * cancelling clears Pressed so that nothing changes. Drawing derives a square from the skin's
 * check box width and puts the mark and the text relative to it.
 */
#include "lumora/gui/controls/CGUICheckBox.h"

#include "lumora/gui/environment/GUIKeys.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/os/Timer.h"

namespace lumora::gui {

CGUICheckBox::CGUICheckBox(bool checked, IGUIEnvironment* environment, IGUIElement* parent, int id,
                           const core::rect<int>& rectangle)
    : IGUICheckBox(environment, parent, id, rectangle), Checked(checked)
{
    setTabStop(true);
    setTabOrder(-1);
}

void CGUICheckBox::flip()
{
    // The value changes before the event is sent, so the parent reads the new state while handling
    // it.
    Checked = !Checked;
    sendToParent(GUI_EVENT_CHECKBOX_CHANGED);
}

bool CGUICheckBox::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        if (gui->eventType == GUI_EVENT_FOCUS_LOST && gui->caller == this)
            Pressed = false;
    } else if (event.type == vnf::IET_MOUSE_BTN_DOWN || event.type == vnf::IET_MOUSE_BTN_UP) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        if (mouse.button == 0)
            return processMouse(mouse);
    } else if (event.type == vnf::IET_KEY_PRESSED || event.type == vnf::IET_KEY_RELEASED) {
        if (processKey(static_cast<const vnf::KeyboardEvent&>(event)))
            return true;
    }
    return IGUIElement::OnEvent(event);
}

bool CGUICheckBox::processMouse(const vnf::MouseEvent& event)
{
    if (event.type == vnf::IET_MOUSE_BTN_DOWN) {
        Pressed = true;
        // Start time of the check mark's animation, passed to drawIcon by draw.
        CheckTime = os::Timer::getTime();
        Environment->setFocus(this);
        return true;
    }
    // Saved first, because a focus loss reported to OnEvent clears Pressed, and then the flip
    // below would not happen.
    const bool wasPressed = Pressed;
    Environment->removeFocus(this);
    Pressed = false;
    const bool inside =
        AbsoluteClippingRect.isPointInside(core::vector2d<int>(event.position.x, event.position.y));
    // Releasing outside the visible area abandons the click. Without a parent the box keeps its
    // value.
    if (wasPressed && Parent != nullptr && inside)
        flip();
    return true;
}

bool CGUICheckBox::processKey(const vnf::KeyboardEvent& event)
{
    if (event.type == vnf::IET_KEY_PRESSED && isConfirmKey(event.keyCode)) {
        Pressed = true;
        return true;
    }
    // From here on only a press in progress matters. Confirm down, cancel down, confirm up ends
    // here with false, and the value stays unchanged.
    if (!Pressed)
        return false;
    if (event.type == vnf::IET_KEY_PRESSED) {
        if (event.keyCode != GUI_KEY_CANCEL)
            return false;
        Pressed = false;
        return true;
    }
    if (!isConfirmKey(event.keyCode))
        return false;
    Pressed = false;
    if (Parent != nullptr)
        flip();
    return true;
}

void CGUICheckBox::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin != nullptr) {
        const int h = skin->getSize(EGDS_CHECK_BOX_WIDTH);
        core::rect<int> square;
        square.UpperLeftCorner.X = AbsoluteRect.UpperLeftCorner.X;
        // Centres the square vertically: a box 30 high with a square of 18 leaves 6 pixels above
        // it.
        square.UpperLeftCorner.Y = AbsoluteRect.UpperLeftCorner.Y + (AbsoluteRect.getHeight() - h) / 2;
        square.LowerRightCorner.X = square.UpperLeftCorner.X + h;
        square.LowerRightCorner.Y = square.UpperLeftCorner.Y + h;
        const video::SColor face = skin->getColor(Pressed || !isEnabled() ? EGDC_3D_FACE : EGDC_ACTIVE_CAPTION);
        skin->draw3DSunkenPane(this, face, false, true, square, &AbsoluteClippingRect);
        if (Checked)
            skin->drawIcon(this, EGDI_CHECK_BOX_CHECKED, square.getCenter(), CheckTime, os::Timer::getTime(), false,
                           &AbsoluteClippingRect);
        if (!Text.empty()) {
            core::rect<int> textRect = AbsoluteRect;
            // The text begins 5 pixels right of the square, so at 23 from the left edge for a
            // square of 18.
            textRect.UpperLeftCorner.X += h + 5;
            if (boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_DEFAULT))
                font->draw(Text.c_str(), textRect, skin->getColor(EGDC_BUTTON_TEXT), false, true,
                           &AbsoluteClippingRect);
        }
    }
    IGUIElement::draw();
}

void CGUICheckBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("Checked", Checked);
}

void CGUICheckBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Assigned directly rather than through flip, so loading sends no change event.
    Checked = in->getBool("Checked");
    IGUIElement::deserializeAttributes(in, options);
}

} // namespace lumora::gui
