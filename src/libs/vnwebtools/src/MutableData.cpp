/*
 * Keeps a growable byte buffer whose capacity rises in multiples of a power-of-two step.
 * AppendData and Resize go through Reserve, which may move the block, so pointers from GetData and
 * GetMutableData hold just until the next call that grows or purges. A failed growth leaves
 * contents and sizes unchanged.
 */
#include "vnwebtools/MutableData.h"

#include <cstring>

#include "vnwebtools/Memory.h"

namespace vnwt {

// Gives 4 for 0 to 4 and 8 for 5; the loop stops at 0x80000000, as another shift would wrap to 0.
uint32_t roundAllocToPowerOfTwo(uint32_t value)
{
    uint32_t result = 4;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

MutableData::MutableData(uint32_t growthStep) : m_growthStep(roundAllocToPowerOfTwo(growthStep)) {}

MutableData::~MutableData()
{
    VnwtFree(m_data);
}

bool MutableData::GetData(uint8_t const*& data, uint32_t& size) const
{
    data = m_data;
    size = m_size;
    return true;
}

bool MutableData::GetMutableData(uint8_t*& data, uint32_t& size)
{
    data = m_data;
    size = m_size;
    return true;
}

// With a step of 16, a request for 17 bytes gives (17 + 15) / 16 * 16 = 32.
bool MutableData::Reserve(uint32_t size)
{
    if (m_capacity >= size)
        return true;
    // Rounded in 64 bits: a size near 4 GiB must fail, not wrap to a small block.
    uint64_t rounded = (static_cast<uint64_t>(size) + m_growthStep - 1) / m_growthStep * m_growthStep;
    if (rounded > UINT32_MAX)
        return false;
    void* block = VnwtRealloc(m_data, static_cast<std::size_t>(rounded), MEMHINT_WEBTOOLS, __FILE__,
                              __func__, __LINE__);
    if (!block)
        return false;
    m_data = static_cast<uint8_t*>(block);
    m_capacity = static_cast<uint32_t>(rounded);
    return true;
}

bool MutableData::AppendData(void const* bytes, uint32_t length)
{
    if (!bytes || length == 0)
        return false;
    uint64_t wanted = static_cast<uint64_t>(m_size) + length;
    if (wanted > UINT32_MAX || !Reserve(static_cast<uint32_t>(wanted)))
        return false;
    std::memcpy(m_data + m_size, bytes, length);
    m_size += length;
    return true;
}

// Bytes gained by growing are not cleared, and shrinking keeps the capacity.
bool MutableData::Resize(uint32_t size)
{
    if (!Reserve(size))
        return false;
    m_size = size;
    return true;
}

bool MutableData::Purge()
{
    if (m_size == 0) {
        // Freed here because VnwtRealloc turns a size of 0 into one byte.
        if (m_data) {
            VnwtFree(m_data);
            m_data = nullptr;
            m_capacity = 0;
        }
        return true;
    }
    if (m_size >= m_capacity)
        return true;
    void* block = VnwtRealloc(m_data, m_size, MEMHINT_WEBTOOLS, __FILE__, __func__, __LINE__);
    if (!block)
        return false;
    m_data = static_cast<uint8_t*>(block);
    m_capacity = m_size;
    return true;
}

} // namespace vnwt
