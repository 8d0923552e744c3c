#pragma once
// Reference counting for objects that live with their data in one block: T derives from
// ISharedMemoryBlockHeader<T>, the count sits at the start of the block, and the release that
// brings it to 0 destroys T and frees the block. Blocks come from the engine heap through T's
// operator new (with optional extra bytes behind the object for its data),
// which is the process heap.
#include <atomic>
#include <cstddef>
#include <new>

namespace lumora {

template <class T>
class ISharedMemoryBlockHeader {
public:
    ISharedMemoryBlockHeader() noexcept : ReferenceCounter(0) {}
    ISharedMemoryBlockHeader(ISharedMemoryBlockHeader const&) noexcept : ReferenceCounter(0) {}
    ISharedMemoryBlockHeader& operator=(ISharedMemoryBlockHeader const&) noexcept { return *this; }

    int getReferenceCount() const noexcept { return ReferenceCounter.load(std::memory_order_relaxed); }

    // n references (n > 0) taken or given back in one locked operation, for a holder that hands
    // them out one by one. The drop that brings the count to 0 destroys as the last release does.
    void grabMany(int n) const noexcept { ReferenceCounter.fetch_add(n, std::memory_order_relaxed); }
    void dropMany(int n) const
    {
        if (ReferenceCounter.fetch_sub(n, std::memory_order_acq_rel) != n)
            return;
        T* self = const_cast<T*>(static_cast<T const*>(this));
        self->~T();
        ::operator delete(static_cast<void*>(self));
    }

    static void* operator new(std::size_t size) { return allocateBlock(size); }
    // new (extraBytes) T(...): the object followed by extraBytes of its own data.
    static void* operator new(std::size_t size, std::size_t extraBytes) { return allocateBlock(size + extraBytes); }
    static void operator delete(void* p) noexcept { ::operator delete(p); }

    friend void intrusive_ptr_add_ref(T const* p) noexcept
    {
        p->ISharedMemoryBlockHeader::ReferenceCounter.fetch_add(1, std::memory_order_relaxed);
    }

    friend void intrusive_ptr_release(T const* p)
    {
        if (p->ISharedMemoryBlockHeader::ReferenceCounter.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        T* self = const_cast<T*>(p);
        self->~T();
        ::operator delete(static_cast<void*>(self));
    }

protected:
    ~ISharedMemoryBlockHeader() = default;

private:
    static void* allocateBlock(std::size_t bytes) { return ::operator new(bytes); }

    mutable std::atomic<int> ReferenceCounter;
};

} // namespace lumora
