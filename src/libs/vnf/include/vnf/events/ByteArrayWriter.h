#pragma once
// A growable byte vector written at a position, least significant byte first. The high-water
// mark is the number of bytes that hold data.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vnf {

class ByteArrayWriter {
public:
    void Write(uint8_t v);
    void Write(uint16_t v);
    void Write(int32_t v);
    void Write(uint32_t v);
    void Write(float v); // as its bit pattern

    std::size_t GetPosition() const { return mPos; }
    void SetPosition(std::size_t pos) { mPos = pos; }
    std::size_t GetSize() const { return mHighWater; }
    uint8_t const* GetData() const { return mData.data(); }

private:
    std::vector<uint8_t> mData;
    std::size_t mPos = 0;
    std::size_t mHighWater = 0;
};

} // namespace vnf
