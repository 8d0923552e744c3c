#include "lumora/memory/Memory.h"

#include "vnf/memory/CustomAllocator.h"

#include <new>

// The hinted forms are the process's own operator new and delete (which end in CustomAlloc and
// never return null), so a block made with a hint can be freed with plain delete.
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

void* LumoraAlloc(std::size_t size, lumora::memory::E_MEMORY_HINT)
{
    return CustomAlloc(size);
}

void* LumoraAlloc(std::size_t size, lumora::memory::E_MEMORY_HINT, int, char const*, int)
{
    return CustomAlloc(size);
}

void LumoraFree(void* p)
{
    CustomFree(p);
}

void* lumora_malloc(std::size_t size)
{
    return LumoraAlloc(size, lumora::memory::EMH_DEFAULT);
}

void lumora_free(void* p)
{
    LumoraFree(p);
}
