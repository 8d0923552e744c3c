#pragma once
// A check square with a text at its right; a completed click or confirm key flips it.
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUICheckBox : public IGUIElement {
public:
    IGUICheckBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_CHECK_BOX, environment, parent, id, rectangle)
    {
    }

    virtual void setChecked(bool checked) = 0;
    virtual bool isChecked() const = 0;
};

} // namespace lumora::gui
