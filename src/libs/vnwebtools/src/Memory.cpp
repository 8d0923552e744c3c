#include "vnwebtools/Memory.h"

#include <cstdlib>

extern "C" {

void* VnwtAlloc(std::size_t size, int, char const*, char const*, int)
{
    // A zero-byte request still gets a block of its own, so it can be told from a failure.
    return std::malloc(size ? size : 1);
}

void VnwtFree(void* block)
{
    std::free(block);
}

void* VnwtRealloc(void* block, std::size_t size, int, char const*, char const*, int)
{
    return std::realloc(block, size ? size : 1);
}

} // extern "C"
