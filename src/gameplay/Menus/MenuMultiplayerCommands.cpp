/*
 * Turns the multiplayer screens' text commands into calls on the menu environment, the game
 * settings and the player profile, and writes results back into the movie. Dispatch hands a name
 * and its argument to kTable, which is built from kCommands. The handlers keep no state of their
 * own: Wi-Fi searching and joining share MenuBase's static s_subMenuState, s_timer and s_counter,
 * and the list page is kept by the menu. Search comes before WifiFindServer, since it sets the
 * timer and counter that pace the broadcasts. The settings form is filled by LoadSettings and read
 * back by SaveSettings.
 */
#include "Menus/MenuMultiplayerCommands.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuCommandTable.h"
#include "Menus/MenuManager.h"

#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Data/StringMgr.h"
#include "Menus/MenuText.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/RanksMP.h"

#include "online/OnlineCodes.h"
#include "vecta/core/Log.h"
#include "vnf/base/Saturate.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace MenuMultiplayerCommands {
namespace {

using Action = MenuCommandAction;

// The world shown when the settings name no map yet.
constexpr int kDefaultWorld = 4388;

// Needs a live MenuManager. Dispatch tests s_instance before it runs a handler, so neither this
// nor Variable tests it again.
void SetVariable(char const* name, vecta::ASValue const& value)
{
    MenuManager::s_instance->SetGlobalVariable(name, value, MenuManager::kCurrentMovie);
}

vecta::ASValue Variable(char const* name)
{
    return MenuManager::s_instance->GetGlobalVariable(name, MenuManager::kCurrentMovie);
}

// Null when the environment has no settings, so callers test one pointer for both cases: no
// settings and no profile.
PlayerProfileBase* Profile()
{
    GameSettings* settings = MenuCommandEnv().GetSettings();
    return settings ? settings->GetPlayerProfile() : nullptr;
}

// Movie numbers are floating point, and a plain cast of one outside int's range is undefined in
// C++, so form values go through SaturateCast.
int IntOf(vecta::ASValue const& v)
{
    return vnf::SaturateCast<int>(v.toNumber());
}

// The list slot a button names: its last two characters as a number, minus 1; -1 when they
// are not two digits.
int SlotIndexOf(char const* buttonName)
{
    // The name must not be null, as strlen reads it. "btn_server07" gives 0 * 10 + 7 - 1 = 6. A
    // name ending in "00" gives -1 as well, so the callers' test for a negative index also covers
    // it.
    std::size_t const n = std::strlen(buttonName);
    if (n < 2)
        return -1;
    char const tens = buttonName[n - 2];
    char const units = buttonName[n - 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9')
        return -1;
    return (tens - '0') * 10 + (units - '0') - 1;
}

// The waiting clip is looked up with an empty parent handle, not under the calling menu's own
// clip, because it belongs to another screen.
void PlayWaiting(MenuBase& menu, char const* label)
{
    menu.getOwner()->find("menu_multiplayerwaiting", vecta::CharacterHandle()).gotoAndPlay(label);
}

void WifiHost(MenuBase&, char const*)
{
    MenuCommandEnv().StartNetCommunication(true, nullptr);
}

// Joins the host behind the pressed button. The waiting screen opens even if no device is found at
// slot 0; WifiClientWaiting then sees that no link is connected and switches the screen to its
// failed label.
void WifiJoin(MenuBase& menu, char const* argument)
{
    int index = SlotIndexOf(argument);
    if (index < 0) {
        vecta::logError("MPWFJoin %s names no slot\n", argument);
        return;
    }
    MenuEnvironment& env = MenuCommandEnv();
    GameSettings* settings = env.GetSettings();
    // With the test server enabled, the first button stands for that server and the discovered
    // hosts start at the second. Button "03" gives slot 2, which becomes device 1; without the
    // shift the player would join the host after the chosen one.
    if (settings && settings->m_alpha01Server) {
        if (index == 0)
            env.StartNetCommunication(false, settings->m_testServerAddress.c_str());
        else
            --index;
    }
    // The chosen host is moved to slot 0 first, because the lookup and connect below, and the
    // later check in WifiClientWaiting, all use device 0.
    env.LinkMoveDeviceToSlotZero(index);
    std::string name;
    MultiplayerMatchSettings host;
    if (env.GetLinkDevice(0, name, host))
        env.LinkConnect(0);
    MenuManager::s_instance->PushMenuByName("menu_multiplayerwaiting");
    PlayWaiting(menu, "ClientConnecting");
    // Leaves the failed state 4 of an earlier attempt; otherwise WifiClientWaiting would return at
    // once and never report a failure of this one.
    MenuBase::s_subMenuState = 1;
}

// Ends the current communication before starting a new one as a client with no address, so the
// player is back to looking for hosts rather than left without a link.
void WifiStopJoining(MenuBase&, char const*)
{
    MenuCommandEnv().EndNetCommunication();
    MenuCommandEnv().StartNetCommunication(false, nullptr);
}

// Polled while the client waits. The join counts as alive only while a link exists, is connected
// and still has a device at slot 0; when one of these fails, the failed label plays. State 4
// records that, so later polls don't restart the animation.
void WifiClientWaiting(MenuBase& menu, char const*)
{
    if (MenuBase::s_subMenuState == 4)
        return;
    MenuEnvironment& env = MenuCommandEnv();
    std::string name;
    MultiplayerMatchSettings host;
    if (env.HasLink() && env.IsLinkConnected() && env.GetLinkDevice(0, name, host))
        return;
    PlayWaiting(menu, "ClientFailed");
    MenuBase::s_subMenuState = 4;
}

// Does nothing without a link, or once a connection is under way or made, so discovery doesn't
// disturb a join.
void WifiFindServer(MenuBase& menu, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    if (!env.HasLink() || env.IsLinkConnecting() || env.IsLinkConnected())
        return;
    unsigned const now = env.NowMs();
    // One broadcast every 250 ms at most, however often the movie asks.
    if (now - static_cast<unsigned>(MenuBase::s_timer) <= 250)
        return;
    env.LinkDiscoverServers();
    MenuBase::s_timer = static_cast<int>(now);
    // Starting from 20, the counter reaches 0 on the 20th broadcast. As broadcasts are more than
    // 250 ms apart, the list is updated at most about every five seconds, and the navigation
    // variable is refreshed with the new device count.
    if (--MenuBase::s_counter <= 0) {
        // Hosts that answered none of the last 20 broadcasts leave the list.
        env.LinkUpdateServerDiscoveredList();
        MenuBase::s_counter = 20;
        menu.UpdateNavigationVariable(env.GetLinkDeviceCount());
    }
}

// Updates the list at once and then broadcasts, outside the 250 ms pacing; s_timer and s_counter
// stay as they are.
void WifiUpdateRooms(MenuBase&, char const*)
{
    MenuCommandEnv().LinkUpdateServerDiscoveredList();
    MenuCommandEnv().LinkDiscoverServers();
}

void UpdateCurrentPage(MenuBase& menu, char const* argument)
{
    // Pages hold 10 hosts. If the list shrinks to 12 while page 2 is shown, 20 >= 12 sends the
    // player back to page 0 instead of an empty page. An empty list also gives page 0.
    if (menu.GetPageIndex() * 10 >= MenuCommandEnv().GetLinkDeviceCount())
        menu.SetPageIndex(0);
    menu.UpdateServerList(argument, menu.GetPageIndex(), "btn_server");
}

// A screen the device cannot offer (no Wi-Fi, no Bluetooth): the alert has no window on this
// platform, the pressed button loses the focus.
void PushIf(MenuBase& menu, bool available, char const* screen)
{
    if (available)
        MenuManager::s_instance->PushMenuByName(screen);
    else
        menu.getOwner()->resetFocus(0);
}

void Bluetooth(MenuBase& menu, char const*)
{
    PushIf(menu, MenuCommandEnv().IsBluetoothAvailable(), "menu_multiplayerlocal");
}

void LocalWifi(MenuBase& menu, char const*)
{
    PushIf(menu, MenuCommandEnv().IsWifiEnabled(), "menu_multiplayerlocal");
}

void OnlineLogin(MenuBase& menu, char const*)
{
    PushIf(menu, MenuCommandEnv().IsWifiEnabled(), "menu_multiplayeronlinelogin");
}

void LobbyJoin(MenuBase& menu, char const* argument)
{
    int const index = SlotIndexOf(argument);
    if (index < 0) {
        vecta::logError("MPVNLJoin %s names no slot\n", argument);
        return;
    }
    GameSettings* settings = MenuCommandEnv().GetSettings();
    // Only the first slot can stand for the test server here. The slot index itself goes on to
    // LobbyJoin unchanged, without the shift made in WifiJoin.
    if (settings && settings->m_alpha01Server && index == 0)
        MenuCommandEnv().StartNetCommunication(false, settings->m_testServerAddress.c_str());
    MenuCommandEnv().LobbyJoin(index);
    PlayWaiting(menu, "ClientConnecting");
}

// A room creation the lobby server has not answered within 25 s fails with error -2. The
// player is told it failed, so it is given up as Back gives it up: an answer that comes later
// leaves the room instead of opening it.
void CheckForError(MenuBase&, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    // Filled in by IsWaitingForLobby and meaningful only when that returns true. An error already
    // on screen ends the check, so the same timeout isn't shown again on each poll.
    unsigned sentAt = 0;
    if (!env.IsWaitingForLobby(sentAt) || env.IsOnlineErrorShowing())
        return;
    if (env.NowMs() - sentAt > 25000) {
        env.LeaveLobbyRoom();
        env.ShowOnlineError(-2);
    }
}

void RefreshIGMPlayerStats(MenuBase& menu, char const*)
{
    PlayerProfileBase* profile = Profile();
    int matchXp = 0, kills = 0, deaths = 0;
    // The match figures are drawn only when GetMatchStats reports success; otherwise the zeros
    // above are dropped and the screen keeps what it showed.
    if (profile && MenuCommandEnv().GetMatchStats(matchXp, kills, deaths))
        menu.RefreshIGMPlayerStats(profile->GetXp(), matchXp, kills, deaths);
}

void RoomName(MenuBase&, char const* argument)
{
    MenuCommandEnv().SetRoomName(argument);
}

void SetRoomNameField(MenuBase& menu, char const*)
{
    menu.SetStrVarInCurrMenu("lbl_usernamefriend", MenuCommandEnv().GetRoomName().c_str());
}

// Automatic start is stopped in both cases. A player already in the lobby is disconnected and the
// menus above the login screen are closed, through the same command path the movie uses; one still
// logging in only has the attempt cancelled.
void CancelLogin(MenuBase& menu, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    env.StopAutoStartGame();
    if (env.IsLobbyConnected()) {
        menu.DisconnectOnline();
        menu.OnFSCommand("PopAllAbove", "menu_multiplayeronlinelogin");
    } else {
        env.CancelLogin();
    }
}

void RetrievePassword(MenuBase&, char const* argument)
{
    MenuCommandEnv().RetrievePassword(argument);
}

// The invitation's texts come from the string tables; their "%s" take the player's name.
void SendInvite(MenuBase&, char const* argument)
{
    if (!*argument)
        return;
    MenuEnvironment& env = MenuCommandEnv();
    StringMgr* strings = env.GetStrings();
    std::string const me = env.GetOnlineUserName();
    // The name is given twice because the body text has two places for it. Without string tables
    // the body and the title start from empty text, and the message is still sent.
    std::string const body = MenuText::FormatTexts(strings ? strings->GetString(0x50068) : "", {me, me});
    char const* title = strings ? strings->GetString(0x50140) : "";
    env.SendOnlineMessage(argument, 8, title, body.c_str());
}

void Host(MenuBase& menu, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    GameSettings* settings = env.GetSettings();
    // An online error or missing settings stops the request before anything is changed, so no
    // waiting label plays for a room that was never asked for.
    if (env.HasOnlineError() || !settings)
        return;
    PlayerProfileBase* profile = settings->GetPlayerProfile();
    char player[16] = {};
    // The model id and the lifetime XP are joined with no separator: model 3 with 1200 XP gives
    // "31200". Without a profile the XP part is 0.
    std::snprintf(player, sizeof player, "%d%d", settings->m_multiplayerModelId, profile ? profile->GetLifetimeXp() : 0);
    MultiplayerMatchSettings& m = settings->GetMatchSettings();
    // Unlike LoadSettings, which only substitutes a world for display, this stores the map in the
    // settings, because WriteToGameParam below reads it from there.
    if (m.GetWorldId() == -1)
        m.SetWorldId(MultiplayerMatchSettings::MapIndexToWorldId(1));
    char text[64] = {};
    m.WriteToGameParam(text, sizeof text);
    env.CreateLobby(env.GetOnlineUserName().c_str(), m.GetMaxPlayers(), text, player);
    PlayWaiting(menu, "ClientConnecting");
}

void BluetoothStart(MenuBase& menu, char const*)
{
    menu.getOwner()->popAll();
    MenuCommandEnv().SendLinkStartMessage();
}

// Copies the settings into the movie's global variables under the names SaveSettings reads back;
// renaming one means changing both. _multiplayerName and _selectedCharacter only go out:
// SaveSettings doesn't read them, and the name comes back through MPSetMultiName.
void LoadSettings(MenuBase&, char const*)
{
    GameSettings* settings = MenuCommandEnv().GetSettings();
    if (!settings)
        return;
    MultiplayerMatchSettings const& m = settings->GetMatchSettings();
    // A world of -1 means that no map was chosen. The default is used for the form only and the
    // settings keep -1 until the form is saved.
    int const world = m.GetWorldId() == -1 ? kDefaultWorld : m.GetWorldId();
    SetVariable("_multiplayerLevel", vecta::ASValue(MultiplayerMatchSettings::WorldIdToMapIndex(world)));
    SetVariable("_preferedGameMode", vecta::ASValue(settings->m_preferredGameMode));
    SetVariable("_multiplayerMatchType", vecta::ASValue(static_cast<int>(m.GetGameMode())));
    SetVariable("_autoLock", vecta::ASValue(m.GetAutoLock()));
    SetVariable("_timeLimit", vecta::ASValue(m.GetTimeLimit()));
    SetVariable("_scoreLimit", vecta::ASValue(m.GetScoreLimit()));
    SetVariable("_regeneration", vecta::ASValue(true));
    SetVariable("_autoBalance", vecta::ASValue(m.GetAutoBalance()));
    SetVariable("_militarySupportAvailable", vecta::ASValue(m.GetMilitarySupport()));
    SetVariable("_HostPrivate", vecta::ASValue(m.GetPrivateHost()));
    SetVariable("_maxPlayer", vecta::ASValue(m.GetMaxPlayers()));
    SetVariable("_multiplayerName", vecta::ASValue(settings->m_multiplayerName));
    SetVariable("_selectedCharacter", vecta::ASValue(settings->m_multiplayerModelId));
}

void SaveSettings(MenuBase&, char const*)
{
    GameSettings* settings = MenuCommandEnv().GetSettings();
    if (!settings)
        return;
    MultiplayerMatchSettings& m = settings->GetMatchSettings();
    // Copied before the setters run, so the new settings can be compared with the old ones at the
    // end.
    MultiplayerMatchSettings const before = m;
    m.SetWorldId(MultiplayerMatchSettings::MapIndexToWorldId(IntOf(Variable("_multiplayerLevel"))));
    m.SetGameMode(IntOf(Variable("_multiplayerMatchType")));
    settings->m_preferredGameMode = IntOf(Variable("_preferedGameMode"));
    m.SetAutoLock(Variable("_autoLock").toBool());
    m.SetTimeLimit(IntOf(Variable("_timeLimit")));
    m.SetAutoBalance(Variable("_autoBalance").toBool());
    m.SetMilitarySupport(Variable("_militarySupportAvailable").toBool());
    m.SetScoreLimit(IntOf(Variable("_scoreLimit")));
    m.SetRegeneration(Variable("_regeneration").toBool());
    m.SetMaxPlayers(IntOf(Variable("_maxPlayer")));
    m.SetPrivateHost(Variable("_HostPrivate").toBool());
    settings->SaveSettings();
    // Only the host of an online match tells the lobby, and only if the first 12 bytes of the
    // match settings changed, so saving an untouched form sends nothing. The preferred game mode
    // is kept outside that block and doesn't trigger a message by itself.
    if (MenuCommandEnv().IsOnlineMatchHost() && std::memcmp(before.Bytes(), m.Bytes(), 12) != 0) {
        char text[128] = {};
        m.WriteToGameParam(text, sizeof text);
        MenuCommandEnv().SendLobbyGameParameter(text);
    }
}

void SetMultiName(MenuBase&, char const* argument)
{
    if (GameSettings* settings = MenuCommandEnv().GetSettings())
        settings->SetMultiplayerName(argument);
}

void SetHasBluetooth(MenuBase& menu, char const*)
{
    // The flag is stored as text, not as a boolean, the same form SetAutoLogin uses for its check
    // box. Passing the bool directly would change the variable's type in the movie.
    ClipMember::Set(menu.getCharacter(), "_allowBluetooth", vecta::ASValue(MenuCommandEnv().IsBluetoothAllowed() ? "true" : "false"));
}

void FirstPage(MenuBase& menu, char const*)
{
    menu.SetPageIndex(0);
}

void BluetoothHost(MenuBase&, char const*)
{
    MenuBase::s_subMenuState = 6;
}

// Starts a fresh search as a client. A timer of 0 lets WifiFindServer broadcast as soon as the
// clock is past 250 ms, and a counter of 20 gives hosts 20 broadcasts to answer before the list is
// updated.
void Search(MenuBase& menu, char const*)
{
    menu.SetPageIndex(0);
    MenuCommandEnv().StartNetCommunication(false, nullptr);
    MenuBase::s_timer = 0;
    MenuBase::s_counter = 20;
}

void MoreRooms(MenuBase& menu, char const*)
{
    int const page = menu.GetPageIndex();
    // Goes to the next page while the list reaches it, else back to the first. With 25 hosts the
    // pages run 0, 1, 2, and then 30 <= 25 fails and page 0 returns.
    menu.SetPageIndex((page + 1) * 10 <= MenuCommandEnv().GetLinkDeviceCount() ? page + 1 : 0);
}

void RefreshPlayerStats(MenuBase& menu, char const*)
{
    if (PlayerProfileBase* profile = Profile())
        menu.RefreshPlayerStats(profile->GetXp(), profile->GetTotalKills(), profile->GetDeaths(),
                                profile->GetTotalMatchsPlayed());
}

// Changes the settings in memory without saving them. A later MPSaveSettings overwrites the choice
// with the form's _HostPrivate.
template <bool Private>
void SetPrivacy(MenuBase&, char const*)
{
    if (GameSettings* settings = MenuCommandEnv().GetSettings())
        settings->GetMatchSettings().SetPrivateHost(Private);
}

void UserName(MenuBase&, char const* argument)
{
    MenuCommandEnv().SetOnlineUserName(argument);
}

void Password(MenuBase&, char const* argument)
{
    MenuCommandEnv().SetOnlinePassword(argument);
}

void AutoLogin(MenuBase&, char const* argument)
{
    // Only the exact text "true" turns remembering on; other text, "True" or "1" included, turns
    // it off.
    MenuCommandEnv().SetRememberMe(std::strcmp(argument, "true") == 0);
}

void SetUsernameField(MenuBase& menu, char const*)
{
    menu.SetStrVarInCurrMenu("lbl_VNLLoginName", MenuCommandEnv().GetOnlineUserName().c_str());
}

void SetPasswordField(MenuBase& menu, char const*)
{
    menu.SetStrVarInCurrMenu("lbl_HiddenOnlinePassword", MenuCommandEnv().GetOnlinePassword().c_str());
}

void SetAutoLogin(MenuBase& menu, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    // A player who isn't remembered starts with no password: it is cleared both in the
    // environment, which Login reads, and in the visible field, so the two agree.
    if (!env.IsRememberMe() && !env.GetOnlinePassword().empty()) {
        env.SetOnlinePassword("");
        menu.SetStrVarInCurrMenu("lbl_HiddenOnlinePassword", "");
    }
    vecta::CharacterHandle box = menu.getOwner()->find("btn_rememberme", menu.getCharacter());
    // The box is written only if it already holds text, so a missing box, or one with another
    // type, is left alone.
    if (ClipMember::Get(box, "_isChecked").isString())
        ClipMember::Set(box, "_isChecked", vecta::ASValue(env.IsRememberMe() ? "true" : "false"));
}

void Logout(MenuBase& menu, char const*)
{
    menu.DisconnectOnline();
}

void StartUpdatingRoomList(MenuBase&, char const* argument)
{
    // "0" or "1" selects the request type before the list is activated. Other arguments, the empty
    // one included, keep the type set earlier.
    if (argument[0] == '0' || argument[0] == '1')
        MenuCommandEnv().LobbySetRequestType(argument[0] - '0');
    MenuCommandEnv().LobbyActivate(true);
}

void StopUpdatingRoomList(MenuBase&, char const*)
{
    MenuCommandEnv().LobbyActivate(false);
}

void RefreshLobby(MenuBase& menu, char const*)
{
    MenuCommandEnv().LobbyRefresh();
    menu.UpdateLobbyNavigationVariable();
}

void QuickMatch(MenuBase&, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    env.LobbySetRequestType(0);
    env.LobbyActivate(true);
    GameSettings* settings = env.GetSettings();
    PlayerProfileBase* profile = Profile();
    // A player without a profile is matched as one with 0 XP.
    int const rank = RanksMP::GetRankForXp(profile ? profile->GetXp() : 0);
    int const mode = settings ? settings->m_preferredGameMode : -1;
    // A preferred mode of -1 names no mode: the match settings keep theirs, and -1 is passed on to
    // the automatic match.
    if (settings && mode != -1)
        settings->GetMatchSettings().SetGameMode(mode);
    env.LobbyAutoMatch(rank, mode);
}

// Runs the checks in order and stops at the first that fails: Wi-Fi, user name, password, login
// service, version. The local link is closed before the online login starts.
void Login(MenuBase&, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    if (!env.IsWifiEnabled()) {
        MenuManager::s_instance->PopMenu(MenuManager::kCurrentMovie);
        return;
    }
    env.EndNetCommunication();
    std::string user = env.GetOnlineUserName();
    std::string password = env.GetOnlinePassword();
    // In return mode 1 the pending account takes the place of the typed one, for this login only.
    // The mode is reset straight after, before a check can return, so the next attempt uses the
    // typed account again.
    if (env.GetMultiplayerReturnMode() == 1)
        env.GetPendingOnlineAccount(user, password);
    env.SetMultiplayerReturnMode(0);
    if (user.empty() || password.empty()) {
        // The user name is reported first when both are empty.
        MenuBase::ShowErrorBox(user.empty() ? online::OnlineError::NO_USER_NAME : online::OnlineError::NO_PASSWORD);
        return;
    }
    switch (env.StartOnlineLogin()) {
    case MenuEnvironment::kLoginRetry: // the configuration was at hand: the movie asks again
        return;
    case MenuEnvironment::kLoginUnavailable:
        MenuBase::ShowErrorBox(-985);
        return;
    case MenuEnvironment::kLoginReady:
        break;
    }
    if (!env.IsOnlineVersionUpToDate()) {
        MenuBase::ShowErrorBox(-997);
        return;
    }
    env.SendOnlineLogin(user.c_str(), password.c_str());
}

// A null action marks a name that is listed but has no handler here. MPWF and MPBT names share the
// paging handlers, while MPBTSearch only returns to the first page and MPWFSearch also starts
// communication. MenuEnvCommand entries wrap environment methods that need neither the menu nor
// the argument.
MenuCommandEntry const kCommands[] = {
    {"MPUnlockAllRanks", nullptr},
    {"MPUnlockOneRank", nullptr},
    {"MPAddKill", nullptr},
    {"MPAddDeath", nullptr},
    {"MPAddHeadshot", nullptr},
    {"MPOpenWeaponsSelector", MenuEnvCommand<&MenuEnvironment::ShowArmory>},
    {"MPStopMatch", MenuEnvCommand<&MenuEnvironment::StopMatch>},
    {"MPSetMultiName", SetMultiName},
    {"MPShowWeaponSelector", MenuEnvCommand<&MenuEnvironment::ShowArmory>},
    {"MPBluetooth", Bluetooth},
    {"MPSetHasBluetooth", SetHasBluetooth},
    {"MPBTStartGame", BluetoothStart},
    {"MPBTSearch", FirstPage},
    {"MPBTJoin", nullptr},
    {"MPBTStopJoining", nullptr},
    {"MPBTHostWaiting", nullptr},
    {"MPBTHost", BluetoothHost},
    {"MPLocalWiFi", LocalWifi},
    {"MPWFHost", WifiHost},
    {"MPWFJoin", WifiJoin},
    {"MPWFStopJoining", WifiStopJoining},
    {"MPWFClientWaiting", WifiClientWaiting},
    {"MPWFFindServer", WifiFindServer},
    {"MPWFSearch", Search},
    {"MPWFUpdateRooms", WifiUpdateRooms},
    {"MPWFUpdateCurrentPage", UpdateCurrentPage},
    {"MPBTUpdateCurrentPage", UpdateCurrentPage},
    {"MPWFGetMoreRooms", MoreRooms},
    {"MPBTGetMoreRooms", MoreRooms},
    {"MPVNLP2P", OnlineLogin},
    {"MPVNLUsername", UserName},
    {"MPVNLPassword", Password},
    {"MPVNLAutoLogin", AutoLogin},
    {"MPVNLRoomName", RoomName},
    {"MPVNLRetrievePassword", RetrievePassword},
    {"MPVNLSetUsernameField", SetUsernameField},
    {"MPVNLSetPasswordField", SetPasswordField},
    {"MPVNLSetRoomNameField ", SetRoomNameField},
    {"MPVNLSetAutoLogin", SetAutoLogin},
    {"MPVNLSendInvite", SendInvite},
    {"MPVNLCancelLogin", CancelLogin},
    {"MPVNLStopJoining", MenuEnvCommand<&MenuEnvironment::LeaveLobbyRoom>},
    {"MPVNLLogin", Login},
    {"MPVNLLogout", Logout},
    {"MPVNLHideError", MenuEnvCommand<&MenuEnvironment::HideOnlineError>},
    {"MPVNLCheckForError", CheckForError},
    {"MPVNLCheckLoginError", nullptr},
    {"MPVNLStartUpdatingRoomList", StartUpdatingRoomList},
    {"MPVNLStopUpdatingRoomList", StopUpdatingRoomList},
    {"MPVNLRefreshLobby", RefreshLobby},
    {"MPVNLUpdateCurrentPage", nullptr},
    {"MPVNLGetMoreRooms", MenuEnvCommand<&MenuEnvironment::LobbyGetMoreRooms>},
    {"MPVNLJoin", LobbyJoin},
    {"MPVNLHost", Host},
    {"MPQuickMatch", QuickMatch},
    {"MPRefreshPlayerStats", RefreshPlayerStats},
    {"MPRefreshIGMPlayerStats", RefreshIGMPlayerStats},
    {"MPCancelQuickMatch", MenuEnvCommand<&MenuEnvironment::CancelAutoMatch>},
    {"MPVNLSetPrivateGame", SetPrivacy<true>},
    {"MPVNLSetPublicGame", SetPrivacy<false>},
    {"MPVNLStartGame", MenuEnvCommand<&MenuEnvironment::SendLobbyStartGame>},
    {"MPVNLCancelAutoJoin", MenuEnvCommand<&MenuEnvironment::StopAutoStartGame>},
    {"MPLoadSettings", LoadSettings},
    {"MPSaveSettings", SaveSettings},
    {"MPEditSettings", MenuEnvCommand<&MenuEnvironment::EditMatchSettings>},
    {"MPCommitSuicide", MenuEnvCommand<&MenuEnvironment::CommitSuicide>},
};

MenuCommandTable const kTable(kCommands);

} // namespace

int Count()
{
    return kTable.Count();
}

char const* Name(int index)
{
    return kTable.Name(index);
}

int IndexOf(char const* command)
{
    return kTable.IndexOf(command);
}

// Without a MenuManager the command is dropped, because handlers such as PushIf and SetVariable
// use s_instance directly.
void Dispatch(MenuBase& menu, char const* command, char const* argument)
{
    if (MenuManager::s_instance)
        kTable.Run(menu, command, argument);
}

} // namespace MenuMultiplayerCommands
