#include "online/lobby/LobbySocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_fd >= 0;
}

LobbySocket::ConnectStatus LobbySocket::ConnectByName()
{
    if (m_fd < 0)
        return kConnectFailed;
    if (!m_connectStarted) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::string const service = std::to_string(m_port);
        if (getaddrinfo(m_host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr)
            return kConnectFailed;
        int const r = connect(m_fd, found->ai_addr, found->ai_addrlen);
        int const error = errno;
        freeaddrinfo(found);
        m_connectStarted = true;
        if (r == 0)
            return kConnected;
        if (error != EINPROGRESS)
            return kConnectFailed;
    }
    int const ready = Poll(POLLOUT);
    if (ready < 0)
        return kConnectFailed;
    if (ready == 0)
        return kConnecting;
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
        return kConnectFailed;
    return kConnected;
}

int LobbySocket::Poll(short events)
{
    if (m_fd < 0)
        return -1;
    pollfd p{m_fd, events, 0};
    int const r = poll(&p, 1, 0);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    if (p.revents & POLLNVAL)
        return -1;
    // A closed or failed peer counts as readable: the read then reports it.
    return (p.revents & (events | POLLHUP | POLLERR)) ? 1 : 0;
}

int LobbySocket::CanRead()
{
    return Poll(POLLIN);
}

int LobbySocket::CanWrite()
{
    return Poll(POLLOUT);
}

long LobbySocket::Send(void const* bytes, long n)
{
    if (m_fd < 0)
        return -1;
    return send(m_fd, bytes, static_cast<size_t>(n), MSG_NOSIGNAL);
}

long LobbySocket::Recv(void* bytes, long n)
{
    if (m_fd < 0)
        return -1;
    return recv(m_fd, bytes, static_cast<size_t>(n), 0);
}

void LobbySocket::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_connectStarted = false;
}
