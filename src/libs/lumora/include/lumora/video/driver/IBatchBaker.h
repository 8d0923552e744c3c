#pragma once
// What a shader program hands out to merge geometry drawn with it into batches. Each program
// gets its baker from its shader manager on first request and the manager's record keeps it.
// The baking operations belong to the concrete bakers.
#include "lumora/core/IReferenceCounted.h"

#include <cstdint>

namespace lumora::video {

class IBatchBaker : public IReferenceCounted {
public:
    IBatchBaker() = default;
    IBatchBaker(const IBatchBaker&) = delete;
    IBatchBaker& operator=(const IBatchBaker&) = delete;

    // Bit n set: parameters of type n (E_SHADER_PARAMETER_TYPE) do not keep two materials
    // from sharing a batch; by default bone matrices and weight masks, as the generic baker.
    virtual std::uint64_t getParameterMask() const { return 0x22000u; }
};

} // namespace lumora::video
