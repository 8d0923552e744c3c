#include "vnf/memory/CustomAllocator.h"

#include <malloc.h>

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
// is usable on any thread at any moment (before main, during thread teardown), and reading it
// needs no initialisation guard.
struct AllocatorStack {
    CustomAllocator* items[kMaxDepth];
    unsigned depth;
    unsigned overflow; // pushes refused, still to be popped
};
constinit thread_local AllocatorStack g_customAllocators = {};

// Allocators that may own blocks. Every free of the process compares its address with the
// envelope of their bounds, [low, high): with no allocator alive the envelope is empty (low is
// the highest address), so the first comparison sends every block to the C heap; with some
// alive, heap addresses outside it cost one more comparison at most (the game keeps the
// resource table's arena alive for the whole session). Written only under gRegistryLock, when
// an allocator is first pushed or destroyed, so the line stays shared between the cores.
//
// Why a free can read these without the lock: a block made by an allocator reaches the freeing
// thread after the allocator's registration (through whatever handed the block over), so the
// loads see the registration or something later. While an allocator is alive every value
// stored in low is at most its begin and every value in high at least its end, so a free
// racing the registration or removal of another allocator cannot miss it, whichever mix of old
// and new values it reads. A heap address compared with a stale envelope at worst takes the
// slower path below, which decides exactly.
constexpr int kMaxRegistered = 32;
constexpr std::uintptr_t kNoAddress = ~std::uintptr_t{0};

struct alignas(64) FreeRoute {
    std::atomic<std::uintptr_t> low{kNoAddress}; // lowest begin among the allocators
    std::atomic<std::uintptr_t> high{0};         // highest end among them
};
constinit FreeRoute gRoute;

struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    CustomAllocator* owner = nullptr; // under gRegistryLock
};

alignas(64) constinit vnf::SpinLock gRegistryLock;
alignas(64) constinit Slot gSlots[kMaxRegistered];
constinit std::atomic<int> gSlotsUsed{0}; // slots that may hold bounds (high-water mark)

[[gnu::noinline]] void* AllocSlow(std::size_t size);
[[gnu::noinline]] void FreeSlow(void* p);

// Per-thread cache of small heap blocks ahead of malloc, as the Flash player's pools keep one:
// a block freed on a thread is handed out again by that thread's next allocation of its class,
// without a call into the C heap. Class c holds blocks whose usable size is at least 16c + 8
// bytes (the capacities of the C heap's small chunks), so a request takes class (size + 7) / 16.
// The blocks stay the C heap's (a cached block is one malloc made), so they are 16-byte aligned
// and any thread may free them into its own cache; a thread empties its cache when it ends.
// Off under AddressSanitizer, whose quarantine of freed blocks finds use after free only when
// every free reaches it.
#if defined(__SANITIZE_ADDRESS__)
#define VNF_BLOCK_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VNF_BLOCK_CACHE 0
#endif
#endif
#ifndef VNF_BLOCK_CACHE
#define VNF_BLOCK_CACHE 1
#endif

#if VNF_BLOCK_CACHE
constexpr unsigned kCacheClasses = 10; // class 0 (8 bytes and less) stays empty
constexpr std::size_t kCachedMost = 16 * (kCacheClasses - 1) + 8;
constexpr std::uint8_t kCachedPerClass = 32;

struct BlockCache {
    void* heads[kCacheClasses];
    std::uint8_t counts[kCacheClasses];
    std::uint8_t limit;  // 0 until the thread's cache is set up, and again once it ends
    std::uint8_t closed; // the thread is ending: frees go to the heap
};
constinit thread_local BlockCache g_blockCache = {};

[[gnu::noinline]] void CacheOrFreeSlow(void* p, unsigned c);

inline void* TakeCached(std::size_t size)
{
    if (size <= kCachedMost) {
        const unsigned c = static_cast<unsigned>((size + 7) >> 4);
        if (void* p = g_blockCache.heads[c]) {
            g_blockCache.heads[c] = *static_cast<void**>(p);
            --g_blockCache.counts[c];
            return p;
        }
    }
    return nullptr;
}

// A heap block (no allocator owns it): into this thread's cache, or back to the heap.
inline void CacheOrFree(void* p)
{
    if (p != nullptr) {
        const std::size_t usable = malloc_usable_size(p);
        if (usable - 24 <= kCachedMost - 24) {
            const unsigned c = static_cast<unsigned>((usable - 8) >> 4);
            if (g_blockCache.counts[c] < g_blockCache.limit) [[likely]] {
                *static_cast<void**>(p) = g_blockCache.heads[c];
                g_blockCache.heads[c] = p;
                ++g_blockCache.counts[c];
                return;
            }
            CacheOrFreeSlow(p, c);
            return;
        }
    }
    std::free(p);
}
#else
inline void* TakeCached(std::size_t)
{
    return nullptr;
}

inline void CacheOrFree(void* p)
{
    std::free(p);
}
#endif

// The path of nearly every allocation: nothing pushed on this thread. malloc(0) in this C
// library gives a distinct block, as operator new needs; a null result (failure, or a C
// library that answers 0 bytes with null) goes to the slow path, which retries.
inline void* NewBlock(std::size_t size)
{
    if (g_customAllocators.depth == 0) [[likely]] {
        if (void* p = TakeCached(size))
            return p;
        if (void* p = std::malloc(size)) [[likely]]
            return p;
    }
    return AllocSlow(size);
}

inline void FreeBlock(void* p)
{
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    if (address < gRoute.low.load(std::memory_order_relaxed)) [[likely]] {
        CacheOrFree(p);
        return;
    }
    if (address >= gRoute.high.load(std::memory_order_relaxed)) [[likely]] {
        CacheOrFree(p);
        return;
    }
    FreeSlow(p);
}

#if VNF_BLOCK_CACHE
// Gives the cached blocks of an ending thread back to the heap; frees after it bypass the cache.
struct BlockCacheCloser {
    ~BlockCacheCloser()
    {
        g_blockCache.limit = 0;
        g_blockCache.closed = 1;
        for (unsigned c = 0; c < kCacheClasses; ++c) {
            while (void* p = g_blockCache.heads[c]) {
                g_blockCache.heads[c] = *static_cast<void**>(p);
                std::free(p);
            }
            g_blockCache.counts[c] = 0;
        }
    }
};

// A full class, or the first block cached on this thread (which sets the cache up).
void CacheOrFreeSlow(void* p, unsigned c)
{
    if (g_blockCache.limit == 0 && !g_blockCache.closed) {
        // Made on the thread's first cached block; its destructor runs when the thread ends.
        static thread_local BlockCacheCloser closer;
        (void)closer;
        g_blockCache.limit = kCachedPerClass;
        if (g_blockCache.counts[c] < g_blockCache.limit) {
            *static_cast<void**>(p) = g_blockCache.heads[c];
            g_blockCache.heads[c] = p;
            ++g_blockCache.counts[c];
            return;
        }
    }
    std::free(p);
}
#endif

// Arena in force (or a null from malloc): the top allocator first, the C heap when it refuses,
// then the new-handler loop. A throwing operator new never returns null, and 0 bytes still
// give a distinct block.
void* AllocSlow(std::size_t size)
{
    if (size == 0)
        size = 1;
    for (;;) {
        unsigned depth = g_customAllocators.depth;
        if (depth != 0) {
            if (void* p = g_customAllocators.items[depth - 1]->Alloc(size))
                return p;
            // The allocator is full or refuses the size: the heap serves it, and CustomFree
            // will send it back there because no allocator owns it.
        }
        if (void* p = std::malloc(size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

// CustomAlloc with an allocator pushed on this thread; null when neither it nor the heap can.
[[gnu::noinline]] void* ArenaAlloc(std::size_t size)
{
    unsigned depth = g_customAllocators.depth;
    if (void* p = g_customAllocators.items[depth - 1]->Alloc(size))
        return p;
    return std::malloc(size);
}

void* AlignedAllocOrThrow(std::size_t size, std::align_val_t align)
{
    std::size_t a = static_cast<std::size_t>(align);
    if (a <= 16)
        return NewBlock(size);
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
    // Under gRegistryLock. Each value stored covers every allocator registered at the time.
    static void PublishRoute()
    {
        std::uintptr_t low = kNoAddress;
        std::uintptr_t high = 0;
        for (int i = 0; i < kMaxRegistered; ++i) {
            std::uintptr_t begin = gSlots[i].begin.load(std::memory_order_relaxed);
            std::uintptr_t end = gSlots[i].end.load(std::memory_order_relaxed);
            // An arena without a block owns nothing and must not widen the envelope.
            if (!gSlots[i].owner || begin >= end)
                continue;
            if (begin < low)
                low = begin;
            if (end > high)
                high = end;
        }
        gRoute.low.store(low, std::memory_order_relaxed);
        gRoute.high.store(high, std::memory_order_relaxed);
    }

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
            PublishRoute();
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
        PublishRoute();
    }

    static void FreeToOwner(void* p)
    {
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

namespace {

// An address inside the envelope: compare it with each allocator's bounds without the lock;
// only one inside some bounds takes the lock and asks the allocators themselves.
void FreeSlow(void* p)
{
    if (!p)
        return;
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    int used = gSlotsUsed.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i) {
        std::uintptr_t begin = gSlots[i].begin.load(std::memory_order_acquire);
        std::uintptr_t end = gSlots[i].end.load(std::memory_order_acquire);
        if (address - begin < end - begin) {
            CustomAllocatorRegistry::FreeToOwner(p);
            return;
        }
    }
    CacheOrFree(p);
}

} // namespace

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
    if (size == 0)
        return nullptr;
    if (g_customAllocators.depth != 0) [[unlikely]]
        return ArenaAlloc(size);
    if (void* p = TakeCached(size))
        return p;
    return std::malloc(size);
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
    return NewBlock(size);
}

void* operator new[](std::size_t size)
{
    return NewBlock(size);
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return NewBlock(size);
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
