/*
 * Routes the allocation functions of several libraries to CustomAlloc and CustomFree, dropping
 * hints, names and line numbers. Blocks from one family can therefore be released through another,
 * and a failed or zero-byte request gives null.
 */
#include "vnf/memory/AllocationHooks.h"

#include <limits>

void* VnfAlloc(std::size_t size)
{
    return CustomAlloc(size);
}

void* VnfAlloc(std::size_t size, vnf::MemHint)
{
    return CustomAlloc(size);
}

void VnfFree(void* p)
{
    CustomFree(p);
}

void* AudexAlloc(std::size_t size)
{
    return CustomAlloc(size);
}

void* AudexAlloc(std::size_t size, audex::AudexMemHint)
{
    return CustomAlloc(size);
}

void* AudexAlloc(std::size_t size, char const*, char const*, int)
{
    return CustomAlloc(size);
}

void* AudexAlloc(std::size_t size, audex::AudexMemHint, char const*, char const*, int)
{
    return CustomAlloc(size);
}

void AudexFree(void* p)
{
    CustomFree(p);
}

void* SwfAlloc(std::size_t size, vecta::MemHint)
{
    return CustomAlloc(size);
}

void* SwfAlloc(std::size_t size, vecta::MemHint, char const*, int)
{
    return CustomAlloc(size);
}

void SwfFree(void* p)
{
    CustomFree(p);
}

void SwfFree(void* p, vecta::MemHint)
{
    CustomFree(p);
}

void* zlib_malloc(std::size_t size)
{
    return CustomAlloc(size);
}

void* zlib_calloc(std::size_t count, std::size_t size)
{
    // Dividing detects a product that would overflow without computing it. The size test comes
    // first to avoid dividing by zero.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size)
        return nullptr;
    return CustomAlloc(count * size);
}

void zlib_free(void* p)
{
    CustomFree(p);
}

// Nothing is counted here, so both figures are constant.
std::size_t GetSystemAllocatedMemory()
{
    return 0;
}

std::size_t GetMemoryPeak()
{
    return 0;
}

void DisableMemoryRegister() {}

void EnableMemoryRegister() {}
