#pragma once
// Growable byte buffer. Capacity grows in multiples of the growth step (a power of two, at
// least 4). No lock: its owner serialises access.
#include <cstdint>

#include "vnwebtools/Managed.h"

namespace vnwt {

// The smallest power of two that is at least value, and at least 4.
uint32_t roundAllocToPowerOfTwo(uint32_t value);

class MutableData : public NonCopyable {
public:
    explicit MutableData(uint32_t growthStep);
    ~MutableData() override;

    uint32_t GetSize() const { return m_size; }
    uint32_t GetAllocatedSize() const { return m_capacity; }
    uint32_t GetGrowthStep() const { return m_growthStep; }
    bool GetData(uint8_t const*& data, uint32_t& size) const;
    bool GetMutableData(uint8_t*& data, uint32_t& size);

    bool Reserve(uint32_t size);
    bool AppendData(void const* bytes, uint32_t length);
    bool Resize(uint32_t size);
    bool Purge();

private:
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    uint32_t m_growthStep;
    uint8_t* m_data = nullptr;
};

} // namespace vnwt
