#pragma once
// One sequenced packet waiting in a slot's resend list until it is acknowledged.
#include <cstdint>

struct PacketData {
    uint32_t sequence = 0;
    // When the packet last went out (ms).
    uint32_t sentTime = 0;
    // Length of the whole packet, header included.
    uint32_t length = 0;
    uint8_t slot = 0;
    uint8_t bytes[1023] = {};
    // 0 while the packet waits for room in the send window.
    uint8_t sent = 0;
};
