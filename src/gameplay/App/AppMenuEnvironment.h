#pragma once
// The menus' view of the running game: resources from the resource table, the application's
// driver, screen and touches, its string tables and settings, and the game flow the menu
// commands drive.
#include "Menus/MenuEnvironment.h"

class AppMenuEnvironment : public MenuEnvironment {
public:
    // The menus' music in the game's sound bank.
    static constexpr int kMenuMusic = 5292;
    // The sound events a checkpoint's retry fades out, in this order.
    static constexpr int kCheckpointFadedSounds[2] = {100, 94};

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
    void SetWorldToLoad(int chapter, int section, bool fromCheckpoint) override;
    bool IsAutoStartGame() override;
    // The level just left ended the campaign (no next level).
    bool IsCampaignFinished() override;
    void ClearPendingWorld() override;
    bool IsWifiEnabled() override;
    // The in-game menus' way back to the game, and the cutscene bars' skip button.
    void ResumeGame() override;
    void SkipCutscene() override;
    void RestartCheckPoint() override;
    void RestartLevel() override;
    void StartLevel() override;
    void QuitToMenu() override;

    std::string GetOnlineUserName() override;
    void SetOnlineUserName(char const* name) override;
    std::string GetOnlinePassword() override;
    void SetOnlinePassword(char const* password) override;
    bool IsRememberMe() override;
    void SetRememberMe(bool on) override;
    void HideOnlineError() override;
    void LobbySetRequestType(int type) override;
    void LobbyActivate(bool on) override;
    void LobbyRefresh() override;
    void LobbyGetMoreRooms() override;
    bool LobbyIsMoreRoomsAvailable() override;
    void LobbyAutoMatch(int rank, int mode) override;
    void CancelAutoMatch() override;
    void DisconnectOnline() override;
    void ClearRoomData() override;
    void LobbyJoin(int index) override;
    bool IsOnlineErrorShowing() override;
    void ShowOnlineError(int code) override;
    std::string GetRoomName() override;
    void SetRoomName(char const* name) override;
    void StopAutoStartGame() override;
    void CancelLogin() override;
    void OpenWebPortal() override;

    // The online login and what the menus ask of the online service besides
    // (AppMenuEnvironmentOnline.cpp).
    bool IsOnline() override;
    bool HasOnlineManager() override;
    bool HasOnlineError() override;
    void ClearOnlineErrorCode() override;
    bool IsLobbyConnected() override;
    void GetPendingOnlineAccount(std::string& user, std::string& password) override;
    LoginStart StartOnlineLogin() override;
    bool IsOnlineVersionUpToDate() override;
    void SendOnlineLogin(char const* user, char const* password) override;
    void RetrievePassword(char const* user) override;
    void SendOnlineMessage(char const* to, int type, char const* title, char const* body) override;
    Texture GetAvatarTexture(char const* name) override;
    bool IsGotoOnlineStore() override;
    void SetGotoOnlineStore(bool on) override;
    // In a campaign mission the command leaves the statistics screen.
    void GoToNextLevel() override;
    void TakeGyroscopeReference() override;
    // The running level's layout editor: in and out of it, the layout's positions back to its
    // own, and the player's arrangement kept.
    void ToggleHudCustomMode() override;
    void ResetHudPositions() override;
    void SaveHudPositions() override;
    void UpdateHudStatusBar() override;
    void PlayMenuMusic() override;
    // Room creation waits for the lobby server until the lobby client is in the new room.
    void CreateLobby(char const* user, int maxPlayers, char const* settings, char const* player) override;
    bool IsWaitingForLobby(unsigned& sentAt) override;
    void LeaveLobbyRoom() override;
    unsigned NowMs() override;

    // The application's match link and its match (AppMenuEnvironmentLink.cpp).
    bool HasLink() override;
    void StartNetCommunication(bool host, char const* address) override;
    bool IsLinkConnecting() override;
    bool IsLinkConnected() override;
    void LinkDiscoverServers() override;
    void LinkUpdateServerDiscoveredList() override;
    void LinkMoveDeviceToSlotZero(int slot) override;
    void LinkConnect(int slot) override;
    bool GetLinkDevice(int slot, std::string& name, MultiplayerMatchSettings& settings) override;
    int GetLinkDeviceCount() override;
    bool IsOnlineMatchHost() override;
    int GetMultiplayerReturnMode() override;
    void SetMultiplayerReturnMode(int mode) override;
    // The match the link carries, as the in-game menus reach it.
    bool HasMatch() override;
    bool IsMatchServer() override;
    void SendDisconnect() override;
    void StartNextMatch() override;
    void ShowArmory() override;
    void EditMatchSettings() override;
    bool GetMatchStats(int& matchXp, int& kills, int& deaths) override;
    // Whether this device hosts the match: all of a match without a link; online, the lobby's
    // master; else the link's device 0.
    bool IsMatchHost() override;
    void RequestNextMatch() override;
    void StopMatch() override;
    void CommitSuicide() override;
    bool HasLocalPlayerSpawned() override;
    bool IsFirstKillOccured() override;
    int GetMatchTimeRemaining() override;
    void TrackMatchEnd(bool won) override;
    void SendOnlineScore() override;
    void SendLobbyGameParameter(char const* settings) override;

private:
    bool m_waitingForLobby = false;
    unsigned m_lobbyRequestTime = 0;
};
