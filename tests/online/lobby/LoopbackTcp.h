#pragma once
// The test's own lobby peer on 127.0.0.1: a listening socket on a free port, the one accepted
// connection, and reads and writes bounded by a generous time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace lobbytest {

class LoopbackTcp {
public:
    LoopbackTcp()
    {
        listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listenFd, 4);
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~LoopbackTcp()
    {
        CloseClient();
        close(listenFd);
    }
    bool Accept(int waitMs = 10000)
    {
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1)
            return false;
        clientFd = accept(listenFd, nullptr, nullptr);
        return clientFd >= 0;
    }
    // Exactly n bytes, or what arrived before the time ran out.
    std::vector<uint8_t> Read(size_t n, int waitMs = 10000)
    {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{clientFd, POLLIN, 0};
            if (poll(&p, 1, waitMs) != 1)
                break;
            uint8_t buf[4096];
            size_t const want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
            ssize_t const got = recv(clientFd, buf, want, 0);
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // Whatever is waiting now, without blocking.
    size_t Pending()
    {
        uint8_t buf[4096];
        ssize_t const got = recv(clientFd, buf, sizeof buf, MSG_DONTWAIT | MSG_PEEK);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    void Write(std::vector<uint8_t> const& bytes) { send(clientFd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void CloseClient()
    {
        if (clientFd >= 0)
            close(clientFd);
        clientFd = -1;
    }

    int listenFd = -1;
    int clientFd = -1;
    uint16_t port = 0;
};

} // namespace lobbytest
