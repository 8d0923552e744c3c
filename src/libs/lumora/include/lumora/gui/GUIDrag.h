#pragma once
// One step of dragging an element by the pointer, shared by the window and the dialogs: the
// element follows the pointer while it stays inside the parent shrunk by a pixel; outside,
// nothing moves and the anchor stays, so the element catches up on re-entry.
#include "lumora/gui/IGUIElement.h"

namespace lumora::gui {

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

} // namespace lumora::gui
