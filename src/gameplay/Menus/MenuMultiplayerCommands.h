#pragma once
// The multiplayer screens' commands (every fscommand beginning with "MP"), compared exactly in
// their fixed order: the match settings form, the local match link's hosts, the online
// account, lobby list and rooms, the running match and the player's statistics. The link and
// the online service are reached through the menus' environment; unknown names are ignored.
class MenuBase;

namespace MenuMultiplayerCommands {

int Count();
char const* Name(int index);
int IndexOf(char const* command);
void Dispatch(MenuBase& menu, char const* command, char const* argument);

} // namespace MenuMultiplayerCommands
