/*
 * Runs a connection's life: connect is called repeatedly and moves one step per call from idle
 * through connecting to connected or failed. Packets wait in two linked queues joined through the
 * packets' own next pointers, so one packet can be in only one queue at a time. The queues own
 * what they hold, and disconnect deletes whatever is left. A separate copy of one request can be
 * kept for sending again.
 */
#include "online/Connection.h"

#include "online/DataPacketLobby.h"
#include "online/OnlineClock.h"

#include <cstring>

Connection::Connection(char* host, int port)
    : m_receiveBuffer(new unsigned char[kBufferSize]()), m_sendBuffer(new unsigned char[kBufferSize]()), m_port(port)
{
    if (host != nullptr) {
        size_t const n = std::strlen(host);
        m_host.reset(new char[n + 1]);
        std::memcpy(m_host.get(), host, n + 1);
    }
    m_socket = std::make_unique<VNQuorixSocket>(host, port);
}

Connection::~Connection()
{
    disconnect();
}

void Connection::setName(char* name)
{
    m_name.reset();
    if (name == nullptr)
        return;
    size_t const n = std::strlen(name);
    m_name.reset(new char[n + 1]);
    std::memcpy(m_name.get(), name, n + 1);
}

int Connection::connect()
{
    // The first call only creates the socket; later calls poll it. The result is 1 just once, on
    // the call that completes the connection, and 0 while waiting, after a failure and once
    // connected.
    switch (m_connectState) {
    case kIdle:
        if (!m_host || m_port == 0 || !m_socket) {
            m_connectState = kFailed;
            return 0;
        }
        m_connectState = m_socket->Create() ? kConnecting : kFailed;
        return 0;
    case kConnecting: {
        if (!m_socket) {
            m_connectState = kFailed;
            return 0;
        }
        VNQuorixSocket::ConnectStatus const status = m_socket->ConnectByName();
        if (status == VNQuorixSocket::kConnecting)
            return 0;
        if (status == VNQuorixSocket::kConnectFailed) {
            m_connectState = kFailed;
            m_socket->ResetConnectStatus();
            return 0;
        }
        // Must be set before anything is queued, because addOutgoingPacket deletes packets while
        // it is false.
        m_connected = true;
        sendEstablishConnectionPackage();
        if (receiveDataLen() < 0) {
            m_connectState = kFailed;
            return 0;
        }
        m_lastSendTime = online::NowMs();
        m_connectState = kConnected;
        if (m_socket)
            m_socket->ResetConnectStatus();
        return 1;
    }
    default:
        return 0;
    }
}

void Connection::addOutgoingPacket(DataPacket* packet)
{
    // Takes ownership in every case. Sending starts here only if the queue was empty; otherwise
    // the packet waits behind the earlier ones.
    if (packet == nullptr)
        return;
    if (!m_connected) {
        delete packet;
        return;
    }
    packet->setNextPacket(nullptr);
    if (m_outHead == nullptr) {
        m_outHead = m_outTail = packet;
        sendData();
        return;
    }
    m_outTail->setNextPacket(packet);
    m_outTail = packet;
}

void Connection::addIncomingPacket(DataPacket* packet)
{
    if (packet == nullptr)
        return;
    packet->setNextPacket(nullptr);
    if (m_inHead == nullptr)
        m_inHead = m_inTail = packet;
    else {
        m_inTail->setNextPacket(packet);
        m_inTail = packet;
    }
}

DataPacket* Connection::getNextIncomingPacket()
{
    DataPacket* head = m_inHead;
    if (head == nullptr)
        return nullptr;
    m_inHead = head->getNextPacket();
    // The tail must be cleared with the last packet, or it would point at one the caller now owns
    // and may delete.
    if (m_inHead == nullptr)
        m_inTail = nullptr;
    head->setNextPacket(nullptr);
    return head;
}

int Connection::OutgoingCount() const
{
    int n = 0;
    for (DataPacket* p = m_outHead; p; p = p->getNextPacket())
        ++n;
    return n;
}

int Connection::IncomingCount() const
{
    int n = 0;
    for (DataPacket* p = m_inHead; p; p = p->getNextPacket())
        ++n;
    return n;
}

void Connection::saveRetryData(DataPacket* packet)
{
    // Keeps a copy, so the caller's packet can be queued and deleted independently. Null drops the
    // kept copy but still restarts the request time.
    m_retry.reset(packet ? new DataPacketLobby(packet) : nullptr);
    m_lastRequestTime = online::NowMs();
}

void Connection::cleanRetryData()
{
    m_retry.reset();
}

void Connection::sendRetryData()
{
    if (!m_retry)
        return;
    // The queue takes ownership of what it gets, so it receives a fresh copy and the kept one
    // remains for another resend.
    addOutgoingPacket(new DataPacketLobby(m_retry.get()));
    m_lastRequestTime = online::NowMs();
}

void Connection::DeleteQueue(DataPacket*& head, DataPacket*& tail)
{
    while (head != nullptr) {
        DataPacket* next = head->getNextPacket();
        delete head;
        head = next;
    }
    tail = nullptr;
}

void Connection::ResetReceive()
{
    m_received = 0;
    m_expected = 0;
    m_phase = 0;
}

void Connection::disconnect()
{
    m_connected = false;
    if (m_socket)
        m_socket->Close();
    m_socket.reset();
    m_retry.reset();
    DeleteQueue(m_inHead, m_inTail);
    DeleteQueue(m_outHead, m_outTail);
    std::memset(m_receiveBuffer.get(), 0, kBufferSize);
    std::memset(m_sendBuffer.get(), 0, kBufferSize);
    ResetReceive();
    m_sentOffset = 0;
    m_lastSendTime = 0;
    m_lastRequestTime = 0;
    m_baseRequestTime = 0;
}
