#include "Menus/MenuCommandTable.h"

#include "vecta/core/Log.h"

#include <cstring>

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
    MenuCommandEntry const& e = m_entries[index];
    if (!e.served)
        vecta::logMsg("menu command %s is not served\n", command);
    MenuCommandAction action = e.action ? e.action : fallback;
    if (action)
        action(menu, argument ? argument : "");
    return true;
}
