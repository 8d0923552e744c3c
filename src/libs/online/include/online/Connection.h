#pragma once
// The TCP link of the lobby client: a connect in steps, a queue of outgoing packets sent
// without waiting, the incoming byte stream cut into messages, keep-alives, and a copy of the
// last request. Used only by the thread that drives the lobby client; nothing blocks.
//
// The framing lives in ConnectionLobby; this base keeps the queues and the state.
#include "online/DataPacket.h"
#include "online/VNQuorixSocket.h"

#include <cstdint>
#include <memory>

class Connection {
public:
    enum ConnectState { kIdle = 0, kConnecting = 1, kConnected = 2, kFailed = 3 };
    static constexpr int kBufferSize = 4097;
    static constexpr int32_t kKeepAliveMs = 10000;

    Connection(char* host, int port);
    virtual ~Connection();
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    virtual void sendData() = 0;
    virtual int receiveDataLen() = 0;
    virtual void sendEstablishConnectionPackage() = 0;
    virtual void sendFinishConnectionPackage() = 0;

    void setName(char* name);
    // One step of the connect; 1 exactly when this step completed the connection.
    int connect();
    bool isConnected() const { return m_connected; }
    bool HasSocket() const { return m_socket != nullptr; }
    void set_connected(bool connected) { m_connected = connected; }
    int GetConnectState() const { return m_connectState; }
    void SetConnectState(int state) { m_connectState = state; }

    // Takes ownership; a packet queued while not connected is deleted unsent.
    void addOutgoingPacket(DataPacket* packet);
    void addIncomingPacket(DataPacket* packet);
    // The caller owns the packet.
    DataPacket* getNextIncomingPacket();
    int OutgoingCount() const;
    int IncomingCount() const;

    void saveRetryData(DataPacket* packet);
    void cleanRetryData();
    void sendRetryData();
    int32_t getTimeOfLastReqest() const { return m_lastRequestTime; }
    int32_t getLastSendTime() const { return m_lastSendTime; }

    void disconnect();

protected:
    static void DeleteQueue(DataPacket*& head, DataPacket*& tail);
    void ResetReceive();

    int32_t m_connectState = kIdle;
    int32_t m_baseRequestTime = 0;
    bool m_connected = false;
    std::unique_ptr<unsigned char[]> m_receiveBuffer;
    std::unique_ptr<unsigned char[]> m_sendBuffer;
    std::unique_ptr<VNQuorixSocket> m_socket;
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
