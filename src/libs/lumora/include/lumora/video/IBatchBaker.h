#pragma once
// What a shader program hands out to merge geometry drawn with it into batches. Each program
// gets its baker from its shader manager on first request and the manager's record keeps it.
// The baking operations belong to the concrete bakers.
#include "lumora/core/IReferenceCounted.h"

namespace lumora::video {

class IBatchBaker : public IReferenceCounted {
public:
    IBatchBaker() = default;
    IBatchBaker(const IBatchBaker&) = delete;
    IBatchBaker& operator=(const IBatchBaker&) = delete;
};

} // namespace lumora::video
