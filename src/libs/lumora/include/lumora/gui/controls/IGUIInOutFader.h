#pragma once
// A rectangle covered by a colour whose transparency changes over a given time: a fade-in
// clears the cover and then stops drawing, a fade-out builds it up and keeps it.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/video/image/SColor.h"

namespace lumora::gui {

class IGUIInOutFader : public IGUIElement {
public:
    IGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_IN_OUT_FADER, environment, parent, id, rectangle)
    {
    }

    virtual video::SColor getColor() const = 0;
    virtual void setColor(video::SColor color) = 0;
    virtual void setColor(video::SColor source, video::SColor dest) = 0;
    virtual void fadeIn(unsigned time) = 0;
    virtual void fadeOut(unsigned time) = 0;
    virtual bool isReady() const = 0;
};

} // namespace lumora::gui
