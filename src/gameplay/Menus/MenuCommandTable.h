#pragma once
// A list of fscommand names compared exactly, in order, each with its action. Names without
// an action are recognised and ignored.
class MenuBase;
class MenuEnvironment;

using MenuCommandAction = void (*)(MenuBase& menu, char const* argument);

// The environment of the running menu manager, which the commands act on.
MenuEnvironment& MenuCommandEnv();

// The action of a command that only asks the environment to do one thing.
template <void (MenuEnvironment::*Call)()>
void MenuEnvCommand(MenuBase&, char const*)
{
    (MenuCommandEnv().*Call)();
}

struct MenuCommandEntry {
    char const* name;
    MenuCommandAction action; // null: recognised, nothing to do here
};

class MenuCommandTable {
public:
    template <int N>
    constexpr explicit MenuCommandTable(MenuCommandEntry const (&entries)[N]) : m_entries(entries), m_count(N)
    {
    }

    int Count() const { return m_count; }
    char const* Name(int index) const { return index >= 0 && index < m_count ? m_entries[index].name : nullptr; }
    int IndexOf(char const* command) const;
    // Runs the command's action (the fallback's for names without one); false for an unknown name.
    bool Run(MenuBase& menu, char const* command, char const* argument, MenuCommandAction fallback = nullptr) const;

private:
    MenuCommandEntry const* m_entries;
    int m_count;
};
