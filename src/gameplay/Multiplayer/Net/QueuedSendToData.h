#pragma once
// One datagram waiting for the link's send thread.
#include <vnf/net/Socket.h>

#include <cstdint>
#include <vector>

struct QueuedSendToData {
    int socket = -1;
    std::vector<uint8_t> bytes;
    int flags = 0;
    vnf::net::Address address;
};
