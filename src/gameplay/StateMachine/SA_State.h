#pragma once
// The record every state of a state machine begins with; owners' records derive from it and
// append their own fields.
#include <cstdint>

namespace Structs {

struct SA_State {
    virtual ~SA_State() = default;
    std::int32_t type = 0;
    std::int32_t subAutomat = -1;
    char* name = nullptr;  // released as soon as the record is read
    std::int32_t transitionCount = 0;
    std::int32_t* transitionLengths = nullptr;
    std::int32_t** transitions = nullptr;
};

} // namespace Structs
