#pragma once
// The allocation entry points of the framework, the sound engine, the Flash player and zlib;
// all of them reach CustomAlloc and CustomFree, so they share the one heap front and its
// custom-allocator stack. Hints and source locations are accepted and ignored.
#include <cstddef>

#include "vnf/memory/CustomAllocator.h"

namespace vnf {
// Accepted and ignored by the allocation hooks.
enum MemHint : int {};
} // namespace vnf

// The sound engine and the Flash player define their hint values; the hooks only pass them.
namespace audex {
enum AudexMemHint : int;
} // namespace audex
namespace vecta {
enum MemHint : int;
} // namespace vecta

void* VnfAlloc(std::size_t size);
void* VnfAlloc(std::size_t size, vnf::MemHint hint);
void VnfFree(void* p);

void* AudexAlloc(std::size_t size);
void* AudexAlloc(std::size_t size, audex::AudexMemHint hint);
void* AudexAlloc(std::size_t size, char const* file, char const* function, int line);
void* AudexAlloc(std::size_t size, audex::AudexMemHint hint, char const* file,
                 char const* function, int line);
void AudexFree(void* p);

void* SwfAlloc(std::size_t size, vecta::MemHint hint);
void* SwfAlloc(std::size_t size, vecta::MemHint hint, char const* file, int line);
void SwfFree(void* p);
void SwfFree(void* p, vecta::MemHint hint);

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
