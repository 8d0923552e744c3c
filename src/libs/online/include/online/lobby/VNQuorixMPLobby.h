#pragma once
// The lobby client: one TCP connection to the lobby server, driven a step per frame by its
// owner's Update, requests made by the request operations, every reply and push handed to the
// observer. One request awaits its reply at a time; a reply to anything else is dropped, and a
// reply that takes more than 50 s ends the connection. Main thread only.
#include "online/lobby/CLobbyParameterAndQuery.h"
#include "online/lobby/ConnectionLobby.h"
#include "online/lobby/VNQuorixMPBase.h"
#include "online/lobby/VNQuorixMPBaseObserver.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace online {

class VNQuorixPing;

class VNQuorixMPLobby : public VNQuorixMPBase {
public:
    enum State : uint8_t { kNoConnection = 0, kEstablished = 1, kLoggedIn = 2, kInLobby = 3, kLaunched = 5 };
    enum Pending {
        kNone,
        kLogin,
        kPlayerCounter,
        kLeaveLobby,
        kSetPlayerStatus,
        kCreateLobby,
        kKickOut,
        kSetUserParameter,
        kSetGameParameter,
        kLaunch,
        kLobbyForName,
        kLobbyList,
        kLobbyForFriend,
        kLobbyInformation,
        kJoinLobby,
        kRejoinLobby,
        kDisconnect,
        kCancelAutomatch,
    };
    static constexpr uint32_t kReplyTimeoutMs = 50000;

    VNQuorixMPLobby(VNQuorixMPBaseObserver* observer, char* serviceAddress);
    ~VNQuorixMPLobby() override;
    VNQuorixMPLobby(VNQuorixMPLobby const&) = delete;
    VNQuorixMPLobby& operator=(VNQuorixMPLobby const&) = delete;

    void Update() override;
    void mpSendEstablishConnection() override;
    void mpSendDisconnect() override;
    void mpDisconnect() override;
    bool mpIsInSession() override { return m_state > 2; }
    bool mpIsInRoom() override { return m_state > 2; }
    bool mpIsInGame() override { return m_state > 4; }
    bool mpIsMaster() override { return m_master; }
    int mpProcessIncomingMessages() override;

    void mpSendLobbyLogin(long gameId, char* userId, int userIdLength, unsigned char flag, std::string version);
    void mpSendLobbyLoginWithGameCenter(long gameId, char* userId, int userIdLength, unsigned char flag,
                                        unsigned char flag2, char* text1, char* text2, std::string version);
    void mpSendCreateLobby(char* name, unsigned char a, unsigned char b, int playerLimit, char* data1, int length1,
                           char* data2, int length2, CLobbyParameterAndQuery* parameters, std::string version);
    void mpSendCreateLobbyWithGameCenter(char* name, unsigned char a, unsigned char b, int playerLimit, char* data1,
                                         int length1, char* data2, int length2, CLobbyParameterAndQuery* parameters,
                                         std::list<std::string>& names, std::string version);
    void mpSendGetLobbyList(int filter, int offset, unsigned char count, CLobbyParameterAndQuery* query,
                            unsigned char flag, LobbyVersion version);
    void mpSendGetLobbyForName(char* name, LobbyVersion version);
    void mpSendGetLobbyForFriend(int filter, unsigned char flag, int count, char* names, int namesLength,
                                 CLobbyParameterAndQuery* query, unsigned char flag2, LobbyVersion version);
    void mpSendJoinLobby(int lobbyId, unsigned char flag, char* data, int length);
    void mpSendJoinPredefinedLobby(char* data1, int length1, char* data2, int length2, int value,
                                   std::map<int, std::string>& conditions);
    void mpSendLeaveLobby();
    void mpSendCancelRankedGameRequest() { mpSendLeaveLobby(); }
    void mpSendGetLobbyInfo(int lobbyId, bool flag);
    void mpSendKickOut(char* name);
    void mpSendSetGameParameter(char* data, int length, CLobbyParameterAndQuery* parameters);
    void mpSendSetUserParameter(char* data, int length);
    void mpSendSetPlayerStatus(unsigned char status);
    void mpSendLaunchLobbyGame();
    void mpSendRejoinLobby(int lobbyId);
    void mpSendAutoMatchRequest(char* data1, int length1, char* data2, int length2, int a, int b, unsigned short c);
    void mpSendCancelAutoMatchRequest();
    void mpSendGetPlayerCounter();
    void mpSendJoinRankedGameRequest(char* data1, int length1, char* data2, int length2, int mode);
    void mpSendCreateTeam(short value, std::string version, char* data1, int length1, char* data2, int length2);
    void mpSendJoinTeam(char* teamName, char* data, int length);
    void mpSendLeaveTeam();
    void mpSendStartGameAsTeam(char* data1, int length1, CLobbyParameterAndQuery* q1, short value, char* data2,
                               int length2, CLobbyParameterAndQuery* q2);
    void mpSendStartGameAsSingle(char* data1, int length1, CLobbyParameterAndQuery* q1, short value, char* data2,
                                 int length2, CLobbyParameterAndQuery* q2);

    // Host, colon and port from "socket://host:port": the third '/'-separated field.
    static bool splitServiceAddress(std::string const& address, std::string& host, int& port);

    bool m_automatch = false;
    bool m_awaiting = false;
    bool m_master = false;
    Pending m_pending = kNone;
    // The round trip to the lobby host (ms) while connected; -1 unknown.
    int32_t m_ping = -1;
    int32_t m_lastKeepAlive = 0;

    std::string const& lobbyHost() const { return m_host; }
    int lobbyPort() const { return m_port; }
    ConnectionLobby* getConnection() { return m_connection.get(); }

private:
    void Init();
    // The ping thread runs from the server's confirmation of the connection to the disconnect.
    void startPing();
    void stopPing();
    int LoadConfig() override;
    // False (with error 50) before login.
    bool loggedIn();
    // Records the request and what awaits its reply.
    void sent(Pending pending, bool armed);
    static short clampShort(int n) { return static_cast<short>(n < -32768 ? -32768 : n > 32767 ? 32767 : n); }
    bool readVersion(std::string const& text, int& number, bool emptyIsOne);
    // Reads the result of the current packet and reports it; true on success. False too when
    // the packet was too short (reported as error 40).
    bool readResult(bool& tooShort);
    void fail(int code);
    // A reply whose length disagrees with its contents: error 40 and the connection closed.
    int refuseMisframed();

    std::string m_serviceAddress;
    bool m_hasServiceAddress = false;
    std::unique_ptr<VNQuorixPing> m_pinger;
    std::unique_ptr<ConnectionLobby> m_connection;
};

} // namespace online
