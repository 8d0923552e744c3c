/*
 * Drives the music panel's clip through lookups by name: each update hides two sub-clips again,
 * and each localisation pass sends the fixed title to the clip's script.
 */
#include "Menus/MenuSounds.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuText.h"

char const* const MenuSounds::kTrackTitle = "Vexmoor - Main Theme";

vecta::CharacterHandle MenuSounds::Find(char const* name)
{
    return getOwner() ? getOwner()->find(name, getCharacter()) : vecta::CharacterHandle();
}

void MenuSounds::onUpdate(int ms)
{
    MenuBase::Update(ms);
    Find("playList").setVisible(false);
    Find("audioPlayer").setVisible(false);
}

void MenuSounds::ProcessLocalization()
{
    MenuBase::ProcessLocalization();
    UpdatePlaylists();
}

void MenuSounds::UpdatePlaylists()
{
    SetPlayListName(kTrackTitle);
}

void MenuSounds::SetPlayListName(char const* name)
{
    // The fixed title has 20 letters, over the limit of 10, so the clip receives "Vexmoor ..":
    // eight letters, the last one a space, and the suffix.
    vecta::ASValue title(MenuText::ShortenUtf8(name ? name : "", 10, 8, "..").c_str());
    ClipMember::Invoke(getCharacter(), "setPlaylistName", &title, 1);
}

void MenuSounds::SetPlayButtonVisibility(bool visible)
{
    Find("btn_play").setVisible(visible);
    Find("btn_pause").setVisible(!visible);
}
