#pragma once
// Reads the primitives of an ABC block from bytes held in memory. Reading past the end gives
// zeros and marks the cursor failed; counts are refused when the bytes left could not hold
// that many entries, so no count can drive an allocation larger than the block.
#include <cstdint>

#include "vecta/core/String.h"

namespace vecta {

class AbcCursor {
public:
    AbcCursor(unsigned char const* data, int size) : mData(data), mSize(size) {}

    std::uint8_t u8();
    std::uint16_t u16();
    // u30, u32 and s32 share one variable-length form: 7 bits a byte, at most five bytes.
    std::uint32_t u32();
    int u30() { return static_cast<int>(u32()); }
    int s32() { return static_cast<int>(u32()); }
    double d64();
    // A u30 byte count and the bytes; the text keeps what lies before the first zero byte.
    void string(String* out);
    // A u30 count of entries of at least minBytes bytes each; 0 (and failed) when the block
    // cannot hold them.
    int count(int minBytes = 1);
    // Takes n bytes in place; null (and failed) when fewer are left.
    unsigned char const* take(int n);

    int remaining() const { return mSize - mPos; }
    int position() const { return mPos; }
    bool failed() const { return mFailed; }
    void fail() { mFailed = true; }

private:
    unsigned char const* mData;
    int mSize;
    int mPos = 0;
    bool mFailed = false;
};

} // namespace vecta
