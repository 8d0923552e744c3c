#pragma once
// The music-player panel ("SOUNDS" clip): play and pause buttons, playlist arrows and a
// playlist title; its playlist and player sub-clips stay hidden, and it shows one fixed track
// title, shortened to fit the panel.
#include "Menus/MenuBase.h"

class MenuSounds : public MenuBase {
public:
    static char const* const kTrackTitle;

    MenuSounds() : MenuBase("SOUNDS") {}

    void onUpdate(int ms) override;
    void ProcessLocalization() override;

    void UpdatePlaylists();
    // More than 10 letters become the first 8 and "..".
    void SetPlayListName(char const* name);
    void SetPlayButtonVisibility(bool visible);
    void ChangePlaylist(bool) {}
    void UpdateSongName() {}

private:
    vecta::CharacterHandle Find(char const* name);
};
