#pragma once
// An integer position between 0 and a maximum, chosen with two end buttons, a thumb, the tray,
// keys and the wheel; every change is reported to the parent.
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUIScrollBar : public IGUIElement {
public:
    IGUIScrollBar(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_SCROLL_BAR, environment, parent, id, rectangle)
    {
    }

    virtual int getMax() const = 0;
    virtual void setMax(int max) = 0;
    virtual int getSmallStep() const = 0;
    virtual void setSmallStep(int step) = 0;
    virtual int getLargeStep() const = 0;
    virtual void setLargeStep(int step) = 0;
    virtual int getPos() const = 0;
    virtual void setPos(int pos) = 0;
};

} // namespace lumora::gui
