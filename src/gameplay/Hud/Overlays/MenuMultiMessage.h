#pragma once
// The match's message overlay (the screen "MultiMessages"): its three lines show what the HUD's
// message queues hand them (the kill feed, game events, rewards and announcements); it also
// announces a new host and the match's objective. An objective announced while a menu is up in
// the current movie waits: once the stack empties the overlay's "ShowGameMode" clip plays its
// show label instead.
#include "Menus/MenuBase.h"

class MenuManager;

class MenuMultiMessage : public MenuBase {
public:
    MenuMultiMessage() : MenuBase("MultiMessages") {}

    void ShowMPHostChanged(char const* text);
    void ShowMPStartGameObjective(char const* text, MenuManager& menus);
    // The waiting objective's turn once the current movie's stack is empty.
    void UpdateGameMode(MenuManager& menus);
    bool IsGameModePending() const { return m_gameModePending; }
    void ClearMessages() { m_gameModePending = false; }

private:
    bool m_gameModePending = false;
};
