#pragma once
// The factory every environment registers: it knows the toolkit's element types by their
// names and creates each with default arguments through the environment's creators. Types
// whose widget this build does not have yet give null.
#include "lumora/gui/environment/IGUIElementFactory.h"

namespace lumora::gui {

class IGUIEnvironment;

class CDefaultGUIElementFactory : public IGUIElementFactory {
public:
    explicit CDefaultGUIElementFactory(IGUIEnvironment* environment) : Environment(environment) {}

    boost::intrusive_ptr<IGUIElement> addGUIElement(E_GUI_ELEMENT_TYPE type, IGUIElement* parent) override;
    boost::intrusive_ptr<IGUIElement> addGUIElement(const char* typeName, IGUIElement* parent) override;
    int getCreatableGUIElementTypeCount() const override { return EGUIET_COUNT; }
    E_GUI_ELEMENT_TYPE getCreateableGUIElementType(int index) const override;
    const char* getCreateableGUIElementTypeName(int index) const override;
    const char* getCreateableGUIElementTypeName(E_GUI_ELEMENT_TYPE type) const override;
    // The first name-table entry equal to name (case-sensitive); EGUIET_ELEMENT when none.
    static E_GUI_ELEMENT_TYPE getTypeFromName(const char* name);

private:
    // Owned by the environment, which owns this factory.
    IGUIEnvironment* Environment;
};

} // namespace lumora::gui
