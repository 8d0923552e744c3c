/*
 * Writes numbers low byte first, as ByteArrayReader expects them, with the wider types split into
 * calls of the single-byte Write: 0x1234 becomes 34 12.
 */
#include "vnf/events/ByteArrayWriter.h"

#include <bit>

namespace vnf {

void ByteArrayWriter::Write(uint8_t v)
{
    std::size_t const need = mPos + 1;
    if (mData.size() < need) {
        if (mData.capacity() < need) {
            // Grows by half, so that many small writes do not copy the data each time: 100 bytes
            // reserve 150, while 1 byte reserves the needed 2.
            std::size_t grown = mData.size() + mData.size() / 2;
            mData.reserve(grown > need ? grown : need);
        }
        mData.resize(need, 0);
    }
    mData[mPos++] = v;
    // A write at a position inside the data overwrites it, so the furthest end is kept apart from
    // mPos.
    if (mPos > mHighWater)
        mHighWater = mPos;
}

void ByteArrayWriter::Write(uint16_t v)
{
    Write(static_cast<uint8_t>(v & 0xFF));
    Write(static_cast<uint8_t>(v >> 8));
}

void ByteArrayWriter::Write(uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        Write(static_cast<uint8_t>((v >> shift) & 0xFF));
}

void ByteArrayWriter::Write(int32_t v)
{
    Write(static_cast<uint32_t>(v));
}

void ByteArrayWriter::Write(float v)
{
    Write(std::bit_cast<uint32_t>(v));
}

} // namespace vnf
