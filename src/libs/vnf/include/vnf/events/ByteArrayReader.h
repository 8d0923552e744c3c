#pragma once
// Reads what ByteArrayWriter wrote, least significant byte first, never past the end: a read
// that does not fit fails, leaves its output untouched and makes every later read fail too.
#include <cstddef>
#include <cstdint>

namespace vnf {

class ByteArrayReader {
public:
    ByteArrayReader(uint8_t const* data, std::size_t size) : mData(data), mSize(size) {}

    bool Read(uint8_t& v);
    bool Read(uint16_t& v);
    bool Read(int32_t& v);
    bool Read(uint32_t& v);
    bool Read(float& v);

    bool Ok() const { return mOk; }
    std::size_t Remaining() const { return mSize - mPos; }

private:
    bool Take(unsigned char* out, std::size_t n);

    uint8_t const* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
    bool mOk = true;
};

} // namespace vnf
