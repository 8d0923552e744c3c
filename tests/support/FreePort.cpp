/*
 * Binds a UDP socket to loopback port 0 so that the system picks a port, reads that port back and
 * closes the socket.
 */
#include "support/FreePort.h"

#include <vnf/net/Socket.h>

namespace vntest {

std::uint16_t FreeLoopbackUdpPort()
{
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Udp);
    vnf::net::Address a{vnf::net::kLoopbackIp, 0};
    bool const ok = fd != vnf::net::kNoSocket && vnf::net::Bind(fd, a) && vnf::net::LocalAddress(fd, a);
    vnf::net::Close(fd);
    return ok ? a.port : 0;
}

} // namespace vntest
