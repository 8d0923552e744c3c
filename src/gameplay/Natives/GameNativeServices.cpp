/*
 * Forwards the natives' questions and commands to the game's own singletons: settings, sound,
 * strings, menus, front end, post effects and the online manager. The objects are looked up again
 * on each call, so a manager that appears or goes away between calls is noticed. While one is
 * absent, commands that need it do nothing and queries give a neutral answer such as null, false,
 * zero, an empty string or the base class's value. Small helpers in unnamed namespaces do the
 * repeated lookups and null checks.
 */
#include "Natives/GameNativeServices.h"

#include "App/Application.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Effects/PostEffects.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuEnvironment.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuSounds.h"
#include "Multiplayer/Lobby/LobbyManager.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Sound/SoundManager.h"

#include <cstring>

namespace {

// The music screen when it is on top of the current movie's menu stack.
MenuSounds* MusicScreen()
{
    // The cast also gives null when the top menu is of another type, so callers need a single null
    // test for every case.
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

// Without a string manager, or when it returns null, the amount is written as plain digits: 12500
// gives "12500".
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
    // The qualified name calls the base version directly; an unqualified call would dispatch back
    // to this override and recurse without end.
    return text ? text : NativeServices::FormatDecimal(value);
}

// The result tells whether a music screen was on top to receive the change, not what the button
// showed before.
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

void GameNativeServices::SetGotoOnlineStore(bool on)
{
    // The application's flag is static and is set even without a menu manager; the environment's
    // copy follows only when there is one.
    Application::s_gotoOnlineIAP = on;
    if (MenuManager* menus = MenuManager::s_instance)
        menus->GetEnvironment().SetGotoOnlineStore(on);
}

void GameNativeServices::SetWorldToLoadWithChapterSection(int chapter, int section, bool fromCheckpoint)
{
    if (MenuManager* menus = MenuManager::s_instance)
        menus->GetEnvironment().SetWorldToLoad(chapter, section, fromCheckpoint);
}

bool GameNativeServices::HasPostEffectCapability()
{
    return Application::s_instance && Application::s_instance->GetDeviceProfile().postEffects;
}

void GameNativeServices::SetMenuPostEffect(bool on)
{
    if (FrontEndMenus* frontEnd = FrontEndMenus::s_instance)
        frontEnd->SetPostEffectEnabled(on);
}

bool GameNativeServices::HasPostEffects()
{
    return PostEffects::s_instance != nullptr;
}

namespace {

// An effect number of the stack's list, or None.
PostEffects::EPostEffects EffectOf(int id)
{
    // Negative ids, Count itself and anything above it become None. The range is tested before the
    // cast, so an arbitrary number from a movie never reaches the effect stack as an enum value.
    return id >= 0 && id < PostEffects::Count ? static_cast<PostEffects::EPostEffects>(id) : PostEffects::None;
}

} // namespace

bool GameNativeServices::IsEffectActive(int id)
{
    // None is ruled out before the stack is asked, so an id such as -1 reads as inactive. The
    // activate and deactivate calls below apply the same test and ignore such ids.
    return PostEffects::s_instance && EffectOf(id) != PostEffects::None &&
           PostEffects::s_instance->IsEffectActive(EffectOf(id));
}

void GameNativeServices::ActivateEffect(int id, int value)
{
    if (PostEffects::s_instance && EffectOf(id) != PostEffects::None)
        PostEffects::s_instance->ActivateEffect(EffectOf(id), value);
}

void GameNativeServices::DesactivateEffect(int id)
{
    if (PostEffects::s_instance && EffectOf(id) != PostEffects::None)
        PostEffects::s_instance->DesactivateEffect(EffectOf(id));
}

void GameNativeServices::DesactivateAllEffects()
{
    if (PostEffects::s_instance)
        PostEffects::s_instance->DesactivateAllEffects();
}

void GameNativeServices::SetInfraEffectInverted(bool on)
{
    if (PostEffects::s_instance)
        PostEffects::s_instance->SetInfraEffectInverted(on);
}

void GameNativeServices::ToggleInfraEffectInverted()
{
    if (PostEffects::s_instance)
        PostEffects::s_instance->ToggleInfraEffectInverted();
}

void GameNativeServices::GoToOnlineLogin()
{
    if (FrontEndMenus* frontEnd = FrontEndMenus::s_instance)
        frontEnd->GoToOnlineStore();
}

namespace {

QuorixManager* Online()
{
    return QuorixManager::Singleton;
}

// The lobby list belongs to the online manager, so this is null when either of them is missing;
// callers need only this one check.
LobbyManager* Lobbies()
{
    return Online() ? Online()->RoomList() : nullptr;
}

// The environment is a part of the menu manager, so the pointer must not be kept beyond the
// manager's life; callers here fetch it anew each time.
MenuEnvironment* Environment()
{
    return MenuManager::s_instance ? &MenuManager::s_instance->GetEnvironment() : nullptr;
}

// Building a std::string from a null pointer is undefined behaviour, so null becomes an empty
// string first.
std::string Safe(char const* text)
{
    return text ? text : "";
}

} // namespace

std::string GameNativeServices::GetMapName(int map)
{
    return Safe(MultiplayerMatchSettings::GetMultiplayerMapName(map));
}

std::string GameNativeServices::GetGameModeName(int mode)
{
    return Safe(MultiplayerMatchSettings::GetMultiplayerGameModeName(MultiplayerMatchSettings::EGameMode(mode)));
}

std::string GameNativeServices::GetGameModeDescription(int mode)
{
    return Safe(MultiplayerMatchSettings::GetMultiplayerGameModeDescription(MultiplayerMatchSettings::EGameMode(mode)));
}

int GameNativeServices::GetCurrentLanguage()
{
    StringMgr* strings = StringMgr::Get();
    return strings ? strings->getCurrentLanguage() : 0;
}

std::string GameNativeServices::GetOnlineUserName()
{
    // The name sits in a fixed array that may be filled to the end without a terminator, so the
    // length is capped at the array's size. This relies on m_userName being an array: for a
    // pointer, sizeof would give the pointer's own size.
    return Online() ? std::string(Online()->m_userName, strnlen(Online()->m_userName, sizeof Online()->m_userName))
                    : std::string();
}

bool GameNativeServices::HasLink()
{
    return Environment() && Environment()->HasLink();
}

void GameNativeServices::StartLink(char const* address)
{
    if (Environment())
        Environment()->StartNetCommunication(false, address);
}

void GameNativeServices::LinkDiscoverServers()
{
    if (Environment())
        Environment()->LinkDiscoverServers();
}

int GameNativeServices::GetLinkDeviceCount()
{
    return Environment() ? Environment()->GetLinkDeviceCount() : 0;
}

void GameNativeServices::LinkUpdateServerDiscoveredList()
{
    if (Environment())
        Environment()->LinkUpdateServerDiscoveredList();
}

void GameNativeServices::LinkMoveDeviceToSlotZero(int slot)
{
    if (Environment())
        Environment()->LinkMoveDeviceToSlotZero(slot);
}

void GameNativeServices::LinkConnect(int slot)
{
    if (Environment())
        Environment()->LinkConnect(slot);
}

unsigned GameNativeServices::NowMs()
{
    // Zero also stands for no environment, so differences between two readings only mean something
    // while the menu manager exists.
    return Environment() ? Environment()->NowMs() : 0;
}

void GameNativeServices::ShowMessageMP(int code)
{
    if (Online())
        Online()->ShowMessageMP(code);
}

// The waiting menu is found by name and pushed first; only then is the movie that holds it looked
// up, since the animation has to be played in that movie. A negative movie id leaves the menu
// pushed but without the animation.
void GameNativeServices::ShowJoinWaitingScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* waiting = menus ? menus->GetMenuByName("menu_multiplayerwaiting", MenuManager::kAllMovies) : nullptr;
    if (!waiting)
        return;
    menus->PushMenu(waiting, MenuManager::kAllMovies);
    int movie = menus->GetRootMenuIdByChildName("menu_multiplayerwaiting");
    if (movie >= 0)
        menus->PlayAnim("menu_multiplayerwaiting", "ClientConnecting", movie);
}

bool GameNativeServices::HasLobbyList()
{
    return Lobbies() != nullptr;
}

// Lock and unlock are separate calls, so a caller must follow each true with a false on the same
// thread, on early returns too, or others waiting for the list stay blocked. GetLobby and
// GetLobbyIndex do not call this themselves.
void GameNativeServices::LockLobbyList(bool lock)
{
    if (LobbyManager* lobbies = Lobbies()) {
        if (lock)
            lobbies->GetMutex().Lock();
        else
            lobbies->GetMutex().Unlock();
    }
}

void GameNativeServices::LobbySetRequestType(int type)
{
    if (Lobbies())
        Lobbies()->SetRequestType(type);
}

void GameNativeServices::LobbyActivate(bool on)
{
    if (Lobbies())
        Lobbies()->Activate(on);
}

void GameNativeServices::LobbyRefresh()
{
    if (Lobbies())
        Lobbies()->Refresh();
}

// Needs the lobby client as well as the manager, and no pending error: a nonzero m_pendingError
// makes the answer false until it is back at zero.
bool GameNativeServices::CanListLobbies()
{
    return Online() && Online()->LobbyClient() && Online()->m_pendingError == 0;
}

// Name and settings are copied out, so the caller holds no pointer into the list afterwards. On
// false both outputs keep whatever they held before.
bool GameNativeServices::GetLobby(int index, std::string& name, std::string& settings)
{
    _LOBBY* room = Lobbies() ? Lobbies()->GetLobby(index) : nullptr;
    if (!room)
        return false;
    name = room->name;
    settings = room->settings;
    return true;
}

int GameNativeServices::GetLobbyIndex(std::string const& name)
{
    // Without a lobby list the answer is -1, which cannot be mistaken for the first room at index
    // 0.
    return Lobbies() ? Lobbies()->GetLobbyIndex(name.c_str()) : -1;
}

bool GameNativeServices::LobbyIsMoreRoomsAvailable()
{
    return Lobbies() && Lobbies()->IsMoreRoomsAvailable();
}

void GameNativeServices::LobbyGetMoreRooms()
{
    if (Lobbies())
        Lobbies()->GetMoreRooms();
}

void GameNativeServices::LobbyJoin(std::string const& name)
{
    if (Lobbies())
        Lobbies()->JoinLobby(name.c_str());
}

void GameNativeServices::SetRoomName(char const* name)
{
    Application::SetRoomName(name);
}

void GameNativeServices::SetOnlineSubState(int state)
{
    if (Online())
        Online()->SetOnlineSubState(state);
}

void GameNativeServices::GoToMainMenu()
{
    if (FrontEndMenus* frontEnd = FrontEndMenus::s_instance)
        frontEnd->GoToMainMenu();
}

// The command goes straight to the named menu's OnFSCommand, the menu being searched for in all
// movies. If none has that name, the command is dropped and the caller is not told.
void GameNativeServices::SendMenuCommand(char const* menu, char const* command, char const* argument)
{
    MenuManager* menus = MenuManager::s_instance;
    if (MenuBase* screen = menus ? menus->GetMenuByName(menu, MenuManager::kAllMovies) : nullptr)
        screen->OnFSCommand(command, argument);
}

// The application's logical screen size.
int GameNativeServices::GetScreenWidth()
{
    // Before the application exists, the base class supplies the size, and the height below falls
    // back the same way, so the two come from the same source.
    return Application::s_instance ? Application::s_instance->GetScreenWidth() : NativeServices::GetScreenWidth();
}

int GameNativeServices::GetScreenHeight()
{
    return Application::s_instance ? Application::s_instance->GetScreenHeight() : NativeServices::GetScreenHeight();
}
