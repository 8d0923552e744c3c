#pragma once
// One text chosen out of a list, shown in a box with a button that drops the list down.
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUIComboBox : public IGUIElement {
public:
    IGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_COMBO_BOX, environment, parent, id, rectangle)
    {
    }

    virtual int getItemCount() const = 0;
    virtual const wchar_t* getItem(int index) const = 0;
    virtual int addItem(const wchar_t* text) = 0;
    virtual void removeItem(int index) = 0;
    virtual void clear() = 0;
    virtual int getSelected() const = 0;
    virtual void setSelected(int index) = 0;
    virtual void setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical) = 0;
};

} // namespace lumora::gui
