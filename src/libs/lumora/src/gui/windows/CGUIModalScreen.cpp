/*
 * Covers its parent and keeps input and focus with its own children for as long as it has some.
 * Events that end here are mostly reported as handled, so they do not travel further up. A left
 * click on the screen or an attempt to move focus away sets BlinkStart, and draw then flashes a
 * border around the visible children.
 */
#include "lumora/gui/windows/CGUIModalScreen.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/os/Timer.h"

namespace lumora::gui {

namespace {

constexpr std::uint32_t kBlinkMs = 300;
constexpr std::uint32_t kBlinkStepMs = 70;

core::rect<int> parentArea(IGUIElement* parent)
{
    return parent != nullptr ? parent->getAbsolutePosition() : core::rect<int>(0, 0, 0, 0);
}

} // namespace

CGUIModalScreen::CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent, int id)
    : IGUIElement(EGUIET_MODAL_SCREEN, environment, parent, id, parentArea(parent))
{
    setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    setTabGroup(true);
}

void CGUIModalScreen::updateAbsolutePosition()
{
    if (Parent != nullptr) {
        const core::rect<int>& p = Parent->getAbsolutePosition();
        RelativeRect = core::rect<int>(0, 0, p.getWidth(), p.getHeight());
    }
    IGUIElement::updateAbsolutePosition();
}

void CGUIModalScreen::addChild(IGUIElement* child)
{
    IGUIElement::addChild(child);
    Environment->setFocus(child);
}

void CGUIModalScreen::removeChild(IGUIElement* child)
{
    // Removing the last child also removes the screen, so nothing may touch members after this.
    IGUIElement::removeChild(child);
    if (Children.empty())
        remove();
}

bool CGUIModalScreen::OnEvent(const vnf::CoreEvent& event)
{
    const CGUIEvent* gui = CGUIEvent::from(event);
    if (gui == nullptr) {
        if (event.type == vnf::IET_MOUSE_BTN_DOWN && static_cast<const vnf::MouseEvent&>(event).button == 0)
            BlinkStart = os::Timer::getTime();
        // The result is dropped on purpose: input counts as handled even if no one used it.
        IGUIElement::OnEvent(event);
        return true;
    }
    switch (gui->eventType) {
    case GUI_EVENT_FOCUSED:
        // Focus that landed outside is pulled back to the screen.
        if (gui->caller != this && !isMyChild(gui->caller))
            Environment->setFocus(this);
        return false;
    case GUI_EVENT_FOCUS_LOST:
        if (gui->element == this || isMyChild(gui->element))
            return IGUIElement::OnEvent(event);
        BlinkStart = os::Timer::getTime();
        return true;
    case GUI_EVENT_ELEMENT_CLOSED:
        // The real result is passed on, because CGUIWindow stays open when its parent answers
        // true.
        return IGUIElement::OnEvent(event);
    default:
        IGUIElement::OnEvent(event);
        return true;
    }
}

bool CGUIModalScreen::isBlinkOn(std::uint32_t now) const
{
    // Unsigned subtraction stays right when the timer wraps. With BlinkStart 1000, time 1050 is on
    // (1050 / 70 = 15, odd), 1120 is off (16), and from 1300 the blink is over.
    return now - BlinkStart < kBlinkMs && (now / kBlinkStepMs) % 2 == 1;
}

void CGUIModalScreen::draw()
{
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    if (isBlinkOn(os::Timer::getTime())) {
        for (const auto& child : Children) {
            if (!child->isVisible())
                continue;
            core::rect<int> r = child->getAbsolutePosition();
            r.UpperLeftCorner.X -= 1;
            r.UpperLeftCorner.Y -= 1;
            r.LowerRightCorner.X += 1;
            r.LowerRightCorner.Y += 1;
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_HIGH_LIGHT), r, &AbsoluteClippingRect);
        }
    }
    IGUIElement::draw();
}

} // namespace lumora::gui
