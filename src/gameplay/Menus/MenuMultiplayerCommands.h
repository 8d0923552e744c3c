#pragma once
// The multiplayer screens' commands (every fscommand beginning with "MP"), compared exactly in
// their fixed order: the match settings form, the local host list's paging and search, the
// player's name and statistics. Commands of the match link and the online lobby that this
// game does not serve yet are recognised, logged and ignored; unknown names are ignored.
class MenuBase;

namespace MenuMultiplayerCommands {

int Count();
char const* Name(int index);
int IndexOf(char const* command);
bool IsServed(int index);
void Dispatch(MenuBase& menu, char const* command, char const* argument);

} // namespace MenuMultiplayerCommands
