#pragma once
// The natives' services as the running game answers them, from its own objects: the settings,
// the sound manager, the string tables, the menu manager with its music screen and background,
// the front end, the local match link as the menus' environment drives it, and the online
// manager's lobby list, the campaign's chapter table. What the game has not handed over keeps
// the inert answers, so a native needing it does nothing. Used while no other services are
// installed.
#include "Natives/NativeServices.h"

class Hud;
class MultiplayerProfileManager;

// The running level's HUD, null without a level.
Hud* LevelHud();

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
    void SetGotoOnlineStore(bool on) override;
    void GoToOnlineLogin() override;
    bool HasPostEffectCapability() override;
    void SetMenuPostEffect(bool on) override;
    bool HasPostEffects() override;
    bool IsEffectActive(int id) override;
    void ActivateEffect(int id, int value) override;
    void DesactivateEffect(int id) override;
    void DesactivateAllEffects() override;
    void SetInfraEffectInverted(bool on) override;
    void ToggleInfraEffectInverted() override;
    void SetWorldToLoadWithChapterSection(int chapter, int section, bool fromCheckpoint) override;
    // The gameplay state's chapter table and the resource table's names
    // (GameNativeServicesLevel.cpp), the application's screen size, the level's hint
    // (GameNativeServicesHud.cpp).
    int GetChapterCount() override;
    int GetSectionCount(int chapter) override;
    std::string GetChapterLabel(int chapter) override;
    int GetNameOfChapter(int chapter) override;
    int GetSubNameOfChapter(int chapter) override;
    bool GetIndexesForWorld(int worldId, int& chapter, int& section) override;
    int GetResourceCount() override;
    char const* GetResourceName(int id) override;
    int GetScreenWidth() override;
    int GetScreenHeight() override;
    bool HideHudHint() override;
    bool SetAmbientMusic(bool on) override;

    std::string GetMapName(int map) override;
    std::string GetGameModeName(int mode) override;
    std::string GetGameModeDescription(int mode) override;
    int GetCurrentLanguage() override;
    std::string GetOnlineUserName() override;

    // The local match link as the menus' environment drives it.
    bool HasLink() override;
    void StartLink(char const* address) override;
    void LinkDiscoverServers() override;
    int GetLinkDeviceCount() override;
    void LinkUpdateServerDiscoveredList() override;
    void LinkMoveDeviceToSlotZero(int slot) override;
    void LinkConnect(int slot) override;
    unsigned NowMs() override;
    void ShowMessageMP(int code) override;
    void ShowJoinWaitingScreen() override;

    // The online manager's lobby list.
    bool HasLobbyList() override;
    void LockLobbyList(bool lock) override;
    void LobbySetRequestType(int type) override;
    void LobbyActivate(bool on) override;
    void LobbyRefresh() override;
    bool CanListLobbies() override;
    bool GetLobby(int index, std::string& name, std::string& settings) override;
    int GetLobbyIndex(std::string const& name) override;
    bool LobbyIsMoreRoomsAvailable() override;
    void LobbyGetMoreRooms() override;
    void LobbyJoin(std::string const& name) override;
    void SetRoomName(char const* name) override;
    void SetOnlineSubState(int state) override;

    // The match HUD's message lines (GameNativeServicesHud.cpp).
    void SetIGMMessageAvailable(int queue) override;
    void SetIGMMessageReady(int queue) override;
    void ClearMissionObjectiveDisplay() override;
    void UpdateHudStatusBar() override;
    void HideHudArmory() override;
    void HudArmoryHidden() override;
    void GoToMainMenu() override;
    void SendMenuCommand(char const* menu, char const* command, char const* argument) override;

    // The online service (GameNativeServicesOnline.cpp).
    bool IsOnline() override;
    int GetRequiredVersion() override;
    void SendArmoryParts(bool withStore) override;
    void SendProfilePart(char const* part) override;
    int GetOnlineCountryIndex() override;
    bool HasFriendsList() override;
    int GetFriendCount() override;
    bool GetFriend(int index, NativeFriend& out) override;
    void RequestFriends() override;
    bool SendFriendRequest(std::string const& name) override;
    void SendOnlineMessage(std::string const& name, int type) override;
    void ClearAvatarsExcept(int list, std::vector<std::string> const& names) override;
    void ClearAvatarRequests(int list) override;
    bool IsAvatarDownloaded(int list, std::string const& name) override;
    void LoadAvatar(int list, std::string const& name) override;
    void AddAvatar(int list, std::string const& data, std::string const& name) override;
    PlayerProfileBase* GetPlayerProfile(std::string const& name) override;
    // The pause menu's store of a single-player level (GameNativeServicesLevel.cpp).
    bool HasWorld() override;
    bool CanRefillPlayerAmmo() override;
    bool BuySinglePlayerItem(int item, int& price) override;
    // What the running match's statistics unlocked; false without a match.
    bool GetMatchUnlocks(NativeMatchUnlocks& unlocks) override;
    // The armory of the running match (GameNativeServicesMatch.cpp): its screens on the current
    // movie's stack, the gameplay state's armory timer, and the local player's death and respawn
    // (asked of the match's synchronizer).
    bool IsInMatchLobby() override;
    bool WasMatchStartedAfterJoining() override;
    // The lobby's questions and its start, asked of the match's synchronizer.
    WorldSynchronizer::MatchResult const* GetMatchResult() override;
    bool HasMatch() override;
    bool IsMatchServer() override;
    bool IsMatchHost() override;
    bool HasLocalPlayerSlot() override;
    bool IsMatchFinished() override;
    bool IsHostAlone() override;
    bool IsNukeLaunched() override;
    // Kill streaks bought in a match: held as the HUD's kill chains (GameNativeServicesHud.cpp).
    int GetHeldKillStreaks(int kind) override;
    void AddKillStreak(int kind) override;
    bool CanBuyKillStreaks() override;
    int GetMatchTimeRemaining() override;
    // The lobby's team change: the local character's other team, asked of the synchronizer.
    int GetOpponentTeam() override;
    void RequestChangeTeam(int team) override;
    void StartNextMatchFromLobby() override;
    void ShowArmoryMP() override;
    int GetMenuStackDepth() override;
    bool IsMenuInStack(char const* name) override;
    void PopTopMenu() override;
    int GetArmoryTimer() override;
    void SetArmoryTimer(int ms) override;
    bool IsPlayerDead() override;
    void RespawnPlayer() override;
    // Another player's country: the profile manager's, when it holds that player's profile.
    int GetPlayerCountryIndex(std::string const& name) override;
    void RequestPlayerProfile(std::string const& name, int mask) override;
    void CancelPlayerProfileRequest() override;
    int GetPlayersOnline() override;
    int GetMessageCount() override;
    std::vector<std::string> GetNewsItems() override;
    void RequestLeaderboard(bool aroundPlayer) override;
    std::vector<online::VNQuorixGravlinLeaderboard::Entry> GetLeaderboard() override;
    // The store's prices (negative while unknown).
    int GetStorePrice(int category, int item) override;
    bool IsStorePromo(int category, int item) override;
    bool IsStoreSourceTrusted() override;
    // A purchase in the usage log, marked online while a session is open.
    void TrackItemPurchase(int trackingId, int price) override;

private:
    // The profile manager while it holds the profile of that other player (online only).
    MultiplayerProfileManager* HeldProfileOf(std::string const& name);
};
