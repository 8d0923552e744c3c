#pragma once
// Fills and copies used in place of the C library's. The 16- and 32-bit fills take an element
// count and accept destinations at any alignment.
#include <cstddef>

namespace vnf {

void Memset8(void* dst, unsigned char value, std::size_t count);
void Memset(void* dst, int value, std::size_t count);
void Memset16(void* dst, unsigned short value, std::size_t count);
void Memset32(void* dst, unsigned value, std::size_t count);
void* Memcpy(void* dst, void const* src, std::size_t count);
int MemCmp(void const* a, void const* b, std::size_t count);
void* MemChr(void* s, int c, std::size_t count);
void const* MemChr(void const* s, int c, std::size_t count);

} // namespace vnf
