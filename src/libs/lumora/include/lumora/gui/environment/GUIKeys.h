#pragma once
// Raw key indices the widgets answer to: confirm (return or space) presses a widget, cancel
// lets a held one go without acting; arrows, home, end and the page keys move values.
namespace lumora::gui {

constexpr int GUI_KEY_RETURN = 73;
constexpr int GUI_KEY_SPACE = 55;
constexpr int GUI_KEY_CANCEL = 52;
constexpr int GUI_KEY_UP = 36;
constexpr int GUI_KEY_RIGHT = 37;
constexpr int GUI_KEY_DOWN = 38;
constexpr int GUI_KEY_LEFT = 39;
constexpr int GUI_KEY_HOME = 82;
constexpr int GUI_KEY_END = 83;
constexpr int GUI_KEY_PAGE_UP = 84;
constexpr int GUI_KEY_PAGE_DOWN = 85;

constexpr bool isConfirmKey(int rawKey)
{
    return rawKey == GUI_KEY_RETURN || rawKey == GUI_KEY_SPACE;
}

} // namespace lumora::gui
