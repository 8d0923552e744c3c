#pragma once
// A movable frame with a title bar and a close button; restore and minimize buttons exist
// hidden for callers that want them.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUIWindow : public IGUIElement {
public:
    IGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_WINDOW, environment, parent, id, rectangle)
    {
    }

    virtual boost::intrusive_ptr<IGUIButton> getCloseButton() const = 0;
    virtual boost::intrusive_ptr<IGUIButton> getMinimizeButton() const = 0;
    virtual boost::intrusive_ptr<IGUIButton> getMaximizeButton() const = 0;
};

} // namespace lumora::gui
