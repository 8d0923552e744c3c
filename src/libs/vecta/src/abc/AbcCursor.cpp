/*
 * Decodes fixed and variable-length values by moving one position through a borrowed byte block.
 * Bytes are fetched either by u8 or by take, which hold the bounds checks. The failed flag stays
 * set once raised, so a caller may read several fields and test it once afterwards.
 */
#include "AbcCursor.h"

#include <cstring>

namespace vecta {

std::uint8_t AbcCursor::u8()
{
    if (mPos >= mSize) {
        mFailed = true;
        return 0;
    }
    return mData[mPos++];
}

std::uint16_t AbcCursor::u16()
{
    std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | u8() << 8);
}

std::uint32_t AbcCursor::u32()
{
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        std::uint32_t b = u8();
        v |= (b & 0x7F) << (7 * i);
        // The fifth byte supplies bits 28 to 31 and its upper half is shifted out: FF FF FF FF 0F
        // gives 0xFFFFFFFF.
        if (i == 4)
            v = (v & 0x0FFFFFFF) | b << 28;
        if ((b & 0x80) == 0)
            break;
    }
    return v;
}

double AbcCursor::d64()
{
    unsigned char const* p = take(8);
    if (!p)
        return 0.0;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void AbcCursor::string(String* out)
{
    int n = count(1);
    unsigned char const* p = take(n);
    // All n bytes are already taken, so a zero byte inside the text shortens the string but not
    // the distance moved.
    int used = 0;
    while (p && used < n && p[used] != 0)
        ++used;
    *out = p ? String(reinterpret_cast<char const*>(p), used) : String();
}

int AbcCursor::count(int minBytes)
{
    std::uint32_t n = u32();
    // With 10 bytes left and entries of at least 4 bytes, a count of 3 is refused because only 2
    // could fit.
    if (mFailed || n > static_cast<std::uint32_t>(remaining() / minBytes)) {
        mFailed = true;
        return 0;
    }
    return static_cast<int>(n);
}

unsigned char const* AbcCursor::take(int n)
{
    if (mFailed || n < 0 || n > remaining()) {
        mFailed = true;
        return nullptr;
    }
    unsigned char const* p = mData + mPos;
    mPos += n;
    return p;
}

} // namespace vecta
