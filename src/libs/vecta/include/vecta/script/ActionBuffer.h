#pragma once
// The bytecode of one DoAction, DoInitAction or clip event: action records up to and including
// the end action, kept as read. Reading stops at the end action or at the end of the open tag,
// whichever comes first, so a record never reaches into the next tag.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"

namespace vecta {

class Stream;

class ActionBuffer : public RefCounted {
public:
    void read(Stream* in);
    int getLength() const { return mBytes.size(); }
    std::uint8_t const* data() const { return mBytes.data(); }
    // Stream position of the first action.
    int getActionOffset() const { return mOffset; }
    void setActionOffset(int offset) { mOffset = offset; }

private:
    array<std::uint8_t> mBytes;
    int mOffset = -1;
};

} // namespace vecta
