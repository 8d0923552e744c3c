#pragma once
// A movable dialog with a hue ring and value fields for alpha, red, green, blue, hue,
// saturation and lightness; OK and Cancel tell the parent which ended it.
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUIColorSelectDialog : public IGUIElement {
public:
    IGUIColorSelectDialog(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_COLOR_SELECT_DIALOG, environment, parent, id, rectangle)
    {
    }
};

} // namespace lumora::gui
