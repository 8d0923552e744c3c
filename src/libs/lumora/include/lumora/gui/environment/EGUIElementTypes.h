#pragma once
// The kinds of GUI element and the ways an element edge follows its parent, with the name
// tables that GUI files and attribute blocks use.
namespace lumora::gui {

enum E_GUI_ELEMENT_TYPE : int {
    EGUIET_BUTTON = 0,
    EGUIET_CHECK_BOX,
    EGUIET_COMBO_BOX,
    EGUIET_CONTEXT_MENU,
    EGUIET_MENU,
    EGUIET_EDIT_BOX,
    EGUIET_FILE_OPEN_DIALOG,
    EGUIET_COLOR_SELECT_DIALOG,
    EGUIET_IN_OUT_FADER,
    EGUIET_IMAGE,
    EGUIET_LIST_BOX,
    EGUIET_MESH_VIEWER,
    EGUIET_MESSAGE_BOX,
    EGUIET_MODAL_SCREEN,
    EGUIET_SCROLL_BAR,
    EGUIET_SPIN_BOX,
    EGUIET_STATIC_TEXT,
    EGUIET_TAB,
    EGUIET_TAB_CONTROL,
    EGUIET_TABLE,
    EGUIET_TOOL_BAR,
    EGUIET_WINDOW,
    EGUIET_COUNT,
    EGUIET_ELEMENT,
    EGUIET_FORCE_32_BIT = 0x7fffffff
};

// Low 16 bits of a type that has no name.
constexpr int EGUIET_UNNAMED = 255;

enum E_GUI_ALIGNMENT : int {
    EGUIA_UPPERLEFT = 0,
    EGUIA_LOWERRIGHT,
    EGUIA_CENTER,
    EGUIA_SCALE
};

extern const char* const GUIElementTypeNames[];
extern const char* const GUIAlignmentNames[];

inline const char* const* getStringsInternal(E_GUI_ELEMENT_TYPE*) { return GUIElementTypeNames; }
inline const char* const* getStringsInternal(E_GUI_ALIGNMENT*) { return GUIAlignmentNames; }

} // namespace lumora::gui
