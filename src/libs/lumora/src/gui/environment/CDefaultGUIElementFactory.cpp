/*
 * Creates GUI elements from a type name or type value by calling the matching add method of the
 * environment with neutral defaults. A name is first turned into a type value by its position in
 * GUIElementTypeNames, and that value picks the case of one switch. Names and types the switch
 * does not know give null, which lets the environment ask its next factory. The index lookups use
 * the same table, so its order must match the enumeration.
 */
#include "lumora/gui/environment/CDefaultGUIElementFactory.h"

#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/controls/IGUIMeshViewer.h"
#include "lumora/gui/windows/IGUIColorSelectDialog.h"
#include "lumora/gui/windows/IGUIFileOpenDialog.h"
#include "lumora/gui/controls/IGUITable.h"
#include "lumora/gui/controls/IGUITabControl.h"
#include "lumora/gui/menus/IGUIContextMenu.h"
#include "lumora/gui/controls/IGUIComboBox.h"
#include "lumora/gui/menus/IGUIToolBar.h"
#include "lumora/gui/controls/IGUIListBox.h"
#include "lumora/gui/controls/IGUIImage.h"
#include "lumora/gui/controls/IGUIInOutFader.h"
#include "lumora/gui/controls/IGUISpinBox.h"
#include "lumora/gui/windows/IGUIWindow.h"
#include "lumora/gui/controls/IGUICheckBox.h"
#include "lumora/gui/controls/IGUIScrollBar.h"
#include "lumora/gui/controls/IGUIEditBox.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/controls/IGUIStaticText.h"

#include <cstring>

namespace lumora::gui {

E_GUI_ELEMENT_TYPE CDefaultGUIElementFactory::getTypeFromName(const char* name)
{
    // The table ends with a null entry, and the index is the enumeration value. A null or unknown
    // name ends as EGUIET_ELEMENT, which has no case in the switch and so creates nothing.
    for (int i = 0; name != nullptr && GUIElementTypeNames[i] != nullptr; ++i)
        if (std::strcmp(name, GUIElementTypeNames[i]) == 0)
            return static_cast<E_GUI_ELEMENT_TYPE>(i);
    return EGUIET_ELEMENT;
}

boost::intrusive_ptr<IGUIElement> CDefaultGUIElementFactory::addGUIElement(const char* typeName, IGUIElement* parent)
{
    return addGUIElement(getTypeFromName(typeName), parent);
}

boost::intrusive_ptr<IGUIElement> CDefaultGUIElementFactory::addGUIElement(E_GUI_ELEMENT_TYPE type,
                                                                           IGUIElement* parent)
{
    // A starting rectangle for the types that take one; when a GUI file is loaded, the element's
    // attributes are applied after it is created.
    const core::rect<int> r(0, 0, 100, 100);
    switch (type) {
    case EGUIET_BUTTON:
        return Environment->addButton(r, parent, -1, nullptr, nullptr);
    case EGUIET_CHECK_BOX:
        return Environment->addCheckBox(false, r, parent, -1, nullptr);
    case EGUIET_SCROLL_BAR:
        return Environment->addScrollBar(false, r, parent, -1);
    case EGUIET_EDIT_BOX:
        return Environment->addEditBox(nullptr, r, true, parent, -1);
    case EGUIET_STATIC_TEXT:
        return Environment->addStaticText(nullptr, r, false, true, parent, -1, false);
    case EGUIET_MODAL_SCREEN:
        return Environment->addModalScreen(parent);
    case EGUIET_IMAGE:
        // Without a texture the image starts with no width or height.
        return Environment->addImage(nullptr, core::vector2d<int>(0, 0), true, parent, -1, nullptr);
    case EGUIET_IN_OUT_FADER:
        return Environment->addInOutFader(nullptr, parent, -1);
    case EGUIET_SPIN_BOX:
        return Environment->addSpinBox(L"0.0", r, parent, -1);
    case EGUIET_WINDOW:
        return Environment->addWindow(r, false, nullptr, parent, -1);
    case EGUIET_LIST_BOX:
        return Environment->addListBox(r, parent, -1, false);
    case EGUIET_COMBO_BOX:
        return Environment->addComboBox(r, parent, -1);
    case EGUIET_TOOL_BAR:
        return Environment->addToolBar(parent, -1);
    case EGUIET_CONTEXT_MENU:
        return Environment->addContextMenu(r, parent, -1);
    case EGUIET_MENU:
        return Environment->addMenu(parent, -1);
    case EGUIET_TAB:
        return Environment->addTab(r, parent, -1);
    case EGUIET_TAB_CONTROL:
        return Environment->addTabControl(r, parent, false, true, -1);
    case EGUIET_TABLE:
        return Environment->addTable(r, parent, -1, false);
    case EGUIET_MESSAGE_BOX:
        return Environment->addMessageBox(nullptr, nullptr, false, 0, parent, -1);
    case EGUIET_FILE_OPEN_DIALOG:
        // Made modal, so it is placed on a modal screen of its own and not directly on parent,
        // unlike the window and message box cases.
        return Environment->addFileOpenDialog(nullptr, true, parent, -1);
    case EGUIET_COLOR_SELECT_DIALOG:
        return Environment->addColorSelectDialog(nullptr, true, parent, -1);
    case EGUIET_MESH_VIEWER:
        return Environment->addMeshViewer(r, parent, -1, nullptr);
    default:
        return nullptr;
    }
}

E_GUI_ELEMENT_TYPE CDefaultGUIElementFactory::getCreateableGUIElementType(int index) const
{
    // An index out of range gives EGUIET_ELEMENT here, while the name lookup below gives null for
    // it.
    return index >= 0 && index < EGUIET_COUNT ? static_cast<E_GUI_ELEMENT_TYPE>(index) : EGUIET_ELEMENT;
}

const char* CDefaultGUIElementFactory::getCreateableGUIElementTypeName(int index) const
{
    return index >= 0 && index < EGUIET_COUNT ? GUIElementTypeNames[index] : nullptr;
}

const char* CDefaultGUIElementFactory::getCreateableGUIElementTypeName(E_GUI_ELEMENT_TYPE type) const
{
    // Goes through the index version so that its range check also covers values such as
    // EGUIET_COUNT.
    return getCreateableGUIElementTypeName(static_cast<int>(type));
}

} // namespace lumora::gui
