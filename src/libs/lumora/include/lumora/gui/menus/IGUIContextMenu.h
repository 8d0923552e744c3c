#pragma once
// A pop-up list of text items, separators, checked items and items that open sub-menus;
// choosing an enabled item reports it to the owner, who asks the menu which item it was.
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUIContextMenu : public IGUIElement {
public:
    IGUIContextMenu(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_CONTEXT_MENU, environment, parent, id, rectangle)
    {
    }

    virtual int getItemCount() const = 0;
    virtual int addItem(const wchar_t* text, int commandId = -1, bool enabled = true, bool hasSubMenu = false,
                        bool checked = false) = 0;
    virtual void addSeparator() = 0;
    virtual const wchar_t* getItemText(int idx) const = 0;
    virtual void setItemText(int idx, const wchar_t* text) = 0;
    virtual bool isItemEnabled(int idx) const = 0;
    virtual void setItemEnabled(int idx, bool enabled) = 0;
    virtual void setItemChecked(int idx, bool enabled) = 0;
    virtual bool isItemChecked(int idx) const = 0;
    virtual void removeItem(int idx) = 0;
    virtual void removeAllItems() = 0;
    virtual int getSelectedItem() const = 0;
    virtual int getItemCommandId(int idx) const = 0;
    virtual void setItemCommandId(int idx, int id) = 0;
    virtual IGUIContextMenu* getSubMenu(int idx) const = 0;
    virtual void setSubMenu(int idx, IGUIContextMenu* menu) = 0;
};

} // namespace lumora::gui
