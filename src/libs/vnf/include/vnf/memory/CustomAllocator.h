#pragma once
// The process heap front. Every allocation of the process (global operator new and delete in
// all their forms, the libraries' entry points, the zlib callbacks) ends in CustomAlloc and
// CustomFree. CustomAlloc takes from the custom allocator on top of the calling thread's stack,
// or from the C heap when that stack is empty. CustomFree finds the allocator that owns the
// block by its address, so a block may be freed on any thread and at any time: one made by an
// arena goes back to that arena, anything else to the C heap.
//
// Blocks are 16-byte aligned. CustomAlloc(0) gives null; a failure gives null.
#include <cstddef>

class CustomAllocator {
public:
    CustomAllocator() = default;
    CustomAllocator(CustomAllocator const&) = delete;
    CustomAllocator& operator=(CustomAllocator const&) = delete;
    virtual ~CustomAllocator();

    // Null when the allocator cannot serve the request; CustomAlloc then uses the C heap.
    virtual void* Alloc(std::size_t size) = 0;
    virtual void Free(void* p) = 0;
    // True when p lies in memory this allocator handed out. Called under the process's
    // allocator lock, from any thread; must not allocate or free.
    virtual bool Owns(void const* p) const = 0;
    // Addresses outside [begin, end) are never this allocator's; frees of them skip it without
    // a lock. The default covers everything. Read once, when the allocator is first pushed.
    virtual void GetBounds(void const*& begin, void const*& end) const;

protected:
    // Derived destructors call this first, before their memory goes away, so that no free
    // on another thread asks a half-destroyed allocator.
    void Unregister();

private:
    friend struct CustomAllocatorRegistry;
    bool mRegistered = false;
};

void* CustomAlloc(std::size_t size);
void CustomFree(void* p);

// The stack is per thread: pushing an arena on one thread never redirects the allocations of
// another (library threads included). Pushes and pops are nested; popping an empty stack does
// nothing. An allocator stays known to CustomFree from its first push until it is destroyed.
void PushCustomAllocator(CustomAllocator* allocator);
void PopCustomAllocator();

// The allocator on top of the calling thread's stack, or null.
CustomAllocator* GetCustomAllocator();
