#pragma once
// Every object, buffer and container of the sound engine lives in memory from AudexAlloc and
// is built in place; it dies by an explicit destructor call and AudexFree.
#include <cstddef>
#include <new>
#include <utility>

#include "vnf/memory/AllocationHooks.h"

namespace audex {

enum AudexMemHint : int { AUDEX_MEM_DEFAULT = 0 };

template <class T, class... Args>
T* New(Args&&... args)
{
    void* p = AudexAlloc(sizeof(T), AUDEX_MEM_DEFAULT);
    if (!p)
        return nullptr;
    return new (p) T(std::forward<Args>(args)...);
}

template <class T>
void Delete(T* p)
{
    if (!p)
        return;
    p->~T();
    AudexFree(p);
}

// Standard-library allocator over the engine's hooks.
template <class T>
struct AudexAllocator {
    using value_type = T;
    AudexAllocator() = default;
    template <class U>
    AudexAllocator(AudexAllocator<U> const&) noexcept {}
    T* allocate(std::size_t n)
    {
        void* p = AudexAlloc(n * sizeof(T), AUDEX_MEM_DEFAULT);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { AudexFree(p); }
    template <class U>
    bool operator==(AudexAllocator<U> const&) const noexcept { return true; }
};

} // namespace audex
