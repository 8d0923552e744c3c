/*
 * Finds a command by a linear, case-sensitive scan and runs its action; the first match wins, and
 * a null command is simply unknown.
 */
#include "Menus/MenuCommandTable.h"

#include "Menus/MenuManager.h"

#include <cstring>

MenuEnvironment& MenuCommandEnv()
{
    return MenuManager::s_instance->GetEnvironment();
}

int MenuCommandTable::IndexOf(char const* command) const
{
    for (int i = 0; command && i < m_count; ++i) {
        if (std::strcmp(m_entries[i].name, command) == 0)
            return i;
    }
    return -1;
}

bool MenuCommandTable::Run(MenuBase& menu, char const* command, char const* argument, MenuCommandAction fallback) const
{
    int const index = IndexOf(command);
    if (index < 0)
        return false;
    // The entry's own action takes precedence over the fallback. With neither, the command still
    // counts as handled.
    MenuCommandAction action = m_entries[index].action ? m_entries[index].action : fallback;
    if (action)
        action(menu, argument ? argument : "");
    return true;
}
