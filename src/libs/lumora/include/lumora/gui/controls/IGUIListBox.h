/*
 * Gives callers an abstract interface to a list widget whose items are addressed by int index. The
 * constructor only passes its arguments on with the type EGUIET_LIST_BOX; items, selection and
 * colours are kept by the deriving class. An index names a place, not an item, so one stored by a
 * caller can point at another text after insertItem, removeItem or swapItems.
 */
#pragma once
// A vertical, scrollable list of one-line texts, each with an optional icon and colours of its
// own; one item is selected by click, keys or typing its first letters.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/gui/skin/IGUISpriteBank.h"
#include "lumora/video/image/SColor.h"

namespace lumora::gui {

// The kinds count up from 0, so EGUI_LBC_COUNT is 4, the size of an array with one slot per kind;
// a new kind belongs before it.
enum E_GUI_LISTBOX_COLOR : int {
    EGUI_LBC_TEXT = 0,
    EGUI_LBC_TEXT_HIGHLIGHT,
    EGUI_LBC_ICON,
    EGUI_LBC_ICON_HIGHLIGHT,
    EGUI_LBC_COUNT
};

class IGUIListBox : public IGUIElement {
public:
    IGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_LIST_BOX, environment, parent, id, rectangle)
    {
    }

    virtual int getItemCount() const = 0;
    virtual const wchar_t* getListItem(int index) const = 0;
    virtual int addItem(const wchar_t* text) = 0;
    virtual int addItem(const wchar_t* text, int icon) = 0;
    virtual void removeItem(int index) = 0;
    virtual int getIcon(int index) const = 0;
    virtual void setSpriteBank(const boost::intrusive_ptr<IGUISpriteBank>& bank) = 0;
    virtual void clear() = 0;
    virtual int getSelected() const = 0;
    virtual void setSelected(int index) = 0;
    virtual void setAutoScrollEnabled(bool scroll) = 0;
    virtual bool isAutoScrollEnabled() const = 0;
    virtual void setItemOverrideColor(int index, video::SColor color) = 0;
    virtual void setItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind, video::SColor color) = 0;
    virtual void clearItemOverrideColor(int index) = 0;
    virtual void clearItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) = 0;
    virtual bool hasItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) const = 0;
    virtual video::SColor getItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) const = 0;
    // Takes no item index, since a default belongs to the kind of colour and not to one item.
    virtual video::SColor getItemDefaultColor(E_GUI_LISTBOX_COLOR kind) const = 0;
    virtual void setItem(int index, const wchar_t* text, int icon) = 0;
    virtual int insertItem(int index, const wchar_t* text, int icon) = 0;
    virtual void swapItems(int index1, int index2) = 0;
};

} // namespace lumora::gui
