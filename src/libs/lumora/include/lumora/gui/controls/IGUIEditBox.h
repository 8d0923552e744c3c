#pragma once
// An editable text of one or several lines with a cursor, a selection, optional word wrap,
// automatic scrolling, a password mask and a character limit.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/video/image/SColor.h"

namespace lumora::gui {

class IGUIEditBox : public IGUIElement {
public:
    IGUIEditBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_EDIT_BOX, environment, parent, id, rectangle)
    {
    }

    virtual void setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font) = 0;
    virtual void setOverrideColor(video::SColor color) = 0;
    virtual void enableOverrideColor(bool enable) = 0;
    virtual void setDrawBorder(bool border) = 0;
    virtual void setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical) = 0;
    virtual void setWordWrap(bool enable) = 0;
    virtual bool isWordWrapEnabled() const = 0;
    virtual void setMultiLine(bool enable) = 0;
    virtual bool isMultiLineEnabled() const = 0;
    virtual void setAutoScroll(bool enable) = 0;
    virtual bool isAutoScrollEnabled() const = 0;
    virtual void setPasswordBox(bool passwordBox, wchar_t passwordChar = L'*') = 0;
    virtual bool isPasswordBox() const = 0;
    virtual core::dimension2d<int> getTextDimension() = 0;
    virtual void setMax(unsigned int max) = 0;
    virtual unsigned int getMax() const = 0;
};

} // namespace lumora::gui
