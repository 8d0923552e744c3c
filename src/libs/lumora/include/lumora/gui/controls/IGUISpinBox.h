#pragma once
// A real number edited as text, with buttons that add or subtract a step; the value is kept
// between a minimum and a maximum and written with a chosen number of decimal places.
#include "lumora/gui/controls/IGUIEditBox.h"
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUISpinBox : public IGUIElement {
public:
    IGUISpinBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_SPIN_BOX, environment, parent, id, rectangle)
    {
    }

    virtual boost::intrusive_ptr<IGUIEditBox> getEditBox() const = 0;
    virtual void setValue(float value) = 0;
    virtual float getValue() const = 0;
    virtual void setRange(float min, float max) = 0;
    virtual float getMin() const = 0;
    virtual float getMax() const = 0;
    virtual void setStepSize(float step) = 0;
    virtual void setDecimalPlaces(int places) = 0;
    virtual float getStepSize() const = 0;
};

} // namespace lumora::gui
