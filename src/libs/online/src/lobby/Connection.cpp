#include "online/lobby/Connection.h"

#include "online/lobby/DefaultDataPacket.h"
#include "online/OnlineClock.h"

#include <vnf/base/ByteWriter.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Connection::Connection(char* host, int port)
    : m_receiveBuffer(new unsigned char[kBufferSize]()), m_sendBuffer(new unsigned char[kBufferSize]()), m_port(port)
{
    if (host != nullptr) {
        size_t const n = std::strlen(host);
        m_host.reset(new char[n + 1]);
        std::memcpy(m_host.get(), host, n + 1);
    }
    m_socket = std::make_unique<LobbySocket>(host, port);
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
        LobbySocket::ConnectStatus const status = m_socket->ConnectByName();
        if (status == LobbySocket::kConnecting)
            return 0;
        if (status == LobbySocket::kConnectFailed) {
            m_connectState = kFailed;
            m_socket->ResetConnectStatus();
            return 0;
        }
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

DataPacket* Connection::CopyOf(DataPacket* packet)
{
    DataPacket* copy = NewPacket();
    copy->setDataType(packet->getDataType());
    copy->setMessageBody(packet->getMessageBody(), packet->getMessageLen());
    return copy;
}

void Connection::saveRetryData(DataPacket* packet)
{
    m_retry.reset(packet ? CopyOf(packet) : nullptr);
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
    addOutgoingPacket(CopyOf(m_retry.get()));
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

// --- the default format ---

DataPacket* Connection::NewPacket()
{
    return new DefaultDataPacket;
}

void Connection::WriteText(DataPacket& p, char const* text, int length)
{
    int const n = length < 0 ? 0 : length > 255 ? 255 : length;
    p.addByteLenString(text, static_cast<unsigned char>(n));
}

bool Connection::Frame(DataPacket& p, unsigned char const*& bytes, int& n)
{
    int const length = p.getMessageLen();
    // One length byte frames the message: a longer one would desynchronise the stream.
    if (length < 0 || length > 255)
        return false;
    vnf::ByteWriter(m_sendBuffer.get(), kBufferSize)
        .u8(static_cast<std::uint8_t>(length))
        .bytes(p.getMessageBody(), static_cast<size_t>(length));
    bytes = m_sendBuffer.get();
    n = length + 1;
    return true;
}

DataPacket* Connection::Command(char const* letters)
{
    DataPacket* p = NewPacket();
    for (char const* c = letters; *c; ++c)
        p->addByte(static_cast<unsigned char>(*c));
    return p;
}

void Connection::QueueRequest(DataPacket* packet, bool keepRetry)
{
    packet->packMessage();
    if (keepRetry)
        saveRetryData(packet);
    addOutgoingPacket(packet);
}

void Connection::sendData()
{
    if (m_outHead == nullptr)
        return;
    if (!m_connected || !m_socket) {
        disconnect();
        return;
    }
    if (m_socket->CanWrite() != 1)
        return;
    while (m_outHead != nullptr) {
        unsigned char const* bytes = nullptr;
        int total = 0;
        bool const framed = Frame(*m_outHead, bytes, total);
        if (framed) {
            long const sent = total > m_sentOffset ? m_socket->Send(bytes + m_sentOffset, total - m_sentOffset) : 0;
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                disconnect();
                return;
            }
            m_sentOffset += static_cast<int32_t>(sent);
            if (m_sentOffset < total)
                return;
            m_lastSendTime = online::NowMs();
        } else {
            std::fprintf(stderr, "Connection: a message of %d bytes does not fit its frame, not sent\n", total);
        }
        m_sentOffset = 0;
        DataPacket* next = m_outHead->getNextPacket();
        delete m_outHead;
        m_outHead = next;
    }
    m_outTail = nullptr;
}

int Connection::receiveDataLen()
{
    if (m_phase != 0 && m_phase != 1)
        return -5;
    if (m_phase == 0 && m_received == 0) {
        std::memset(m_receiveBuffer.get(), 0, kBufferSize);
        m_expected = LengthBytes();
    }
    if (!m_socket)
        return -1;
    // A message with no body is complete without reading.
    if (m_phase == 1 && m_expected == 0) {
        DataPacket* packet = NewPacket();
        packet->setMessageBody(m_receiveBuffer.get(), 0);
        addIncomingPacket(packet);
        ResetReceive();
        return 0;
    }
    int const ready = m_socket->CanRead();
    if (ready < 0)
        return -1;
    if (ready == 0)
        return 0;
    long const n = m_socket->Recv(m_receiveBuffer.get() + m_received, m_expected - m_received);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -2;
    if (n == 0) {
        int const answer = m_phase == 0 ? ClosedWhileWaitingForLength() : 0;
        disconnect();
        return answer;
    }
    m_received += static_cast<int32_t>(n);
    if (m_received > m_expected) {
        disconnect();
        return -4;
    }
    if (m_received < m_expected)
        return static_cast<int>(n);
    if (m_phase == 0) {
        int const length = LengthBytes() == 2 ? m_receiveBuffer[0] << 8 | m_receiveBuffer[1] : m_receiveBuffer[0];
        if (length > MaxMessage()) {
            disconnect();
            return -3;
        }
        m_expected = length;
        m_received = 0;
        m_phase = 1;
        return static_cast<int>(n);
    }
    DataPacket* packet = NewPacket();
    packet->setMessageBody(m_receiveBuffer.get(), m_expected);
    addIncomingPacket(packet);
    std::memset(m_receiveBuffer.get(), 0, 128);
    ResetReceive();
    return static_cast<int>(n);
}

int Connection::keepConnectionAlive()
{
    if (online::NowMs() - m_lastSendTime <= kKeepAliveMs)
        return 0;
    QueueRequest(KeepAlivePacket(), false);
    return 1;
}

void Connection::sendEstablishConnectionPackage()
{
    ResetReceive();
    // The porting layer's pseudo-random number plus the sum of the name's bytes.
    int r = std::rand();
    for (char const* c = m_name.get(); c && *c; ++c)
        r += static_cast<unsigned char>(*c);
    DataPacket* first = Command("sw");
    first->addInt(r);
    QueueRequest(first, false);
    DataPacket* second = Command("sr");
    second->addInt(r);
    QueueRequest(second, false);
    m_lastRequestTime = online::NowMs();
}

void Connection::sendFinishConnectionPackage()
{
    QueueRequest(Command("sx"), false);
    m_lastRequestTime = online::NowMs();
}

void Connection::sendLoginPackage(char* text)
{
    DataPacket* p = Command("gri");
    WriteText(*p, text, text ? static_cast<int>(std::strlen(text)) : 0);
    QueueRequest(p);
}

void Connection::sendCreateSessionPackage(char* name, char* data, int length)
{
    DataPacket* p = Command("grc");
    WriteText(*p, name, name ? static_cast<int>(std::strlen(name)) : 0);
    char space[] = " ";
    WriteText(*p, data ? data : space, data ? length : 1);
    QueueRequest(p);
}

void Connection::sendJoinSessionPackage(char* name)
{
    DataPacket* p = Command("grj");
    WriteText(*p, name, name ? static_cast<int>(std::strlen(name)) : 0);
    QueueRequest(p);
}

void Connection::sendKickOutPlayerPackage(char* name)
{
    if (name == nullptr)
        return;
    DataPacket* p = Command("grk");
    WriteText(*p, name, static_cast<int>(std::strlen(name)));
    QueueRequest(p);
}

void Connection::sendListSessionsPackage(unsigned char a, int b)
{
    DataPacket* p = Command("grl");
    p->addByte(a);
    p->addInt(b);
    QueueRequest(p);
}

void Connection::sendListSessionsAllPackage(unsigned char a, int b)
{
    DataPacket* p = Command("grl");
    p->addByte(a);
    p->addInt(b);
    p->addByte('a');
    QueueRequest(p);
}

void Connection::sendListSessionsByNamePackage(unsigned char a, int b, char* name)
{
    DataPacket* p = Command("grl");
    p->addByte(a);
    p->addInt(b);
    p->addByte('n');
    WriteText(*p, name, name ? static_cast<int>(std::strlen(name)) : 0);
    QueueRequest(p);
}

void Connection::sendListSessionsByDataPackage(unsigned char a, int b, char* data, int length)
{
    DataPacket* p = Command("grl");
    p->addByte(a);
    p->addInt(b);
    p->addByte('d');
    WriteText(*p, data, length);
    QueueRequest(p);
}

void Connection::sendLeaveSessionPackage()
{
    QueueRequest(Command("grq"));
}

void Connection::sendQuickGamePackage()
{
    QueueRequest(Command("gru"));
}

void Connection::sendStartGamePackage()
{
    QueueRequest(Command("grs"));
}

void Connection::sendFinishGamePackage()
{
    QueueRequest(Command("grf"));
}

void Connection::sendUpdateSessionPackage(int a)
{
    DataPacket* p = Command("gre");
    p->addByte(static_cast<unsigned char>(a));
    QueueRequest(p);
}
