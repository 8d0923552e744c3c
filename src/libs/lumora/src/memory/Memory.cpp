#include "lumora/memory/Memory.h"

#include <cstdlib>
#include <new>

// The hinted forms are the process's own operator new and delete, so a block made with a hint
// can be freed with plain delete (and a sanitizer sees matching pairs).
void* operator new(std::size_t size, lumora::memory::E_MEMORY_HINT)
{
    return ::operator new(size);
}

void* operator new[](std::size_t size, lumora::memory::E_MEMORY_HINT)
{
    return ::operator new[](size);
}

void* operator new(std::size_t size, lumora::memory::E_MEMORY_HINT, int, char const*, int)
{
    return ::operator new(size);
}

void* operator new[](std::size_t size, lumora::memory::E_MEMORY_HINT, int, char const*, int)
{
    return ::operator new[](size);
}

void operator delete(void* p, lumora::memory::E_MEMORY_HINT) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, lumora::memory::E_MEMORY_HINT) noexcept
{
    ::operator delete[](p);
}

void operator delete(void* p, lumora::memory::E_MEMORY_HINT, int, char const*, int) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, lumora::memory::E_MEMORY_HINT, int, char const*, int) noexcept
{
    ::operator delete[](p);
}

void* lumora_malloc(std::size_t size)
{
    return size == 0 ? nullptr : std::malloc(size);
}

void lumora_free(void* p)
{
    std::free(p);
}
