#pragma once
// Static type records of the input device classes.
#include <cstdint>

namespace vnf {

struct Rtti {
    static constexpr uint32_t kTag = 0x72747469; // "rtti"

    uint32_t tag;
    Rtti const* base; // the record of the base class; null for InputDevice
    char const* name;
};

} // namespace vnf
