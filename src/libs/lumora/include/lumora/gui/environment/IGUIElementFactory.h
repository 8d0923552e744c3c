#pragma once
// Creates GUI elements by type number or name; the environment asks its factories in turn.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/gui/environment/EGUIElementTypes.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::gui {

class IGUIElement;

class IGUIElementFactory : public IReferenceCounted {
public:
    virtual boost::intrusive_ptr<IGUIElement> addGUIElement(E_GUI_ELEMENT_TYPE type, IGUIElement* parent) = 0;
    virtual boost::intrusive_ptr<IGUIElement> addGUIElement(const char* typeName, IGUIElement* parent) = 0;
    virtual int getCreatableGUIElementTypeCount() const = 0;
    virtual E_GUI_ELEMENT_TYPE getCreateableGUIElementType(int index) const = 0;
    virtual const char* getCreateableGUIElementTypeName(int index) const = 0;
    virtual const char* getCreateableGUIElementTypeName(E_GUI_ELEMENT_TYPE type) const = 0;
};

} // namespace lumora::gui
