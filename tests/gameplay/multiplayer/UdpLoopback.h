#pragma once
// A transport on one UDP socket bound to 127.0.0.1 with an ephemeral port, sending to a single
// peer address (another transport or a relay) and reading without blocking.
#include "CommsTestSupport.h"

#include "vnf/net/Socket.h"

namespace commstest {

// kNoSocket when the system refuses; `bound` tells the port it picked.
inline vnf::net::SocketHandle OpenLoopbackSocket(vnf::net::Address& bound)
{
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Udp);
    if (fd == vnf::net::kNoSocket)
        return fd;
    if (!vnf::net::Bind(fd, {vnf::net::kLoopbackIp, 0}) || !vnf::net::LocalAddress(fd, bound))
        vnf::net::Close(fd);
    return fd;
}

// A transport whose link is one UDP socket that sends everything to one peer address.
class UdpComms : public Comms {
public:
    vnf::net::SocketHandle fd = vnf::net::kNoSocket;
    vnf::net::Address peer;
    bool SendData(unsigned char* data, unsigned len, unsigned char, bool) override
    {
        vnf::net::SendTo(fd, data, len, peer);
        return true;
    }
    // Reads what arrived without blocking; everything comes from the peer, i.e. from slot 0.
    void Poll()
    {
        unsigned char buf[2048];
        for (;;) {
            long const n = vnf::net::RecvFrom(fd, buf, sizeof buf, nullptr, vnf::net::kDontWait);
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
