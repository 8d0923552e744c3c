#pragma once
// The menus' view of the running game: resources from the resource table, the application's
// driver, screen and touches, its string tables and settings, and the game flow the menu
// commands drive.
#include "Menus/MenuEnvironment.h"

class AppMenuEnvironment : public MenuEnvironment {
public:
    char const* GetResourcePath(int id) override;
    int GetResourceId(char const* name) override;
    char const* GetResourceName(int id) override;
    bool ReadResource(int id, std::vector<char>& bytes) override;
    lumora::video::IVideoDriver* GetVideoDriver() override;
    bool IsNullDriver() override;
    int GetDriverScreenWidth() override;
    int GetDriverScreenHeight() override;
    int GetViewportWidth() override;
    int GetViewportHeight() override;
    int GetScreenWidth() override;
    int GetScreenHeight() override;
    float GetScaleX() override;
    float GetScaleY() override;
    void GetTouches(std::vector<MenuTouch>& touches) override;
    void ResetTouchScreen() override;
    StringMgr* GetStrings() override;
    GameSettings* GetSettings() override;
    bool LoadLanguage(int language) override;
    void OnLanguageChanged() override;
    void EndNetCommunication() override;
    void Set3DEnabled(bool on) override;
    bool IsAutoStartGame() override;
    bool IsWifiEnabled() override;
    void RestartCheckPoint() override;
    void RestartLevel() override;
    void QuitToMenu() override;
};
