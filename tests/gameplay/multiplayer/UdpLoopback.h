#pragma once
// A transport on one UDP socket bound to 127.0.0.1 with an ephemeral port, sending to a single
// peer address (another transport or a relay) and reading without blocking.
#include "CommsTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace commstest {

inline int OpenLoopbackSocket(sockaddr_in& bound)
{
    int const fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A transport whose link is one UDP socket that sends everything to one peer address.
class UdpComms : public Comms {
public:
    int fd = -1;
    sockaddr_in peer{};
    bool SendData(unsigned char* data, unsigned len, unsigned char, bool) override
    {
        sendto(fd, data, len, 0, reinterpret_cast<sockaddr const*>(&peer), sizeof peer);
        return true;
    }
    // Reads what arrived without blocking; everything comes from the peer, i.e. from slot 0.
    void Poll()
    {
        unsigned char buf[2048];
        for (;;) {
            ssize_t const n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0)
                break;
            OnDataRecv(buf, static_cast<unsigned>(n), 0);
        }
    }
    void Join()
    {
        AddDevice(new DeviceDetails, 0, false, false);
        m_connectedSlot[0] = 1;
        m_connectedCount = 1;
        m_connected = true;
    }
};

} // namespace commstest
