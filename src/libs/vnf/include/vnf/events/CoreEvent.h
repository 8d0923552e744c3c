#pragma once
// Placeholder until framework events land: the common event header.
#include <cstdint>

namespace vnf {

struct CoreEvent {
    uint16_t type = 0;
    uint16_t flags = 0;
};

} // namespace vnf
