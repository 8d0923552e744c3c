#pragma once
// The options screens' and HUD-layout editor's commands: toggles of the saved options, the
// display commands that copy the options into the movie's widgets when a screen opens, and
// the sliders copied back. Widgets: an on/off clip has a boolean "isOn" and a child "onOff"
// with frames "On" and "Off"; a slider has a child "sliderBar" whose "ajustBarValue" is 0-1;
// a button has a child "txtbox" with frames "on" and "off". Widgets that are missing or hold
// another type are skipped; display commands never change an option.
#include "Menus/MenuCommandTable.h"

namespace MenuOptionCommands {

using Action = MenuCommandAction;

// The action of an options or HUD-layout command, null for a name that is not one.
Action Find(char const* command);

} // namespace MenuOptionCommands
