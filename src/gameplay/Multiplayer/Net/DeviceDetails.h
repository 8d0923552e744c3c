#pragma once
// One peer device in a transport slot: who it is, where its datagrams come from, and the
// scrambling keys agreed in the handshake.
#include <vnf/net/Socket.h>

#include <cstdint>
#include <memory>
#include <string>

class DeviceDetails {
public:
    DeviceDetails();

    char name[256];
    uint8_t extraBytes[2];
    // Owned; null until the link knows the peer's address.
    std::unique_ptr<vnf::net::Address> address;
    uint32_t keyWord;
    char keyText[65];
    // What a host announced in its discovery reply: its match settings text and the map it
    // names (-1: no map).
    std::string matchSettings;
    int32_t mapIndex = -1;
};
