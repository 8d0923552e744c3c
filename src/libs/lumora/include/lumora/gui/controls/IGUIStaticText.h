#pragma once
// A text shown over an optional background and inside an optional sunken border, aligned in
// its rectangle and, with word wrap, broken into lines that fit its width.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/video/image/SColor.h"

namespace lumora::gui {

class IGUIStaticText : public IGUIElement {
public:
    IGUIStaticText(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_STATIC_TEXT, environment, parent, id, rectangle)
    {
    }

    virtual void setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font) = 0;
    virtual boost::intrusive_ptr<IGUIFont> getOverrideFont() const = 0;
    virtual void setOverrideColor(video::SColor color) = 0;
    virtual video::SColor getOverrideColor() const = 0;
    virtual void enableOverrideColor(bool enable) = 0;
    virtual bool isOverrideColorEnabled() const = 0;
    virtual void setBackgroundColor(video::SColor color) = 0;
    virtual void setDrawBackground(bool draw) = 0;
    virtual void setDrawBorder(bool draw) = 0;
    virtual void setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical) = 0;
    virtual void setWordWrap(bool enable) = 0;
    virtual bool isWordWrapEnabled() const = 0;
    virtual int getTextHeight() const = 0;
    virtual int getTextWidth() const = 0;
};

} // namespace lumora::gui
