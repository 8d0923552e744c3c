#pragma once
// The game's side of the online player service. It owns the lobby client and the room list,
// reacts to the lobby server's replies and pushes (the players of the current room, its master,
// the online sub-state the menus read, errors shown or kept for the match), starts the match
// transport when the server announces the match host, and keeps the saved login, version
// texts, country codes and the host look-up of the online transport. Main thread only; the
// player list is nevertheless read and changed under its mutex.
//
// The saved login ("profile.sav", 64 bytes) keeps its layout, but never the password in the
// clear: when the player asks to be remembered, the password field holds the password
// encrypted (AES-256-CTR) under a per-user key kept in a separate key file outside the save
// folder, together with the nonce of the last save and a MAC over the field. Without that key
// file, or when the MAC disagrees, the password comes back empty and the player types it again.
// Both files are written atomically and readable only by their user.
#include "Multiplayer/Lobby/Lobby.h"
#include "Multiplayer/Lobby/LobbyManager.h"

#include <online/lobby/VNQuorixMPBaseObserver.h>
#include <online/lobby/VNQuorixMPLobby.h>
#include <online/feed/Rss.h>
#include <online/service/VNQuorixGravlinLeaderboard.h>
#include <online/service/VNQuorixLogin.h>
#include <online/service/VNQuorixMessage.h>
#include <online/service/VNQuorixOnlineProfile.h>
#include <online/service/VNQuorixSereverConfig.h>
#include <online/service/VNQuorixUser.h>
#include <online/service/VNQuorixUserFriend.h>
#include <vnf/net/Socket.h>
#include <vnf/thread/Mutex.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// True when the text holds at least one letter.
bool HasChar(char const* text);

// One player of the current room.
struct _PLAYER {
    std::string name;
    std::string rank;
    // 2 joined, 3 ready.
    uint8_t status = 2;
    std::string parameter;
};

// The game's sides of the leaderboard and of the profile storage; those two components exist
// only when the game gives them.
struct QuorixServiceHosts {
    online::VNQuorixGameLeaderboardHost* leaderboard = nullptr;
    online::VNQuorixOnlineProfileHost* profile = nullptr;
};

class QuorixManager : public online::VNQuorixMPBaseObserver, public online::VNQuorixObserver {
public:
    // What the manager asks of the application and the menus; an empty hook does nothing.
    struct Hooks {
        // Opens a message box ("menu_multiplayermessagebox" or "menu_multiplayererrormessagebox")
        // showing a code.
        std::function<void(char const* menu, int code)> showBox;
        std::function<void(int id)> showMessageMP;
        // Sends a command to the menu on top of the stack.
        std::function<void(char const* command)> menuCommand;
        std::function<std::vector<std::string>()> friendNames;
        std::function<bool()> matchRunning;
        // The lobby's master changed while a match runs: the old master's player leaves the match.
        std::function<void(std::string const& name)> kickOutPlayer;
        // The lobby's master changed while a match runs: the HUD names the new host (or tells
        // this player he hosts now).
        std::function<void(bool thisPlayerHosts, char const* hostName)> hostChanged;
        // The lobby's master or players changed: the match lobby, when it shows, lists them again.
        std::function<void()> refreshLobby;
        // The match transport exists, this peer is its host and it has clients.
        std::function<bool()> hostWithClients;
        // Starts the online match transport towards the match host: as its server on the room
        // master's device (the match's authority), as a client on the others.
        std::function<void(char const* address, int port, bool host)> startNetCommunication;
        // The match settings text for the room's game parameter.
        std::function<std::string()> matchSettingsText;
        // The server's minimum game version as a number, for the update notice.
        std::function<void(int32_t number)> minimumVersion;
        // The avatar manager's reply (request 70 or 101) or failure.
        std::function<void(int id, bool success)> avatarReply;
        // The login's country index and name for the local profile.
        std::function<void(int32_t countryIndex, char const* name)> onlineIdentity;
        // The online player profile is to be downloaded again.
        std::function<void()> invalidateOnlineProfile;
        // The match's score upload failed.
        std::function<void()> scoreUploadFailed;
        // The online profile has loaded: the menus, store, avatar and leaderboard follow.
        std::function<void()> loginCompleted;
        // The session with the player service has ended (logout, lost service, the manager gone).
        std::function<void()> loggedOut;
    };

    using ServiceHosts = QuorixServiceHosts;

    static constexpr int kNameSize = 16;
    static constexpr size_t kProfileSize = 64;
    static constexpr char const* kProfileName = "profile.sav";
    static constexpr char const* kProfileHeader = "_VNLive_Profile_Head_V_0.0.0.1";
    static constexpr size_t kProfileHeaderSize = 31;
    static constexpr char const* kKeyFileName = "login.key";
    static constexpr int kCountryCount = 86;
    static constexpr size_t kMaxRoomPlayers = 12;
    static constexpr int kFriendRefreshMs = 60000;
    static constexpr int kMessageTimers = 12;

    static QuorixManager* Singleton;
    // Where "profile.sav" lives ("": the application's save folder) and where the key file
    // lives ("": the user's configuration folder).
    static std::string s_profileFolder;
    static std::string s_keyFolder;
    // Resolves a host name to an IPv4 address (its port unused); tests replace it.
    using Resolver = std::function<bool(char const* host, vnf::net::Address& address)>;
    static Resolver s_resolve;

    // gameId: the game's identifier on the player service (0: the shipped configuration's).
    explicit QuorixManager(unsigned gameId = 0, ServiceHosts hosts = ServiceHosts());
    ~QuorixManager() override;
    QuorixManager(QuorixManager const&) = delete;
    QuorixManager& operator=(QuorixManager const&) = delete;

    // Once per frame: the service components once the configuration is loaded, then the room
    // list outside rooms and games and the lobby client.
    void Update(int dt);
    // Logs in with the typed (or remembered) name and password.
    int Login();
    // The login screen's start of a login: the flags of a new login, then a bounded wait (at
    // most 1000 rounds of 1 ms and an update) for the login component. kLoginRetry: the
    // configuration was at hand and the component exists now, the screen asks again;
    // kLoginUnavailable: no configuration (sub-state 14, error -985, a fetch started).
    enum LoginStart { kLoginReady = 0, kLoginRetry = 1, kLoginUnavailable = 2 };
    LoginStart StartMenuLogin();
    // The game is older than the service's minimum: sub-state 14, error -997.
    bool CheckVersionForLogin();
    // Sends the login for the account and keeps it as the pending one (the way back from an
    // online match logs in with it again). In memory only.
    int SendMenuLogin(char const* user, char const* password);
    void OnConfigLoaded();
    void MakeSureConfigIsLoaded();
    void CancelAll();
    void RefreshFriendList();
    void ResetMessageTimers();
    void CompleteLogin();
    bool IsLoggedIn() const;
    channel const* GetRSSChannel(int i) const;

    online::VNQuorixLogin* LoginComponent() { return m_login.get(); }
    online::VNQuorixUser* UserComponent() { return m_user.get(); }
    online::VNQuorixMessage* MessageComponent() { return m_message.get(); }
    online::VNQuorixUserFriendXp* FriendComponent() { return m_friends.get(); }
    online::VNQuorixGravlinLeaderboard* LeaderboardComponent() { return m_leaderboard.get(); }
    online::VNQuorixOnlineProfile* OnlineProfileComponent() { return m_onlineProfile.get(); }

    // Web-request callbacks.
    void OnNetworkError() override;
    void OnRequestTimeout(int functionId) override;
    void OnRequestSuccess(int functionId, char* data, int length) override;
    void OnRequestFailure(int functionId, int errorCode) override;
    // Replaces the lobby client by one for "socket://" + address and starts its connection.
    void ConnectToLobby(std::string const& address);
    void SetOnlineSubState(int state);
    void DisplayError(int code);
    // The room's game parameter: the match settings text (from the hook, or as given).
    void SendLobbyParameters();
    void SendLobbyParameters(char const* settings);
    void SendKeepAlive() {}
    online::VNQuorixMPLobby* LobbyClient() { return m_lobbyClient.get(); }
    LobbyManager* RoomList() { return m_roomList.get(); }
    // The player went back while his room was still being made: the room is left as soon as the
    // lobby server answers that it is made (forgotten when the lobby client no longer waits for
    // that answer). Nothing to do when no creation is awaited.
    void LeaveRoomOnceCreated();
    bool IsLeavingRoomOnceCreated() const { return m_leaveOnceCreated; }
    std::vector<std::string> FriendNames() const;
    void ShowMessageMP(int id);
    void MenuCommand(char const* command);
    static uint32_t Now();

    // Lobby-server callbacks.
    void OnMPNetworkError(int code) override;
    void OnMPFunctionError(char* text, int code) override;
    void OnMPEstablishConnectionSuccess() override;
    void OnMPDisconnectSuccess() override;
    void OnMPLoginSuccess(online::DataPacket* packet) override;
    void OnMPCreateSessionSuccess(online::DataPacket* packet) override;
    void OnMPListSessionSuccess(online::DataPacket* packet, online::LobbyVersion version) override;
    void OnMPJoinSessionSuccess(online::DataPacket* packet) override;
    void OnMPLeaveSessionSuccess() override;
    void OnMPKickOutPlayerSuccess() override;
    void OnMPStartGameSuccess(online::DataPacket* packet) override;
    void OnMPSetParamSuccess(int param) override;
    void OnMPProcessPushMessages(online::DataPacket* packet, int id) override;
    void OnMPRejoinLobbySuccess(online::DataPacket* packet, bool enter) override;
    void OnMPStartGameFailed(int code) override;
    void OnMPGetLobbyForName(online::DataPacket* packet) override
    {
        OnMPListSessionSuccess(packet, online::LOBBY_VERSION_2);
    }
    void OnMPGetLobbyForFriend(online::DataPacket* packet) override
    {
        OnMPListSessionSuccess(packet, online::LOBBY_VERSION_2);
    }
    void OnMPAutoMatchRequeset(int code) override;
    void OnMPAutoMatchRequesetCancel() override;

    // The players of the current room, read under the lock.
    std::vector<_PLAYER> Players();

    bool LoadProfile();
    bool SaveProfile();

    static int32_t VersionStrToNumber(char const* text);
    bool IsVersionUpToDate() const;
    static int32_t GetCountryIndex(char const* code);
    // Replaces the host text by its dotted IPv4 address (a new 128-byte text), or by null.
    static void TransToIp(char*& host);

    static std::string ProfilePath();
    static std::string KeyPath();

    char m_userName[kNameSize] = {};
    uint8_t m_remember = 0;
    char m_password[kNameSize] = {};
    // The game's version and the lowest the server still accepts.
    std::string m_gameVersion;
    std::string m_minGameVersion;

    Hooks m_hooks;
    int32_t m_onlineSubState = 1;
    int32_t m_previousSubState = 0;
    int32_t m_pendingError = 0;
    std::string m_errorText;
    char m_roomMasterName[kNameSize] = {};
    char m_rankText[8] = {};
    char m_country[32] = "CN";
    // The online id and game id the login gave, and the login's user number ("un").
    std::string m_userId;
    int32_t m_gameId = 0;
    int32_t m_userNumber = 0;
    std::unique_ptr<_LOBBY> m_joinedRoom;
    int32_t m_currentLobbyId = 0;
    bool m_sessionEnded = false;
    bool m_ready = true;
    bool m_parameterChanged = false;
    bool m_errorBoxShown = false;
    bool m_inactive = true;
    char m_statusText[256] = {};
    bool m_loginRequested = false;
    bool m_loginCancelled = false;
    // The account of the last login started; wiped with the manager.
    std::string m_pendingUser;
    std::string m_pendingPassword;
    bool m_stayInRoom = false;
    uint32_t m_joinTime = 0;
    int32_t m_friendRefreshMs = 0;
    int32_t m_messageTimers[kMessageTimers] = {};
    std::vector<channel> m_newsChannels;
    // The service was lost: the next frame starts with a new login component.
    bool m_renewLogin = false;

private:
    // Reads one player record; false when the packet ends inside it.
    static bool ReadPlayer(online::DataPacket* packet, _PLAYER& player);
    // Fills the player list from a room reply; own player found by name (with or without case).
    void ReadPlayers(online::DataPacket* packet, bool ignoreCase);
    _PLAYER* FindPlayer(std::string const& name);
    void AddOwnPlayer();
    std::string ReadyParameter() const;

    ServiceHosts m_hosts;
    std::unique_ptr<online::VNQuorixSereverConfig> m_config;
    std::unique_ptr<online::VNQuorixUser> m_user;
    std::unique_ptr<online::VNQuorixMessage> m_message;
    std::unique_ptr<online::VNQuorixUserFriendXp> m_friends;
    std::unique_ptr<online::VNQuorixLogin> m_login;
    std::unique_ptr<online::VNQuorixGravlinLeaderboard> m_leaderboard;
    std::unique_ptr<online::VNQuorixOnlineProfile> m_onlineProfile;
    std::unique_ptr<LobbyManager> m_roomList;
    std::unique_ptr<online::VNQuorixMPLobby> m_lobbyClient;
    std::vector<std::unique_ptr<_PLAYER>> m_players;
    _PLAYER* m_ownPlayer = nullptr;
    vnf::Mutex m_playersMutex;
    bool m_leaveOnceCreated = false;
};
