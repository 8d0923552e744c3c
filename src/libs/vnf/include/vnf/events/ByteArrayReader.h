#pragma once
// Reads what ByteArrayWriter wrote, least significant byte first, never past the end: a read
// that does not fit fails, leaves its output untouched and makes every later read fail too.
#include "vnf/base/ByteReader.h"

#include <cstddef>
#include <cstdint>

namespace vnf {

class ByteArrayReader {
public:
    ByteArrayReader(uint8_t const* data, std::size_t size) : mReader(data, size) {}

    bool Read(uint8_t& v) { return Take(v, mReader.u8()); }
    bool Read(uint16_t& v) { return Take(v, mReader.u16()); }
    bool Read(int32_t& v) { return Take(v, mReader.i32()); }
    bool Read(uint32_t& v) { return Take(v, mReader.u32()); }
    bool Read(float& v) { return Take(v, mReader.f32()); }

    bool Ok() const { return mReader.ok(); }
    std::size_t Remaining() const { return mReader.remaining(); }

private:
    template <class T>
    bool Take(T& out, T value)
    {
        if (!mReader.ok())
            return false;
        out = value;
        return true;
    }

    ByteReader mReader;
};

} // namespace vnf
