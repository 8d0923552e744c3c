#pragma once
// Raw key indices the widgets answer to: confirm (return or space) presses a widget, cancel
// lets a held one go without acting.
namespace lumora::gui {

constexpr int GUI_KEY_RETURN = 73;
constexpr int GUI_KEY_SPACE = 55;
constexpr int GUI_KEY_CANCEL = 52;

constexpr bool isConfirmKey(int rawKey)
{
    return rawKey == GUI_KEY_RETURN || rawKey == GUI_KEY_SPACE;
}

} // namespace lumora::gui
