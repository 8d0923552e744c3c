/*
 * Passes match texts to script functions on the overlay's clip and does nothing while the screen
 * is unregistered. An objective blocked by an open menu leaves only a flag behind, which a later
 * UpdateGameMode call consumes.
 */
#include "Hud/Overlays/MenuMultiMessage.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"

void MenuMultiMessage::ShowMPHostChanged(char const* text)
{
    if (!IsRegistered())
        return;
    SetVisible(true);
    vecta::ASValue const arg(text ? text : "");
    ClipMember::Invoke(getCharacter(), "showNewHostEventMsg", &arg, 1);
}

void MenuMultiMessage::ShowMPStartGameObjective(char const* text, MenuManager& menus)
{
    if (!IsRegistered())
        return;
    // The text is not kept: the flag alone makes UpdateGameMode play the clip later.
    if (menus.GetMenuStackTop(MenuManager::kCurrentMovie)) {
        m_gameModePending = true;
        return;
    }
    SetVisible(true);
    vecta::ASValue const arg(text ? text : "");
    ClipMember::Invoke(getCharacter(), "StartGameObjective", &arg, 1);
}

void MenuMultiMessage::UpdateGameMode(MenuManager& menus)
{
    if (!m_gameModePending || !IsRegistered() || menus.GetMenuStackTop(MenuManager::kCurrentMovie))
        return;
    // Cleared before the clip lookup, so a missing clip is tried once and not on each call.
    m_gameModePending = false;
    vecta::RuzoDA* movie = getOwner();
    vecta::CharacterHandle mode = movie ? movie->find("ShowGameMode", getCharacter()) : vecta::CharacterHandle();
    if (!mode.isValid())
        return;
    mode.setVisible(true);
    mode.gotoAndPlay(ShowLabel());
}
