#pragma once
// One sequence number recently received from a slot; the received list keeps them ascending.
#include <cstdint>

struct PacketInfo {
    uint32_t sequence = 0;
};
