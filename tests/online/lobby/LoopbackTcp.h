#pragma once
// The test's own lobby peer on 127.0.0.1: a listening socket on a free port, the one accepted
// connection, and reads and writes bounded by a generous time.
#include "vnf/net/Socket.h"

#include <cstdint>
#include <vector>

namespace lobbytest {

class LoopbackTcp {
public:
    LoopbackTcp()
    {
        listenFd = vnf::net::Open(vnf::net::Protocol::Tcp);
        vnf::net::Address a{vnf::net::kLoopbackIp, 0};
        vnf::net::Bind(listenFd, a);
        vnf::net::Listen(listenFd, 4);
        vnf::net::LocalAddress(listenFd, a);
        port = a.port;
    }
    ~LoopbackTcp()
    {
        CloseClient();
        vnf::net::Close(listenFd);
    }
    bool Accept(int waitMs = 10000)
    {
        if (vnf::net::Poll(listenFd, vnf::net::kReadable, waitMs) <= 0)
            return false;
        clientFd = vnf::net::Accept(listenFd);
        return clientFd != vnf::net::kNoSocket;
    }
    // Exactly n bytes, or what arrived before the time ran out.
    std::vector<uint8_t> Read(size_t n, int waitMs = 10000)
    {
        // What Pending took in first.
        size_t const early = n < waiting.size() ? n : waiting.size();
        std::vector<uint8_t> out(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(early));
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(early));
        while (out.size() < n) {
            if (vnf::net::Poll(clientFd, vnf::net::kReadable, waitMs) <= 0)
                break;
            uint8_t buf[4096];
            size_t const want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
            long const got = vnf::net::Recv(clientFd, buf, want);
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // How many bytes are waiting now, without blocking; Read returns them first.
    size_t Pending()
    {
        while (vnf::net::Poll(clientFd, vnf::net::kReadable, 0) & vnf::net::kReadable) {
            uint8_t buf[4096];
            long const got = vnf::net::Recv(clientFd, buf, sizeof buf);
            if (got <= 0)
                break;
            waiting.insert(waiting.end(), buf, buf + got);
        }
        return waiting.size();
    }
    void Write(std::vector<uint8_t> const& bytes) { vnf::net::Send(clientFd, bytes.data(), bytes.size()); }
    void CloseClient()
    {
        vnf::net::Close(clientFd);
        waiting.clear();
    }

    vnf::net::SocketHandle listenFd = vnf::net::kNoSocket;
    vnf::net::SocketHandle clientFd = vnf::net::kNoSocket;
    uint16_t port = 0;

private:
    std::vector<uint8_t> waiting;
};

} // namespace lobbytest
