#pragma once
// What the natives ask of the game: the settings, sounds and texts, the screen and device,
// the post effects, the running level and its HUD, the menus, and the campaign's chapter table
// and resource names. The application answers with its own objects; tests with their own.
// Every operation has an inert default, so a native called without a level, a HUD or a music
// screen does nothing.
#include <string>
#include <vector>

#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Natives/NativeOnlineTypes.h"

#include <online/service/VNQuorixGravlinLeaderboard.h>

class GameSettings;
class PlayerProfileBase;
class SoundManager;

class NativeServices {
public:
    virtual ~NativeServices() = default;

    virtual GameSettings* GetSettings() { return nullptr; }
    virtual SoundManager* GetSounds() { return nullptr; }
    // The text of a string id of the string tables; null when there is none.
    virtual char const* GetText(int) { return nullptr; }

    // The level's ambient music; false when no world runs.
    virtual bool SetAmbientMusic(bool) { return false; }
    // The HUD's hint; false when no level runs.
    virtual bool HideHudHint() { return false; }
    // The music screen on top of the current movie's menu stack; false when it is not on top.
    virtual bool SetMusicPlayButtonVisible(bool) { return false; }
    virtual bool ChangeMusicPlaylist(bool) { return false; }

    // Screen size in pixels and the device flags.
    virtual int GetScreenWidth() { return 1024; }
    virtual int GetScreenHeight() { return 600; }
    virtual int IsXperiaPlay() { return 0; }
    virtual int IsSwapButtons() { return 0; }
    virtual int IsHTCDevice() { return 1; }
    // The gyroscope's current and reference angles (pitch, roll, yaw); false without one.
    virtual bool GetGyroAngles(float current[3], float reference[3])
    {
        (void)current;
        (void)reference;
        return false;
    }
    virtual bool IsWifiEnabled(bool) { return true; }
    virtual void ShowAlert(char const*, char const*, char const*) {}
    virtual void ReleaseUnusedTextures() {}
    virtual void GoToAppStore() {}
    virtual char const* GetVersion() { return "1.0.0"; }
    // The minimum game version the server configuration names (0 before it arrived).
    virtual int GetRequiredVersion() { return 0; }

    // Post effects: the device's capability, the front end's menu flag, the effect stack.
    virtual bool HasPostEffectCapability() { return false; }
    virtual void SetMenuPostEffect(bool) {}
    virtual bool HasPostEffects() { return false; }
    virtual bool IsEffectActive(int) { return false; }
    virtual void ActivateEffect(int, int) {}
    virtual void DesactivateEffect(int) {}
    virtual void DesactivateAllEffects() {}
    virtual void SetInfraEffectInverted(bool) {}
    virtual void ToggleInfraEffectInverted() {}

    // The campaign's chapter table: chapters, their sections, labels and name string ids
    // (negative when none), and the chapter and section playing a world resource.
    virtual int GetChapterCount() { return 0; }
    virtual int GetSectionCount(int) { return 0; }
    virtual std::string GetChapterLabel(int) { return {}; }
    virtual int GetNameOfChapter(int) { return -1; }
    virtual int GetSubNameOfChapter(int) { return -1; }
    virtual bool GetIndexesForWorld(int, int& chapter, int& section)
    {
        chapter = -1;
        section = -1;
        return false;
    }
    // The resource table: the number of names and the name of an id (null when none).
    virtual int GetResourceCount() { return 0; }
    virtual char const* GetResourceName(int) { return nullptr; }

    // The single-player store: prices and promotions of the store's price list (negative when
    // unknown), the amount text, the player character's ammunition, the purchase functions of
    // store items 0 to 11 (false when refused; the price paid is handed back) and the tracking
    // of a purchase.
    virtual int GetStorePrice(int, int) { return -1; }
    virtual bool IsStorePromo(int, int) { return false; }
    virtual std::string FormatAmount(int amount) { return std::to_string(amount); }
    // A number cut after two decimals, as the language writes it.
    virtual std::string FormatDecimal(float value);
    virtual bool HasWorld() { return false; }
    virtual bool CanRefillPlayerAmmo() { return false; }
    virtual bool BuySinglePlayerItem(int, int& price)
    {
        price = -1;
        return false;
    }
    virtual void TrackItemPurchase(int, int) {}
    // Whether the store's price list comes from a trusted source.
    virtual bool IsStoreSourceTrusted() { return false; }
    // Kill streaks in a match: how many of one the player holds, handing a bought one to the
    // HUD, and whether the match lets them be bought (host not alone, still usable).
    virtual int GetHeldKillStreaks(int) { return 0; }
    virtual void AddKillStreak(int) {}
    virtual bool CanBuyKillStreaks() { return false; }
    // The way to the online login for buying credits: the front end's flag, and the login
    // screen reached from the multiplayer menus (switching to them first when needed).
    virtual void SetGotoOnlineStore(bool) {}
    virtual void GoToOnlineLogin() {}
    // The front end's multiplayer return mode (0 none, 1 online login, 2 and 3 local network).
    virtual int GetMultiplayerReturnMode() { return 0; }
    // Online: the own country index (-1 without a user component) and a friend's presence
    // (false when the name is no loaded friend; in game when its state is 2 or 3).
    virtual int GetOnlineCountryIndex() { return -1; }
    // By default the loaded friends list, names compared letter case and all.
    virtual bool FindFriend(std::string const& name, bool& inGame);
    virtual bool IsOnline() { return false; }
    // Online: the logged-in user's name, and the armory (with the store) sent as profile parts.
    virtual std::string GetOnlineUserName() { return {}; }
    virtual void SendArmoryParts(bool) {}

    // The armory screen in a level: whether the match waits in its lobby, the current movie's
    // menu stack (depth, whether a screen is on it, popping its top), the HUD's status bar and
    // armory, the gameplay state's armory timer (ms, -1 stopped), and the player's death.
    virtual bool IsInMatchLobby() { return false; }
    virtual int GetMenuStackDepth() { return 0; }
    virtual bool IsMenuInStack(char const*) { return false; }
    virtual void PopTopMenu() {}
    virtual void UpdateHudStatusBar() {}
    virtual void HideHudArmory() {}
    // The movie's armory has gone: the HUD's armory screen is over, so the next death opens it.
    virtual void HudArmoryHidden() {}
    virtual int GetArmoryTimer() { return -1; }
    virtual void SetArmoryTimer(int) {}
    virtual bool IsPlayerDead() { return false; }
    virtual void RespawnPlayer() {}

    // Menus and game flow.
    virtual void PopAllMenus() {}
    virtual void HideMenuBackground() {}
    virtual void SetWorldToLoadWithChapterSection(int, int, bool) {}
    virtual void SetWorldToLoad(int, bool) {}
    virtual void GoToMultiplayerMenu() {}

    // Names of the multiplayer maps and game modes in the current language; the language.
    virtual std::string GetMapName(int) { return {}; }
    virtual std::string GetGameModeName(int) { return {}; }
    virtual std::string GetGameModeDescription(int) { return {}; }
    virtual int GetCurrentLanguage() { return 0; }

    // The local match link: whether it exists, its start as a client (towards an address, or
    // searching with null), its discovery, its device slots (false for an empty slot) and the
    // application timer (ms) their receive times are on.
    virtual bool HasLink() { return false; }
    virtual void StartLink(char const*) {}
    virtual void LinkDiscoverServers() {}
    virtual int GetLinkDeviceCount() { return 0; }
    virtual bool GetLinkDevice(int, NativeLinkDevice&) { return false; }
    virtual void LinkRemoveDevice(int) {}
    virtual void LinkUpdateServerDiscoveredList() {}
    virtual void LinkMoveDeviceToSlotZero(int) {}
    virtual void LinkConnect(int) {}
    virtual unsigned NowMs() { return 0; }
    // The multiplayer message box with a message code; the waiting screen of a joining client.
    virtual void ShowMessageMP(int) {}
    virtual void ShowJoinWaitingScreen() {}

    // The online lobby list: whether the online manager has one, its recursive lock (held
    // across several calls), its requests, and its rooms (name and settings text; false for a
    // missing one). Rooms can be listed only with a lobby client and no pending error.
    virtual bool HasLobbyList() { return false; }
    virtual void LockLobbyList(bool) {}
    virtual void LobbySetRequestType(int) {}
    virtual void LobbyActivate(bool) {}
    virtual void LobbyRefresh() {}
    virtual bool CanListLobbies() { return false; }
    virtual bool GetLobby(int, std::string&, std::string&) { return false; }
    virtual int GetLobbyIndex(std::string const&) { return -1; }
    virtual bool LobbyIsMoreRoomsAvailable() { return false; }
    virtual void LobbyGetMoreRooms() {}
    virtual void LobbyJoin(std::string const&) {}
    virtual void SetRoomName(char const*) {}
    virtual void SetOnlineSubState(int) {}

    // The running match (null and inert answers without a world synchronizer): its sorted
    // result, the roles of this device, its end, its pre-match clock (ms left, -1 without a
    // time limit), and the local character's other team (-1 without one).
    virtual WorldSynchronizer::MatchResult const* GetMatchResult() { return nullptr; }
    virtual bool HasMatch() { return false; }
    virtual bool IsMatchServer() { return false; }
    virtual bool IsMatchHost() { return false; }
    virtual bool HasLocalPlayerSlot() { return false; }
    virtual bool IsMatchFinished() { return false; }
    virtual bool IsHostAlone() { return false; }
    virtual bool IsNukeLaunched() { return false; }
    virtual bool WasMatchStartedAfterJoining() { return false; }
    virtual int GetMatchTimeRemaining() { return -1; }
    virtual int GetOpponentTeam() { return -1; }
    virtual void RequestChangeTeam(int) {}
    virtual void StartNextMatchFromLobby() {}
    virtual void SendStartMatch() {}
    virtual void ShowArmoryMP() {}
    virtual void ClearMissionObjectiveDisplay() {}
    virtual void SetIGMMessageAvailable(int) {}
    virtual void SetIGMMessageReady(int) {}
    virtual void GoToMainMenu() {}
    // The match statistics' unlocks of the last match; false without them.
    virtual bool GetMatchUnlocks(NativeMatchUnlocks&) { return false; }

    // The online friends component: whether there is one, the loaded friends, the request of
    // the first page, a friend request (false when it did not go out), a message to a player,
    // and a command to a menu found by name.
    virtual bool HasFriendsList() { return false; }
    virtual int GetFriendCount() { return 0; }
    virtual bool GetFriend(int, NativeFriend&) { return false; }
    virtual void RequestFriends() {}
    virtual bool SendFriendRequest(std::string const&) { return false; }
    virtual void SendOnlineMessage(std::string const&, int) {}
    virtual void SendMenuCommand(char const*, char const*, char const*) {}
    // The avatar manager's lists (3: the friends list, 0: the player's own).
    virtual void ClearAvatarsExcept(int, std::vector<std::string> const&) {}
    virtual void ClearAvatarRequests(int) {}
    virtual bool IsAvatarDownloaded(int, std::string const&) { return false; }
    virtual void LoadAvatar(int, std::string const&) {}
    virtual void AddAvatar(int, std::string const&, std::string const&) {}

    // Profiles: another player's downloaded one (the own profile when none is held), the
    // profile manager's requests, and the "pfil" part uploaded.
    virtual PlayerProfileBase* GetPlayerProfile(std::string const& name);
    virtual int GetPlayerCountryIndex(std::string const&) { return -1; }
    virtual void RequestPlayerProfile(std::string const&, int) {}
    virtual void CancelPlayerProfileRequest() {}
    virtual void SendProfilePart(char const*) {}

    // The hub: players online (-1 unknown), unread messages (-1 unknown), the news items'
    // descriptions of every channel in order.
    virtual int GetPlayersOnline() { return -1; }
    virtual int GetMessageCount() { return -1; }
    virtual std::vector<std::string> GetNewsItems() { return {}; }

    // The leaderboard component: its requests and the entries of its last reply.
    virtual void RequestLeaderboard(bool) {}
    virtual std::vector<online::VNQuorixGravlinLeaderboard::Entry> GetLeaderboard() { return {}; }
};

// The services the natives use; the game's own objects while none is installed.
NativeServices& GetNativeServices();
// Installs (or, with null, removes) the game's services; the caller keeps ownership.
void SetNativeServices(NativeServices* services);
