#pragma once
// A full-width strip at the top of its parent holding a row of image buttons; it stacks below
// a menu bar or an earlier tool bar of the same parent.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/video/texture/ITexture.h"

namespace lumora::gui {

class IGUIToolBar : public IGUIElement {
public:
    IGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_TOOL_BAR, environment, parent, id, rectangle)
    {
    }

    virtual boost::intrusive_ptr<IGUIButton> addButton(int id = -1, const wchar_t* text = nullptr,
                                                       const wchar_t* tooltiptext = nullptr,
                                                       const boost::intrusive_ptr<video::ITexture>& img = nullptr,
                                                       const boost::intrusive_ptr<video::ITexture>& pressedimg = nullptr,
                                                       bool isPushButton = false, bool useAlphaChannel = false) = 0;
};

} // namespace lumora::gui
