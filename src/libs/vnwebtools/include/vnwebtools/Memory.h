#pragma once
// Allocation hooks of the web tools. Every object, byte buffer and container node of the library
// comes from these C-linkage hooks (over the C allocator), so an embedding program can route the
// library's memory apart from its own. Objects are built in place and torn down with Destruct.
#include <cstddef>
#include <new>
#include <utility>

namespace vnwt {

enum MemHint : int {
    MEMHINT_WEBTOOLS = 4,
};

} // namespace vnwt

extern "C" {
void* VnwtAlloc(std::size_t size, int hint, char const* file, char const* function, int line);
void VnwtFree(void* block);
void* VnwtRealloc(void* block, std::size_t size, int hint, char const* file, char const* function,
                  int line);
}

namespace vnwt {

// Builds a T in a block from VnwtAlloc; null when the block cannot be had.
template <class T, class... Args>
T* New(Args&&... args)
{
    void* block = VnwtAlloc(sizeof(T), MEMHINT_WEBTOOLS, __FILE__, __func__, __LINE__);
    if (!block)
        return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

// Runs the (virtual) destructor in place without releasing the block.
template <class T>
void Destruct(T* object)
{
    if (object)
        object->~T();
}

// Destroys an object made by New and releases its block.
template <class T>
void Delete(T* object)
{
    if (!object)
        return;
    Destruct(object);
    VnwtFree(const_cast<void*>(static_cast<void const*>(object)));
}

// Standard-container allocator over the hooks.
template <class T, int Hint = MEMHINT_WEBTOOLS>
class SAllocator {
public:
    using value_type = T;
    template <class U>
    struct rebind {
        using other = SAllocator<U, Hint>;
    };

    SAllocator() noexcept = default;
    template <class U>
    SAllocator(SAllocator<U, Hint> const&) noexcept {}

    T* allocate(std::size_t n) { return internal_new(n); }
    void deallocate(T* p, std::size_t) noexcept { VnwtFree(p); }

    T* internal_new(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* block = VnwtAlloc(n * sizeof(T), Hint, __FILE__, __func__, __LINE__);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    template <class U>
    bool operator==(SAllocator<U, Hint> const&) const noexcept { return true; }
};

} // namespace vnwt
