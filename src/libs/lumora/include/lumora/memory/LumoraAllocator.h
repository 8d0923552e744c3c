#pragma once
// A standard allocator over the engine heap (LumoraAlloc with the default hint), for containers
// whose storage must come from the engine's allocation hooks.
#include "lumora/memory/Memory.h"

#include <cstddef>
#include <new>

namespace lumora::memory {

template <class T>
struct LumoraAllocator {
    using value_type = T;

    LumoraAllocator() noexcept = default;
    template <class U>
    LumoraAllocator(const LumoraAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = LumoraAlloc(n * sizeof(T), EMH_DEFAULT);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { LumoraFree(p); }

    template <class U>
    bool operator==(const LumoraAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace lumora::memory
