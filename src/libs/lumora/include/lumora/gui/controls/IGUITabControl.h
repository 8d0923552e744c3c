#pragma once
// A row of tab headers along the top or bottom edge and the page of the active tab; the other
// pages are hidden. Arrow buttons scroll the headers when they do not fit.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/video/image/SColor.h"

namespace lumora::gui {

// One page of a tab control; its caption is its text.
class IGUITab : public IGUIElement {
public:
    IGUITab(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_TAB, environment, parent, id, rectangle)
    {
    }

    virtual int getNumber() const = 0;
    virtual void setDrawBackground(bool draw) = 0;
    virtual void setBackgroundColor(video::SColor c) = 0;
    virtual bool isDrawingBackground() const = 0;
    virtual video::SColor getBackgroundColor() const = 0;
    virtual void setTextColor(video::SColor c) = 0;
    virtual video::SColor getTextColor() const = 0;
    virtual void setNumber(int n) = 0;
};

class IGUITabControl : public IGUIElement {
public:
    IGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_TAB_CONTROL, environment, parent, id, rectangle)
    {
    }

    virtual boost::intrusive_ptr<IGUITab> addTab(const wchar_t* caption, int id = -1) = 0;
    virtual int getTabCount() const = 0;
    virtual IGUITab* getTab(int idx) const = 0;
    virtual bool setActiveTab(int idx) = 0;
    virtual bool setActiveTab(IGUIElement* tab) = 0;
    virtual int getActiveTab() const = 0;
    virtual void setTabHeight(int height) = 0;
    virtual int getTabHeight() const = 0;
    virtual void setTabVerticalAlignment(E_GUI_ALIGNMENT alignment) = 0;
    virtual E_GUI_ALIGNMENT getTabVerticalAlignment() const = 0;
    virtual void setTabExtraWidth(int extraWidth) = 0;
    virtual int getTabExtraWidth() const = 0;
};

} // namespace lumora::gui
