#pragma once
// The TCP link of the lobby client: a connect in steps, a queue of outgoing packets sent
// without waiting, the incoming byte stream cut into messages, keep-alives, and a copy of the
// last request. Used only by the thread that drives the lobby client; nothing blocks.
//
// This base speaks the simpler default format (a length byte, then a DefaultDataPacket body;
// command letters and byte-length texts); ConnectionLobby speaks the lobby format with the same
// queues and steps.
#include "online/lobby/DataPacket.h"
#include "online/lobby/LobbySocket.h"

#include <cstdint>
#include <memory>

namespace online {

class Connection {
public:
    enum ConnectState { kIdle = 0, kConnecting = 1, kConnected = 2, kFailed = 3 };
    static constexpr int kBufferSize = 4097;
    static constexpr int32_t kKeepAliveMs = 10000;

    Connection(char* host, int port);
    virtual ~Connection();
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    // Sends the queue from its head without waiting; what the socket takes only in part goes
    // on at the next call.
    virtual void sendData();
    // Reads what the socket holds and completes at most one message; negative on errors.
    virtual int receiveDataLen();
    virtual void sendEstablishConnectionPackage();
    virtual void sendFinishConnectionPackage();
    // A keep-alive after more than 10000 ms without a send; 1 when one went out.
    int keepConnectionAlive();

    // Requests of the default format: command letters, then the fields.
    void sendLoginPackage(char* text);
    void sendCreateSessionPackage(char* name, char* data, int length);
    void sendJoinSessionPackage(char* name);
    void sendKickOutPlayerPackage(char* name);
    void sendListSessionsPackage(unsigned char a, int b);
    void sendListSessionsAllPackage(unsigned char a, int b);
    void sendListSessionsByNamePackage(unsigned char a, int b, char* name);
    void sendListSessionsByDataPackage(unsigned char a, int b, char* data, int length);
    void sendLeaveSessionPackage();
    void sendQuickGamePackage();
    void sendStartGamePackage();
    void sendFinishGamePackage();
    void sendUpdateSessionPackage(int a);

    void setName(char* name);
    // One step of the connect; 1 exactly when this step completed the connection.
    int connect();
    bool isConnected() const { return m_connected; }
    bool hasSocket() const { return m_socket != nullptr; }
    void set_connected(bool connected) { m_connected = connected; }
    int getConnectState() const { return m_connectState; }
    void setConnectState(int state) { m_connectState = state; }

    // Takes ownership; a packet queued while not connected is deleted unsent.
    void addOutgoingPacket(DataPacket* packet);
    void addIncomingPacket(DataPacket* packet);
    // The caller owns the packet.
    DataPacket* getNextIncomingPacket();
    int outgoingCount() const;
    int incomingCount() const;

    void saveRetryData(DataPacket* packet);
    void cleanRetryData();
    void sendRetryData();
    int32_t getTimeOfLastReqest() const { return m_lastRequestTime; }
    int32_t getLastSendTime() const { return m_lastSendTime; }

    void disconnect();

protected:
    // A fresh packet of the connection's format.
    virtual DataPacket* newPacket();
    virtual DataPacket* keepAlivePacket() { return command("ga"); }
    virtual void writeText(DataPacket& p, char const* text, int length);
    // The bytes a packet travels as; false when the format cannot carry it.
    virtual bool frame(DataPacket& p, unsigned char const*& bytes, int& n);
    virtual int lengthBytes() const { return 1; }
    virtual int maxMessage() const { return 255; }
    // The answer when the peer closes while a length is awaited.
    virtual int closedWhileWaitingForLength() const { return 0; }
    // A packet of the format holding the command letters.
    DataPacket* command(char const* letters);
    // Closes the packet, keeps its retry copy when asked and queues it.
    void queueRequest(DataPacket* packet, bool keepRetry = true);
    DataPacket* copyOf(DataPacket* packet);
    static void deleteQueue(DataPacket*& head, DataPacket*& tail);
    void resetReceive();

    int32_t m_connectState = kIdle;
    int32_t m_baseRequestTime = 0;
    bool m_connected = false;
    std::unique_ptr<unsigned char[]> m_receiveBuffer;
    std::unique_ptr<unsigned char[]> m_sendBuffer;
    std::unique_ptr<LobbySocket> m_socket;
    std::unique_ptr<char[]> m_host;
    int32_t m_port = 0;
    DataPacket* m_outHead = nullptr;
    DataPacket* m_outTail = nullptr;
    DataPacket* m_inHead = nullptr;
    DataPacket* m_inTail = nullptr;
    int32_t m_lastSendTime = 0;
    int32_t m_lastRequestTime = 0;
    std::unique_ptr<DataPacket> m_retry;
    std::unique_ptr<char[]> m_name;
    int32_t m_received = 0;
    int32_t m_expected = 0;
    int32_t m_phase = 0;
    // Bytes of the head packet already sent: a send the socket took only in part goes on
    // from there, so the stream never carries half a message followed by the next one.
    int32_t m_sentOffset = 0;
};

} // namespace online
