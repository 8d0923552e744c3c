#pragma once
// The options' "Advanced" screen "menu_Advanced" in the main menu's movie: a button and an
// on/off mark per switch of play (aim assist, objective marker, hit mark, grenade aim, blood,
// kill sounds muted, radar, hints, camera recenter). Each button turns its setting over and
// the screen marks every switch from the settings whenever it shows and after each turn; the
// buttons of aim assist, objective marker, grenade aim and blood show it on a strip of their own too.
#include "vntools/SampleMenus.h"

#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr char const* kAdvancedScreen = "menu_Advanced";
// The screen's panel (stage pixels), wider than the other options' to hold two columns.
inline constexpr int kAdvancedPanel[4] = {140, 90, 820, 560};
// "Advanced" on the options screen, left of "Music".
inline constexpr int kAdvancedEntry[4] = {220, 510, 380, 560};

struct AdvancedSwitch {
    char const* button;
    char const* label;  // English; the string table's key gives the chosen language's
    char const* key;
    char const* mark;     // the on/off widget the game sets
    char const* command;  // the game's toggle
    // The game's command that shows the setting on the button's own strip (its "txtbox"),
    // which the screen sends as it shows and after each turn; null: the button has no strip.
    char const* stateCommand = nullptr;
};
// The argument of a switch's stateCommand: its button's path from the movie's root.
std::string AdvancedButtonPath(AdvancedSwitch const& w);
// In the game's order of its marks; the first five down the left column, the rest down the right.
std::vector<AdvancedSwitch> const& AdvancedSwitches();
// The switch's button and mark (stage pixels).
MenuButton const& AdvancedButton(std::vector<MenuScreen> const& screens, char const* button);
MenuToggle const& AdvancedMark(std::vector<MenuScreen> const& screens, char const* mark);

MenuScreen AdvancedScreen();
void AddAdvancedEntry(MenuScreen& options);

} // namespace vntools::sample
