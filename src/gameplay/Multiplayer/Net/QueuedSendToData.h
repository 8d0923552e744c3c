#pragma once
// One datagram waiting for the link's send thread.
#include <netinet/in.h>

#include <cstdint>
#include <vector>

struct QueuedSendToData {
    int socket = -1;
    std::vector<uint8_t> bytes;
    int flags = 0;
    sockaddr_in address{};
    int addressLength = 0;
};
