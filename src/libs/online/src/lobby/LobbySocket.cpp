/*
 * Wraps a non-blocking TCP socket that its user drives by repeated calls. Create opens it,
 * ConnectByName is called again for as long as it answers kConnecting, and then CanRead and
 * CanWrite tell when Recv and Send are worth calling. Without an open socket these calls report
 * failure and do not open one themselves.
 */
#include "online/lobby/LobbySocket.h"

#include <vnf/net/Socket.h>

namespace online {

namespace net = vnf::net;

LobbySocket::LobbySocket(char const* host, int port) : m_host(host ? host : ""), m_port(port)
{
}

LobbySocket::~LobbySocket()
{
    Close();
}

bool LobbySocket::Create()
{
    if (m_fd >= 0)
        return true;
    m_fd = net::Open(net::Protocol::Tcp);
    if (m_fd >= 0 && !net::SetNonBlocking(m_fd, true))
        net::Close(m_fd);
    return m_fd >= 0;
}

LobbySocket::ConnectStatus LobbySocket::ConnectByName()
{
    if (m_fd < 0)
        return kConnectFailed;
    // The name is resolved and the connect begun once; later calls just ask how it went. The flag
    // is set after a successful resolve, so a failed one is tried anew on the next call.
    if (!m_connectStarted) {
        net::Address to;
        if (m_port < 0 || m_port > 0xFFFF || !net::Resolve(m_host.c_str(), static_cast<uint16_t>(m_port), to))
            return kConnectFailed;
        net::ConnectState const state = net::Connect(m_fd, to);
        m_connectStarted = true;
        if (state != net::ConnectState::Pending)
            return state == net::ConnectState::Connected ? kConnected : kConnectFailed;
    }
    switch (net::FinishConnect(m_fd)) {
    case net::ConnectState::Connected:
        return kConnected;
    case net::ConnectState::Pending:
        return kConnecting;
    case net::ConnectState::Failed:
        break;
    }
    return kConnectFailed;
}

int LobbySocket::Poll(unsigned wanted)
{
    if (m_fd < 0)
        return -1;
    int const ready = net::Poll(m_fd, wanted, 0);
    if (ready < 0)
        return -1;
    // A closed or failed peer counts as ready: the read then reports it.
    return ready > 0 ? 1 : 0;
}

int LobbySocket::CanRead()
{
    return Poll(net::kReadable);
}

int LobbySocket::CanWrite()
{
    return Poll(net::kWritable);
}

long LobbySocket::Send(void const* bytes, long n)
{
    if (m_fd < 0 || n < 0)
        return -1;
    return net::Send(m_fd, bytes, static_cast<size_t>(n));
}

long LobbySocket::Recv(void* bytes, long n)
{
    if (m_fd < 0 || n < 0)
        return -1;
    return net::Recv(m_fd, bytes, static_cast<size_t>(n));
}

void LobbySocket::Close()
{
    net::Close(m_fd);
    // Lets ConnectByName start from the beginning after the next Create.
    m_connectStarted = false;
}

} // namespace online
