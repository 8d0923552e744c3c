/*
 * Implements a scroll bar with a button at each end and a thumb that is either dragged or paged
 * towards a held mouse press. Input handlers change the position through one clamping setter,
 * which also recomputes the thumb offset, and then notify the parent. Drawing takes part in the
 * logic too: it advances the paging on a timer and rebuilds the thumb rectangle that the next
 * mouse press is tested against. Geometry is worked out along the bar's long axis, with the end
 * buttons as squares of the bar's thickness.
 */
#include "lumora/gui/controls/CGUIScrollBar.h"

#include "lumora/gui/controls/CGUIButton.h"
#include "lumora/gui/environment/GUIKeys.h"
#include "lumora/gui/environment/GUIMath.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/os/Timer.h"

#include <cmath>

namespace lumora::gui {

namespace {

// Least time between two page steps while the mouse is held on the tray.
constexpr std::uint32_t kTrayRepeatMs = 200;

} // namespace

CGUIScrollBar::CGUIScrollBar(bool horizontal, IGUIEnvironment* environment, IGUIElement* parent, int id,
                             const core::rect<int>& rectangle, bool noclip)
    : IGUIScrollBar(environment, parent, id, rectangle), Horizontal(horizontal)
{
    // Comes before refreshControls(), which passes NoClip on to the buttons it creates.
    setNotClipped(noclip);
    refreshControls();
    setTabStop(true);
    setTabOrder(-1);
    setPos(0);
}

int CGUIScrollBar::buttonSize() const
{
    return Horizontal ? RelativeRect.getHeight() : RelativeRect.getWidth();
}

int CGUIScrollBar::barLength() const
{
    return Horizontal ? RelativeRect.getWidth() : RelativeRect.getHeight();
}

// A maximum below 1 is stored as 0, which disables both buttons and makes draw() leave out the
// thumb. The position is set again because it may now exceed the maximum, and because the thumb
// offset depends on Max.
void CGUIScrollBar::setMax(int max)
{
    Max = max < 1 ? 0 : max;
    const bool enable = Max != 0;
    if (UpButton)
        UpButton->setEnabled(enable);
    if (DownButton)
        DownButton->setEnabled(enable);
    setPos(Pos);
}

// Clamps to 0..Max and sends no event, so callers that act for the user notify the parent
// themselves.
void CGUIScrollBar::setPos(int pos)
{
    if (pos < 0)
        Pos = 0;
    else if (pos >= Max)
        Pos = Max;
    else
        Pos = pos;
    placeThumb();
}

// The thumb is as long as a button, so its centre can travel the bar length less three buttons.
// With a 200 by 20 bar and Max 100, each unit is (200 - 60) / 100 = 1.4 pixels, and Pos 50 gives
// DrawPos 10 + 70 = 80. draw() adds the button size to this to find the thumb's centre.
void CGUIScrollBar::placeThumb()
{
    const float b = static_cast<float>(buttonSize());
    const float factor =
        Max != 0 ? (static_cast<float>(barLength()) - 3.0f * b) / static_cast<float>(Max) : 0.0f;
    DrawPos = truncateToInt(b * 0.5f + static_cast<float>(Pos) * factor);
    DrawHeight = buttonSize();
}

// Inverse of the thumb placement: on a 200 by 20 bar with Max 100, a point 100 pixels along gives
// (100 - 30) / 140 * 100 = 50. The result is not clamped, so points over the end buttons can fall
// below 0 or above Max; setPos() limits them.
int CGUIScrollBar::getPosFromMousePos(int x, int y) const
{
    const float b = static_cast<float>(buttonSize());
    const float room = static_cast<float>(barLength()) - 3.0f * b;
    // A bar no longer than three buttons has no run for the thumb.
    if (room <= 0.0f)
        return 0;
    const int along = Horizontal ? x - AbsoluteRect.UpperLeftCorner.X : y - AbsoluteRect.UpperLeftCorner.Y;
    return truncateToInt((static_cast<float>(along) - 1.5f * b) / room * static_cast<float>(Max));
}

void CGUIScrollBar::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    // Button rectangles and thumb travel both derive from the bar's size, so they are redone
    // whenever the layout is.
    refreshControls();
    placeThumb();
}

// Creates the two buttons on the first call and only restyles and repositions them on later ones,
// so it can be repeated after a change of size, skin or direction.
void CGUIScrollBar::refreshControls()
{
    IGUISkin* skin = Environment != nullptr ? Environment->getSkin() : nullptr;
    boost::intrusive_ptr<IGUISpriteBank> bank = skin != nullptr ? skin->getSpriteBank() : nullptr;
    const video::SColor colour = skin != nullptr ? skin->getColor(EGDC_WINDOW_SYMBOL) : video::SColor(0u);

    const int w = RelativeRect.getWidth();
    const int h = RelativeRect.getHeight();
    struct Layout {
        core::rect<int> rect;
        E_GUI_DEFAULT_ICON icon;
        E_GUI_ALIGNMENT left, right, top, bottom;
    };
    const Layout up = Horizontal ? Layout{{0, 0, h, h}, EGDI_CURSOR_LEFT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT,
                                          EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT}
                                 : Layout{{0, 0, w, w}, EGDI_CURSOR_UP, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT,
                                          EGUIA_UPPERLEFT, EGUIA_UPPERLEFT};
    // Both long-axis edges are tied to the far end, so this button moves with that end instead of
    // stretching. On a 200 by 20 horizontal bar it covers 180 to 200.
    const Layout down = Horizontal ? Layout{{w - h, 0, w, h}, EGDI_CURSOR_RIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT,
                                            EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT}
                                   : Layout{{0, h - w, w, h}, EGDI_CURSOR_DOWN, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT,
                                            EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT};
    auto apply = [&](boost::intrusive_ptr<IGUIButton>& button, const Layout& layout) {
        if (!button) {
            button = new CGUIButton(Environment, this, -1, layout.rect, NoClip);
            button->setSubElement(true);
            button->setTabStop(false);
        }
        // A bank exists only if there is a skin, so the skin needs no check of its own here.
        if (bank) {
            button->setSpriteBank(bank);
            const int icon = static_cast<int>(skin->getIcon(layout.icon));
            button->setSprite(EGBS_BUTTON_UP, icon, colour, false);
            button->setSprite(EGBS_BUTTON_DOWN, icon, colour, false);
        }
        button->setRelativePosition(layout.rect);
        button->setAlignment(layout.left, layout.right, layout.top, layout.bottom);
    };
    apply(UpButton, up);
    apply(DownButton, down);
}

// Takes the position from before a setPos() call, so a move that clamping cancelled sends nothing.
bool CGUIScrollBar::changed(int before)
{
    if (Pos == before)
        return false;
    sendToParent(GUI_EVENT_SCROLL_BAR_CHANGED);
    return true;
}

void CGUIScrollBar::pressAt(const core::vector2d<int>& p)
{
    // SliderRect dates from the last draw(). While Max is 0 it spans the whole bar, so a press
    // anywhere on it counts as a thumb press.
    DraggedBySlider = SliderRect.isPointInside(p);
    TrayClick = !DraggedBySlider;
}

bool CGUIScrollBar::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        if (gui->eventType == GUI_EVENT_BUTTON_CLICKED) {
            if (gui->caller == UpButton.get())
                setPos(Pos - SmallStep);
            else if (gui->caller == DownButton.get())
                setPos(Pos + SmallStep);
            sendToParent(GUI_EVENT_SCROLL_BAR_CHANGED);
            return true;
        }
        // Without the focus a drag must end, or the thumb would go on following the mouse. The
        // event still reaches the base class.
        if (gui->eventType == GUI_EVENT_FOCUS_LOST && gui->caller == this)
            Dragging = false;
    } else if (event.type >= vnf::IET_MOUSE_BTN_DOWN && event.type <= vnf::IET_MOUSE_WHEEL) {
        if (processMouse(static_cast<const vnf::MouseEvent&>(event)))
            return true;
    } else if (event.type == vnf::IET_KEY_PRESSED) {
        if (processKey(static_cast<const vnf::KeyboardEvent&>(event)))
            return true;
    }
    return IGUIElement::OnEvent(event);
}

bool CGUIScrollBar::processKey(const vnf::KeyboardEvent& event)
{
    const int before = Pos;
    switch (event.keyCode) {
    case GUI_KEY_UP:
    case GUI_KEY_LEFT:
        setPos(Pos - SmallStep);
        break;
    case GUI_KEY_RIGHT:
    case GUI_KEY_DOWN:
        setPos(Pos + SmallStep);
        break;
    case GUI_KEY_HOME:
        setPos(0);
        break;
    case GUI_KEY_END:
        setPos(Max);
        break;
    case GUI_KEY_PAGE_UP:
        setPos(Pos - LargeStep);
        break;
    case GUI_KEY_PAGE_DOWN:
        setPos(Pos + LargeStep);
        break;
    default:
        return false;
    }
    // A handled key is consumed even when the position is already at its limit, but the parent
    // hears only of real moves.
    changed(before);
    return true;
}

bool CGUIScrollBar::processMouse(const vnf::MouseEvent& event)
{
    const core::vector2d<int> p(event.position.x, event.position.y);
    const bool inside = AbsoluteClippingRect.isPointInside(p);
    if (event.type == vnf::IET_MOUSE_BTN_DOWN) {
        if (event.button != 0 || !inside)
            return false;
        Dragging = true;
        pressAt(p);
        // The press itself does not move the bar: draw() pages towards this target if the tray was
        // hit, and a thumb drag starts with the next mouse event.
        DesiredPos = getPosFromMousePos(p.X, p.Y);
        return true;
    }
    if (event.type == vnf::IET_MOUSE_WHEEL) {
        if (!Environment->hasFocus(this))
            return false;
        // A positive wheel value moves towards 0: with SmallStep 10, one notch of 1.0 takes Pos
        // from 50 to 40.
        setPos(truncateToInt(static_cast<float>(Pos) - static_cast<float>(SmallStep) * event.wheel));
        sendToParent(GUI_EVENT_SCROLL_BAR_CHANGED);
        return true;
    }
    if (!Dragging)
        return false;
    const bool release = event.type == vnf::IET_MOUSE_BTN_UP;
    // Cleared first so that draw() stops paging, while the code below still applies the release
    // point to a thumb drag.
    if (release && event.button == 0)
        Dragging = false;
    const int target = getPosFromMousePos(p.X, p.Y);
    const int before = Pos;
    // A grabbed thumb keeps following the mouse outside the bar, with setPos() holding it within
    // range.
    if (DraggedBySlider) {
        setPos(target);
    } else if (!inside && !release) {
        // Leaving the bar pauses the paging without ending the drag; coming back inside runs
        // pressAt() again, which can resume it.
        TrayClick = false;
        return true;
    } else {
        if (inside)
            pressAt(p);
        else
            TrayClick = false;
        if (DraggedBySlider)
            setPos(target);
        else
            DesiredPos = target;
    }
    changed(before);
    return true;
}

void CGUIScrollBar::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;

    const std::uint32_t now = os::Timer::getRealTime();
    if (Dragging && !DraggedBySlider && TrayClick && now > LastChange + kTrayRepeatMs) {
        LastChange = now;
        const int before = Pos;
        // Moves by at most LargeStep and lands on the target without passing it: from 0 with
        // LargeStep 10 and target 25, the steps are 10, 20, 25.
        if (DesiredPos >= Pos + LargeStep)
            setPos(Pos + LargeStep);
        else if (DesiredPos > Pos - LargeStep)
            setPos(DesiredPos);
        else
            setPos(Pos - LargeStep);
        changed(before);
    }

    // Starts as the whole bar for the tray background and is then narrowed to the thumb, keeping
    // its extent across the bar.
    SliderRect = AbsoluteRect;
    skin->draw2DRectangle(this, skin->getColor(EGDC_SCROLLBAR), SliderRect, &AbsoluteClippingRect);
    if (Max != 0) {
        const int b = buttonSize();
        if (Horizontal) {
            // With the bar's left edge at 0, button size 20 and DrawPos 80, the thumb runs from 80
            // + 20 - 10 = 90 to 110.
            SliderRect.UpperLeftCorner.X = AbsoluteRect.UpperLeftCorner.X + DrawPos + b - DrawHeight / 2;
            SliderRect.LowerRightCorner.X = SliderRect.UpperLeftCorner.X + DrawHeight;
        } else {
            SliderRect.UpperLeftCorner.Y = AbsoluteRect.UpperLeftCorner.Y + DrawPos + b - DrawHeight / 2;
            SliderRect.LowerRightCorner.Y = SliderRect.UpperLeftCorner.Y + DrawHeight;
        }
        skin->draw3DButtonPaneStandard(this, SliderRect, &AbsoluteClippingRect);
    }
    IGUIElement::draw();
}

void CGUIScrollBar::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("Horizontal", Horizontal);
    out->addInt("Value", Pos);
    out->addInt("Max", Max);
    out->addInt("SmallStep", SmallStep);
    out->addInt("LargeStep", LargeStep);
}

void CGUIScrollBar::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    Horizontal = in->getBool("Horizontal");
    // The maximum has to be loaded before the value, which setPos() would otherwise clamp to the
    // old maximum.
    setMax(in->getInt("Max"));
    setPos(in->getInt("Value"));
    setSmallStep(in->getInt("SmallStep"));
    setLargeStep(in->getInt("LargeStep"));
    // The direction may have changed, which moves the buttons to other edges and gives them other
    // icons.
    refreshControls();
}

} // namespace lumora::gui
