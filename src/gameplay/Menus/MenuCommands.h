#pragma once
// The one interpreter of the movies' fscommands for every menu screen. A command beginning
// with "MP" belongs to the screen's multiplayer handler; any other is compared, exactly and
// case-sensitively, with the names in their fixed order, and the first equal one runs. A
// command that matches none is ignored.
class MenuBase;

namespace MenuCommands {

// The names in the order they are compared.
int Count();
char const* Name(int index);
// The index of the command's name, -1 when none matches (and for "MP" commands).
int IndexOf(char const* command);

void Dispatch(MenuBase& menu, char const* command, char const* argument);

// Language and difficulty names: the number, or -1 for a name outside the list.
int LanguageOf(char const* name);
int DifficultyOf(char const* name);
// The chapter a "LoadLevel" argument names (its first run of digits, counted from 1), or -1
// when the argument holds no digit.
int ChapterOfLevelArgument(char const* argument);

// Where the front end takes the player after leaving a match (0 none, 1 online login, 2 local
// menu, 3 local join list): online with the online manager, the join list for a client that
// quits before spawning, else the local menu unless the join list is already set.
int QuitReturnMode(bool onlineManager, bool online, bool server, bool spawned, int current);

} // namespace MenuCommands
