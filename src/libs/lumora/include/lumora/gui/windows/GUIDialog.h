#pragma once
// What the window and the dialogs share: dragging by the pointer and the dialog frame.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/gui/skin/IGUISkin.h"

namespace lumora::gui {

// One step of dragging an element by the pointer: the element follows the pointer while it
// stays inside the parent shrunk by a pixel; outside, nothing moves and the anchor stays, so
// the element catches up on re-entry.
inline void dragStep(IGUIElement& element, core::vector2d<int>& anchor, const core::vector2d<int>& p)
{
    if (IGUIElement* parent = element.getParent()) {
        const core::rect<int>& r = parent->getAbsolutePosition();
        if (p.X < r.UpperLeftCorner.X + 1 || p.Y < r.UpperLeftCorner.Y + 1 || p.X > r.LowerRightCorner.X - 1 ||
            p.Y > r.LowerRightCorner.Y - 1)
            return;
    }
    element.move(core::vector2d<int>(p.X - anchor.X, p.Y - anchor.Y));
    anchor = p;
}

// A title-bar button of size b at x, 3 in the owner: a sub-element, no tab stop, following the
// right edge, with the skin's text and icon (in "WindowSymbol") for it.
boost::intrusive_ptr<IGUIButton> addTitleBarButton(IGUIElement& owner, int x, int b, E_GUI_DEFAULT_TEXT tip,
                                                   const wchar_t* fallback, E_GUI_DEFAULT_ICON icon);

// A w x h rectangle centred in the parent's area (integer halves); at the origin without one.
core::rect<int> centredRect(IGUIElement* parent, int w, int h);

// The close, OK and Cancel buttons the dialogs share: the title-bar close button, then OK and
// Cancel at the right edge, all sub-elements following the right edge.
struct SDialogButtons {
    boost::intrusive_ptr<IGUIButton> Close;
    boost::intrusive_ptr<IGUIButton> Ok;
    boost::intrusive_ptr<IGUIButton> Cancel;
};
SDialogButtons addDialogButtons(IGUIElement& dialog);

// The skin's window background with a title bar and the element's text in it, left-aligned
// between the left edge + 2 and the close button.
void drawDialogFrame(IGUIElement& dialog);

} // namespace lumora::gui
