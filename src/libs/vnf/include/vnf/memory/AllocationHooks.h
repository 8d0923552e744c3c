#pragma once
// The framework's and zlib's allocation entry points; all of them reach CustomAlloc and
// CustomFree, so they share the one heap front and its custom-allocator stack.
#include <cstddef>

#include "vnf/memory/CustomAllocator.h"

namespace vnf {
// Accepted and ignored by the allocation hooks.
enum MemHint : int {};
} // namespace vnf

void* VnfAlloc(std::size_t size);
void* VnfAlloc(std::size_t size, vnf::MemHint hint);
void VnfFree(void* p);

void* zlib_malloc(std::size_t size);
// count * size bytes, not cleared; null when the product overflows.
void* zlib_calloc(std::size_t count, std::size_t size);
void zlib_free(void* p);

// No accounting is kept: both report 0.
std::size_t GetSystemAllocatedMemory();
std::size_t GetMemoryPeak();
// The game calls these around the framework's initialisation; they do nothing.
void DisableMemoryRegister();
void EnableMemoryRegister();
