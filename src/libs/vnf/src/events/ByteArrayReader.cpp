/*
 * Reads little-endian numbers from a byte array through Take, where the first failure marks the
 * reader as failed; a failed read leaves its output unchanged.
 */
#include "vnf/events/ByteArrayReader.h"

#include <bit>
#include <cstring>

namespace vnf {

bool ByteArrayReader::Take(unsigned char* out, std::size_t n)
{
    // Compared with what is left instead of adding n to mPos, which could overflow: at position 4
    // of 5, a 2-byte read asks 2 > 1 and fails without moving.
    if (!mOk || !mData || n > mSize - mPos) {
        mOk = false;
        return false;
    }
    std::memcpy(out, mData + mPos, n);
    mPos += n;
    return true;
}

bool ByteArrayReader::Read(uint8_t& v)
{
    unsigned char b[1];
    if (!Take(b, 1))
        return false;
    v = b[0];
    return true;
}

bool ByteArrayReader::Read(uint16_t& v)
{
    unsigned char b[2];
    if (!Take(b, 2))
        return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ByteArrayReader::Read(uint32_t& v)
{
    unsigned char b[4];
    if (!Take(b, 4))
        return false;
    // Widened before the shift: a byte of 0x80 or more shifted by 24 would not fit an int.
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ByteArrayReader::Read(int32_t& v)
{
    uint32_t u;
    if (!Read(u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool ByteArrayReader::Read(float& v)
{
    uint32_t u;
    if (!Read(u))
        return false;
    v = std::bit_cast<float>(u);
    return true;
}

} // namespace vnf
