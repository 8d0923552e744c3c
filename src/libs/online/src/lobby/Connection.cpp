/*
 * Carries length-prefixed messages over a polled socket, with one linked queue for each direction.
 * The owner calls connect repeatedly until it returns 1. Requests are then packed by queueRequest
 * and put on the outgoing queue, which sendData drains as far as the socket accepts, while
 * receiveDataLen collects a length and then a body and queues whole packets for
 * getNextIncomingPacket. Queued packets belong to the connection, and disconnect drops them
 * together with the socket. A separate copy of a request can be kept so that sendRetryData can
 * queue it again.
 */
#include "online/lobby/Connection.h"

#include "online/lobby/DefaultDataPacket.h"
#include "online/OnlineClock.h"

#include <vnf/base/ByteWriter.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace online {

// No connection is started here. A null host is accepted, but the first connect call then ends in
// kFailed.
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
    // The queues are raw linked lists, so their packets have to be deleted explicitly.
    disconnect();
}

// Keeps its own copy; null clears the name. The default opening messages mix the name into their
// number, so it has to be set before connect finishes to have an effect there.
void Connection::setName(char* name)
{
    m_name.reset();
    if (name == nullptr)
        return;
    size_t const n = std::strlen(name);
    m_name.reset(new char[n + 1]);
    std::memcpy(m_name.get(), name, n + 1);
}

// One step per call, without waiting: kIdle creates the socket, and kConnecting polls it. It
// returns 1 only on the call that completes the connection; later calls return 0, as do calls
// after a failure.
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
        // Has to be set before the opening messages are sent, because addOutgoingPacket deletes
        // packets while it is false.
        m_connected = true;
        sendEstablishConnectionPackage();
        if (receiveDataLen() < 0) {
            m_connectState = kFailed;
            return 0;
        }
        // Starts the keep-alive interval at the moment of connection.
        m_lastSendTime = online::NowMs();
        m_connectState = kConnected;
        // Sending or receiving just above may have called disconnect, which releases the socket.
        if (m_socket)
            m_socket->ResetConnectStatus();
        return 1;
    }
    default:
        return 0;
    }
}

// Takes ownership. The packet may already be sent and deleted on return, so the caller must not
// use it afterwards. Only a packet that finds the queue empty triggers a send; one that joins a
// waiting queue goes out on a later sendData call.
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

// Ownership passes to the caller. The link is cleared so that the packet no longer points into the
// queue.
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

int Connection::outgoingCount() const
{
    int n = 0;
    for (DataPacket* p = m_outHead; p; p = p->getNextPacket())
        ++n;
    return n;
}

int Connection::incomingCount() const
{
    int n = 0;
    for (DataPacket* p = m_inHead; p; p = p->getNextPacket())
        ++n;
    return n;
}

// Needed because a queued packet is deleted once sent, so the queue and the retry slot can't share
// one object.
DataPacket* Connection::copyOf(DataPacket* packet)
{
    DataPacket* copy = newPacket();
    copy->setDataType(packet->getDataType());
    copy->setMessageBody(packet->getMessageBody(), packet->getMessageLen());
    return copy;
}

// Holds one request at a time: a new one replaces the last, and null empties the slot.
void Connection::saveRetryData(DataPacket* packet)
{
    m_retry.reset(packet ? copyOf(packet) : nullptr);
    m_lastRequestTime = online::NowMs();
}

void Connection::cleanRetryData()
{
    m_retry.reset();
}

// Sends a copy and keeps the original, so the same request can be repeated until cleanRetryData or
// disconnect. It is not packed again, since queueRequest saves the packet after packing.
void Connection::sendRetryData()
{
    if (!m_retry)
        return;
    addOutgoingPacket(copyOf(m_retry.get()));
    m_lastRequestTime = online::NowMs();
}

void Connection::deleteQueue(DataPacket*& head, DataPacket*& tail)
{
    while (head != nullptr) {
        DataPacket* next = head->getNextPacket();
        delete head;
        head = next;
    }
    tail = nullptr;
}

void Connection::resetReceive()
{
    m_received = 0;
    m_expected = 0;
    m_phase = 0;
}

// Can be called repeatedly. It frees both queues, the retry copy and the socket, and forgets any
// half-sent or half-read message. m_connectState is not changed.
void Connection::disconnect()
{
    m_connected = false;
    if (m_socket)
        m_socket->Close();
    m_socket.reset();
    m_retry.reset();
    deleteQueue(m_inHead, m_inTail);
    deleteQueue(m_outHead, m_outTail);
    std::memset(m_receiveBuffer.get(), 0, kBufferSize);
    std::memset(m_sendBuffer.get(), 0, kBufferSize);
    resetReceive();
    m_sentOffset = 0;
    m_lastSendTime = 0;
    m_lastRequestTime = 0;
    m_baseRequestTime = 0;
}

// --- the default format ---

DataPacket* Connection::newPacket()
{
    return new DefaultDataPacket;
}

// The length travels in one byte, so text beyond 255 bytes is cut and a negative length counts as
// 0.
void Connection::writeText(DataPacket& p, char const* text, int length)
{
    int const n = length < 0 ? 0 : length > 255 ? 255 : length;
    p.addByteLenString(text, static_cast<unsigned char>(n));
}

// Puts the length byte in front of the body in m_sendBuffer: a 3-byte body gives 4 bytes, the
// first being 3. The result stays valid only until the next frame call.
bool Connection::frame(DataPacket& p, unsigned char const*& bytes, int& n)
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

// The caller owns the packet until it hands it to queueRequest.
DataPacket* Connection::command(char const* letters)
{
    DataPacket* p = newPacket();
    for (char const* c = letters; *c; ++c)
        p->addByte(static_cast<unsigned char>(*c));
    return p;
}

// The order matters: the retry copy must hold the packed message, and it must be taken before
// addOutgoingPacket, which may delete the packet.
void Connection::queueRequest(DataPacket* packet, bool keepRetry)
{
    packet->packMessage();
    if (keepRetry)
        saveRetryData(packet);
    addOutgoingPacket(packet);
}

// Sends from the head until the queue is empty or the socket takes no more. It has to be called
// again later to finish a partly sent message.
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
        // The head is framed anew on each call, so after a partial send it must yield the same
        // bytes for m_sentOffset to point at the right place.
        bool const framed = frame(*m_outHead, bytes, total);
        if (framed) {
            long const sent = total > m_sentOffset ? m_socket->Send(bytes + m_sentOffset, total - m_sentOffset) : 0;
            if (sent < 0) {
                // The socket is full for now; packet and offset stay for the next call.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                disconnect();
                return;
            }
            m_sentOffset += static_cast<int32_t>(sent);
            // With 100 of 300 bytes gone, the offset stays at 100 and the next call sends the
            // other 200.
            if (m_sentOffset < total)
                return;
            // Set only when a whole message is out; keepConnectionAlive measures from here.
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

// Does at most one read per call, in phase 0 for the length bytes and in phase 1 for the body, so
// a message needs at least two calls. Negative results are errors. 0 or more does not mean that a
// packet is ready; that shows in the incoming queue.
int Connection::receiveDataLen()
{
    if (m_phase != 0 && m_phase != 1)
        return -5;
    if (m_phase == 0 && m_received == 0) {
        std::memset(m_receiveBuffer.get(), 0, kBufferSize);
        m_expected = lengthBytes();
    }
    if (!m_socket)
        return -1;
    // A message with no body is complete without reading.
    if (m_phase == 1 && m_expected == 0) {
        DataPacket* packet = newPacket();
        packet->setMessageBody(m_receiveBuffer.get(), 0);
        addIncomingPacket(packet);
        resetReceive();
        return 0;
    }
    int const ready = m_socket->CanRead();
    if (ready < 0)
        return -1;
    if (ready == 0)
        return 0;
    // Never asks for more than the current phase still needs, so bytes of the next message stay in
    // the socket.
    long const n = m_socket->Recv(m_receiveBuffer.get() + m_received, m_expected - m_received);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -2;
    if (n == 0) {
        int const answer = m_phase == 0 ? closedWhileWaitingForLength() : 0;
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
        // Two length bytes are read high byte first: 0x01 0x2C means a body of 300 bytes.
        int const length = lengthBytes() == 2 ? m_receiveBuffer[0] << 8 | m_receiveBuffer[1] : m_receiveBuffer[0];
        // The stream can't be followed past a body that is refused, so the connection is dropped.
        if (length > maxMessage()) {
            disconnect();
            return -3;
        }
        m_expected = length;
        // The body is written over the length bytes from the start of the buffer.
        m_received = 0;
        m_phase = 1;
        return static_cast<int>(n);
    }
    DataPacket* packet = newPacket();
    packet->setMessageBody(m_receiveBuffer.get(), m_expected);
    addIncomingPacket(packet);
    std::memset(m_receiveBuffer.get(), 0, 128);
    resetReceive();
    return static_cast<int>(n);
}

// Any completed send restarts the interval, so a busy connection adds no keep-alive. The packet is
// queued with false so that it does not replace a stored request.
int Connection::keepConnectionAlive()
{
    if (online::NowMs() - m_lastSendTime <= kKeepAliveMs)
        return 0;
    queueRequest(keepAlivePacket(), false);
    return 1;
}

void Connection::sendEstablishConnectionPackage()
{
    // Drops whatever was left of an earlier message so that reading starts at a length.
    resetReceive();
    // The porting layer's pseudo-random number plus the sum of the name's bytes.
    int r = std::rand();
    for (char const* c = m_name.get(); c && *c; ++c)
        r += static_cast<unsigned char>(*c);
    // Both opening messages carry the same number r.
    DataPacket* first = command("sw");
    first->addInt(r);
    queueRequest(first, false);
    DataPacket* second = command("sr");
    second->addInt(r);
    queueRequest(second, false);
    m_lastRequestTime = online::NowMs();
}

void Connection::sendFinishConnectionPackage()
{
    queueRequest(command("sx"), false);
    m_lastRequestTime = online::NowMs();
}

void Connection::sendLoginPackage(char* text)
{
    DataPacket* p = command("gri");
    writeText(*p, text, text ? static_cast<int>(std::strlen(text)) : 0);
    queueRequest(p);
}

void Connection::sendCreateSessionPackage(char* name, char* data, int length)
{
    DataPacket* p = command("grc");
    writeText(*p, name, name ? static_cast<int>(std::strlen(name)) : 0);
    // Missing data is sent as a single space, not as an empty text.
    char space[] = " ";
    writeText(*p, data ? data : space, data ? length : 1);
    queueRequest(p);
}

void Connection::sendJoinSessionPackage(char* name)
{
    DataPacket* p = command("grj");
    writeText(*p, name, name ? static_cast<int>(std::strlen(name)) : 0);
    queueRequest(p);
}

void Connection::sendKickOutPlayerPackage(char* name)
{
    // Without a name nothing is sent, unlike joining, which sends an empty name.
    if (name == nullptr)
        return;
    DataPacket* p = command("grk");
    writeText(*p, name, static_cast<int>(std::strlen(name)));
    queueRequest(p);
}

void Connection::sendListSessionsPackage(unsigned char a, int b)
{
    DataPacket* p = command("grl");
    p->addByte(a);
    p->addInt(b);
    queueRequest(p);
}

// The longer list requests share the letters and first two fields of the plain one and add a
// selector byte: 'a' here, 'n' before a name, 'd' before data.
void Connection::sendListSessionsAllPackage(unsigned char a, int b)
{
    DataPacket* p = command("grl");
    p->addByte(a);
    p->addInt(b);
    p->addByte('a');
    queueRequest(p);
}

void Connection::sendListSessionsByNamePackage(unsigned char a, int b, char* name)
{
    DataPacket* p = command("grl");
    p->addByte(a);
    p->addInt(b);
    p->addByte('n');
    writeText(*p, name, name ? static_cast<int>(std::strlen(name)) : 0);
    queueRequest(p);
}

void Connection::sendListSessionsByDataPackage(unsigned char a, int b, char* data, int length)
{
    DataPacket* p = command("grl");
    p->addByte(a);
    p->addInt(b);
    p->addByte('d');
    writeText(*p, data, length);
    queueRequest(p);
}

void Connection::sendLeaveSessionPackage()
{
    queueRequest(command("grq"));
}

void Connection::sendQuickGamePackage()
{
    queueRequest(command("gru"));
}

void Connection::sendStartGamePackage()
{
    queueRequest(command("grs"));
}

void Connection::sendFinishGamePackage()
{
    queueRequest(command("grf"));
}

void Connection::sendUpdateSessionPackage(int a)
{
    DataPacket* p = command("gre");
    p->addByte(static_cast<unsigned char>(a));
    queueRequest(p);
}

} // namespace online
