#pragma once
// The natives' services as the running game answers them, from its own objects: the settings,
// the sound manager, the string tables, the menu manager with its music screen and background,
// and the front end. What the game has not handed over yet (the level and its HUD, the
// campaign's chapter table, the store's price list, the online manager) keeps the inert
// answers, so a native needing it does nothing. Used while no other services are installed.
#include "Natives/NativeServices.h"

class GameNativeServices : public NativeServices {
public:
    GameSettings* GetSettings() override;
    SoundManager* GetSounds() override;
    char const* GetText(int id) override;
    std::string FormatAmount(int amount) override;
    std::string FormatDecimal(float value) override;
    bool SetMusicPlayButtonVisible(bool on) override;
    bool ChangeMusicPlaylist(bool next) override;
    void PopAllMenus() override;
    void HideMenuBackground() override;
    void GoToMultiplayerMenu() override;
};
