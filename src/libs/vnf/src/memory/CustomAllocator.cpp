#include "vnf/memory/CustomAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "vnf/thread/SpinLock.h"

// Referenced by a link option of the framework library, so that this object (and with it the
// replacement of the global operator new and delete) is part of every program that links the
// framework, whether or not the program calls anything here by name.
extern "C" const int vnfAllocationHooks = 1;

namespace {

constexpr unsigned kMaxDepth = 32;

// Per-thread allocator stack. Plain zero-initialised data: no constructor, no destructor, so it
// is usable on any thread at any moment (before main, during thread teardown).
struct AllocatorStack {
    CustomAllocator* items[kMaxDepth];
    unsigned depth;
    unsigned overflow; // pushes refused, still to be popped
};
constinit thread_local AllocatorStack g_customAllocators = {};

// Allocators that may own blocks. A free compares its address with the published bounds
// without a lock (the arena of the game's resource table lives for the whole session, so this
// is the path of every free); only an address inside some bounds takes the lock and asks the
// allocators themselves.
constexpr int kMaxRegistered = 32;

struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    CustomAllocator* owner = nullptr; // under gRegistryLock
};

constinit vnf::SpinLock gRegistryLock;
constinit Slot gSlots[kMaxRegistered];
constinit std::atomic<int> gSlotsUsed{0}; // slots that may hold bounds (high-water mark)

inline void* AllocBlock(std::size_t size)
{
    if (size == 0)
        return nullptr;
    unsigned depth = g_customAllocators.depth;
    if (depth != 0) [[unlikely]] {
        if (void* p = g_customAllocators.items[depth - 1]->Alloc(size))
            return p;
        // The allocator is full or refuses the size: the heap serves it, and CustomFree will
        // send it back there because no allocator owns it.
    }
    return std::malloc(size);
}

[[gnu::noinline]] void* AllocRetry(std::size_t size)
{
    for (;;) {
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
        if (void* p = AllocBlock(size))
            return p;
    }
}

inline void* AllocOrThrow(std::size_t size)
{
    // A throwing operator new never returns null; 0 bytes still gives a distinct block.
    if (size == 0) [[unlikely]]
        size = 1;
    if (void* p = AllocBlock(size)) [[likely]]
        return p;
    return AllocRetry(size);
}

void* AlignedAllocOrThrow(std::size_t size, std::align_val_t align)
{
    std::size_t a = static_cast<std::size_t>(align);
    if (a <= 16)
        return AllocOrThrow(size);
    if (size == 0)
        size = 1;
    // Wider alignments come from the C heap directly; CustomFree sends them back there.
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, a, size) == 0)
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

struct CustomAllocatorRegistry {
    // False when the registry is full.
    static bool Add(CustomAllocator* a)
    {
        vnf::LockGuard<vnf::SpinLock> guard(gRegistryLock);
        if (a->mRegistered)
            return true;
        for (int i = 0; i < kMaxRegistered; ++i) {
            Slot& slot = gSlots[i];
            if (slot.owner)
                continue;
            void const* begin = nullptr;
            void const* end = nullptr;
            a->GetBounds(begin, end);
            slot.owner = a;
            slot.begin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_release);
            slot.end.store(reinterpret_cast<std::uintptr_t>(end), std::memory_order_release);
            if (gSlotsUsed.load(std::memory_order_relaxed) <= i)
                gSlotsUsed.store(i + 1, std::memory_order_release);
            a->mRegistered = true;
            return true;
        }
        return false;
    }

    static void Remove(CustomAllocator* a)
    {
        vnf::LockGuard<vnf::SpinLock> guard(gRegistryLock);
        if (!a->mRegistered)
            return;
        for (int i = 0; i < kMaxRegistered; ++i) {
            Slot& slot = gSlots[i];
            if (slot.owner != a)
                continue;
            slot.begin.store(0, std::memory_order_release);
            slot.end.store(0, std::memory_order_release);
            slot.owner = nullptr;
        }
        a->mRegistered = false;
    }

    [[gnu::noinline]] static void FreeToOwner(void* p)
    {
        if (!p)
            return;
        {
            vnf::LockGuard<vnf::SpinLock> guard(gRegistryLock);
            int used = gSlotsUsed.load(std::memory_order_relaxed);
            for (int i = 0; i < used; ++i) {
                CustomAllocator* a = gSlots[i].owner;
                if (a && a->Owns(p)) {
                    a->Free(p);
                    return;
                }
            }
        }
        std::free(p);
    }
};

void CustomAllocator::GetBounds(void const*& begin, void const*& end) const
{
    begin = nullptr;
    end = reinterpret_cast<void const*>(~std::uintptr_t{0});
}

CustomAllocator::~CustomAllocator()
{
    Unregister();
}

void CustomAllocator::Unregister()
{
    CustomAllocatorRegistry::Remove(this);
}

void* CustomAlloc(std::size_t size)
{
    return AllocBlock(size);
}

// Kept small enough to inline into every operator delete: with no allocator registered, a free
// is one load and a jump to the C heap; with some, a bounds check each.
static inline void FreeBlock(void* p)
{
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    int used = gSlotsUsed.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i) {
        std::uintptr_t begin = gSlots[i].begin.load(std::memory_order_acquire);
        std::uintptr_t end = gSlots[i].end.load(std::memory_order_acquire);
        if (address - begin < end - begin) [[unlikely]] {
            CustomAllocatorRegistry::FreeToOwner(p);
            return;
        }
    }
    std::free(p);
}

void CustomFree(void* p)
{
    FreeBlock(p);
}

void PushCustomAllocator(CustomAllocator* allocator)
{
    if (!allocator)
        return;
    if (!CustomAllocatorRegistry::Add(allocator)) {
        // Its blocks could not be told from heap blocks: keep allocating from what is in force.
        std::fputs("PushCustomAllocator: too many allocators, push ignored\n", stderr);
        ++g_customAllocators.overflow;
        return;
    }
    if (g_customAllocators.overflow != 0 || g_customAllocators.depth == kMaxDepth) {
        // Too deep: keep allocating from the allocator in force, but keep the pops balanced.
        ++g_customAllocators.overflow;
        std::fputs("PushCustomAllocator: allocator stack full, push ignored\n", stderr);
        return;
    }
    g_customAllocators.items[g_customAllocators.depth++] = allocator;
}

void PopCustomAllocator()
{
    if (g_customAllocators.overflow != 0)
        --g_customAllocators.overflow;
    else if (g_customAllocators.depth != 0)
        --g_customAllocators.depth;
}

CustomAllocator* GetCustomAllocator()
{
    return g_customAllocators.depth != 0 ? g_customAllocators.items[g_customAllocators.depth - 1] : nullptr;
}

// Every form of the global operator new and delete, so that no block crosses allocators.

void* operator new(std::size_t size)
{
    return AllocOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return AllocOrThrow(size);
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return AllocOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return AllocOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new(std::size_t size, std::align_val_t align)
{
    return AlignedAllocOrThrow(size, align);
}

void* operator new[](std::size_t size, std::align_val_t align)
{
    return AlignedAllocOrThrow(size, align);
}

void* operator new(std::size_t size, std::align_val_t align, std::nothrow_t const&) noexcept
{
    try {
        return AlignedAllocOrThrow(size, align);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::align_val_t align, std::nothrow_t const&) noexcept
{
    try {
        return AlignedAllocOrThrow(size, align);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    FreeBlock(p);
}

void operator delete[](void* p) noexcept
{
    FreeBlock(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    FreeBlock(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    FreeBlock(p);
}

void operator delete(void* p, std::nothrow_t const&) noexcept
{
    FreeBlock(p);
}

void operator delete[](void* p, std::nothrow_t const&) noexcept
{
    FreeBlock(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    FreeBlock(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    FreeBlock(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    FreeBlock(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    FreeBlock(p);
}

void operator delete(void* p, std::align_val_t, std::nothrow_t const&) noexcept
{
    FreeBlock(p);
}

void operator delete[](void* p, std::align_val_t, std::nothrow_t const&) noexcept
{
    FreeBlock(p);
}
