#include "vnf/memory/Memory.h"

#include <cstdint>
#include <cstring>

namespace vnf {

void Memset8(void* dst, unsigned char value, std::size_t count) { std::memset(dst, value, count); }
void Memset(void* dst, int value, std::size_t count) { std::memset(dst, value, count); }

// Element-wise through memcpy: callers fill vertex and pixel rows at any alignment.
void Memset16(void* dst, unsigned short value, std::size_t count)
{
    auto* p = static_cast<unsigned char*>(dst);
    std::uint16_t v = value;
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(p + 2 * i, &v, 2);
}

void Memset32(void* dst, unsigned value, std::size_t count)
{
    auto* p = static_cast<unsigned char*>(dst);
    std::uint32_t v = value;
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(p + 4 * i, &v, 4);
}

void* Memcpy(void* dst, void const* src, std::size_t count)
{
    // memcpy with a count of 0 still requires valid pointers; callers pass null with 0.
    if (count == 0)
        return dst;
    return std::memcpy(dst, src, count);
}

int MemCmp(void const* a, void const* b, std::size_t count)
{
    if (count == 0)
        return 0;
    return std::memcmp(a, b, count);
}

void* MemChr(void* s, int c, std::size_t count)
{
    if (count == 0)
        return nullptr;
    return std::memchr(s, c, count);
}

void const* MemChr(void const* s, int c, std::size_t count)
{
    if (count == 0)
        return nullptr;
    return std::memchr(s, c, count);
}

} // namespace vnf
