#include "Natives/GameNativeServices.h"

#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuSounds.h"
#include "Sound/SoundManager.h"

namespace {

// The music screen when it is on top of the current movie's menu stack.
MenuSounds* MusicScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    return menus ? dynamic_cast<MenuSounds*>(menus->GetMenuStackTop(MenuManager::kCurrentMovie)) : nullptr;
}

} // namespace

GameSettings* GameNativeServices::GetSettings()
{
    return GameSettings::GetInstance();
}

SoundManager* GameNativeServices::GetSounds()
{
    return SoundManager::s_instance;
}

char const* GameNativeServices::GetText(int id)
{
    StringMgr* strings = StringMgr::Get();
    return strings ? strings->GetString(id) : nullptr;
}

std::string GameNativeServices::FormatAmount(int amount)
{
    StringMgr* strings = StringMgr::Get();
    char const* text = strings ? strings->formatAmount(amount, false, false) : nullptr;
    return text ? text : std::to_string(amount);
}

std::string GameNativeServices::FormatDecimal(float value)
{
    StringMgr* strings = StringMgr::Get();
    char const* text = strings ? strings->formatFloatAmount(value, 2, false, false) : nullptr;
    return text ? text : NativeServices::FormatDecimal(value);
}

bool GameNativeServices::SetMusicPlayButtonVisible(bool on)
{
    MenuSounds* screen = MusicScreen();
    if (screen)
        screen->SetPlayButtonVisibility(on);
    return screen != nullptr;
}

bool GameNativeServices::ChangeMusicPlaylist(bool next)
{
    MenuSounds* screen = MusicScreen();
    if (screen)
        screen->ChangePlaylist(next);
    return screen != nullptr;
}

void GameNativeServices::PopAllMenus()
{
    if (MenuManager* menus = MenuManager::s_instance)
        menus->PopAllMenu(MenuManager::kCurrentMovie);
}

void GameNativeServices::HideMenuBackground()
{
    MenuManager* menus = MenuManager::s_instance;
    if (MenuBase* background = menus ? menus->GetMenuByName("menu_Background", MenuManager::kAllMovies) : nullptr)
        background->Hide();
}

void GameNativeServices::GoToMultiplayerMenu()
{
    if (FrontEndMenus* frontEnd = FrontEndMenus::s_instance)
        frontEnd->GoToMPMenu();
}
