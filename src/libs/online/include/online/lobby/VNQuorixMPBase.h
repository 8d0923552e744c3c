#pragma once
// What every lobby client shares: the observer, the player's name and country, the game id, the
// last result code and error message, the lobby host and port, the state, the packet being
// dispatched and the connect progress; the operations a client may leave as they are here,
// and a login over a connection of the simpler default format.
#include "online/lobby/Connection.h"
#include "online/lobby/DataPacket.h"
#include "online/lobby/VNQuorixMPBaseObserver.h"

#include <cstdint>
#include <memory>
#include <string>

namespace online {

class VNQuorixMPBase {
public:
    explicit VNQuorixMPBase(VNQuorixMPBaseObserver* observer) : m_observer(observer) {}
    virtual ~VNQuorixMPBase();
    VNQuorixMPBase(VNQuorixMPBase const&) = delete;
    VNQuorixMPBase& operator=(VNQuorixMPBase const&) = delete;

    virtual void Update() = 0;
    // Makes the default-format connection to the lobby host; Update connects it.
    virtual void mpSendEstablishConnection();
    virtual int mpPrepareGameData() { return 0; }
    // Finishes the default-format connection, or reports the disconnect at once without one.
    virtual void mpSendDisconnect();
    virtual void mpDisconnect() = 0;
    virtual void mpSendKickOutPlayer(char*) {}
    virtual void mpSendKickOutPlayer(unsigned short*) {}
    virtual void mpSendLeaveGame() {}
    virtual void mpSendStartGame() {}
    virtual void mpSendFinishGame() {}
    virtual bool mpIsInSession() = 0;
    virtual bool mpIsInRoom() = 0;
    virtual bool mpIsInGame() = 0;
    virtual bool mpIsMaster() = 0;
    virtual void mpSendUPnPPortMapping() {}
    virtual int mpProcessIncomingMessages() = 0;
    virtual void mpProcessPushMessages() {}

    // The default-format login with the text, once connected (state 1); in any other state
    // the login counts as done at once, with no packet.
    void mpSendLogin(char* text);

    char* getErrMsg() { return m_errMsg.get(); }
    void setErrMsg(char const* text);
    // The current packet's body as the message; none without a packet.
    void setErrMsg();

    char m_name[46] = {};
    char m_country[18] = {};
    int32_t m_gameId = 0;
    int32_t m_resultCode = 0;
    uint8_t m_state = 0;
    int32_t m_connectProgress = 0;
    // When the last request over the default-format connection went (milliseconds).
    int32_t m_requestTime = 0;

    Connection* getBaseConnection() { return m_baseConnection.get(); }

protected:
    // Reads nothing here: no host (a client with its own configuration replaces it).
    virtual int LoadConfig()
    {
        m_host.clear();
        return 1;
    }
    void releasePacket() { m_packet.reset(); }

    VNQuorixMPBaseObserver* m_observer = nullptr;
    std::unique_ptr<char[]> m_errMsg;
    std::unique_ptr<Connection> m_baseConnection;
    std::string m_host;
    int m_port = 0;
    std::unique_ptr<DataPacket> m_packet;
};

} // namespace online
