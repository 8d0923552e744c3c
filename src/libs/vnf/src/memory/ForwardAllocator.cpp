/*
 * Hands out memory from one contiguous arena by moving a cursor forward, so an allocation costs an
 * addition and a compare-exchange instead of a search. The arena is either obtained through
 * CustomAlloc and given back in the destructor, or a caller's buffer that remains the caller's.
 * Concurrent Alloc calls share the cursor, and the size queries derive their figures from it.
 * Single blocks are not given back.
 */
#include "vnf/memory/ForwardAllocator.h"

#if defined(__SANITIZE_ADDRESS__)
#define VN_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VN_ARENA_POISON 1
#endif
#endif

#if defined(VN_ARENA_POISON)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kAlign = ForwardAllocator::kAlignment;

// Needs kAlign to be a power of two: with 16, 17 becomes 32 and 32 stays 32.
std::uintptr_t AlignUp(std::uintptr_t v)
{
    return (v + (kAlign - 1)) & ~static_cast<std::uintptr_t>(kAlign - 1);
}

} // namespace

// Under AddressSanitizer the unused part of the arena and the padding behind each block are
// poisoned, so a block overrun is reported as it would be for a heap block.

ForwardAllocator::ForwardAllocator(std::size_t size)
    : owned(true), block(nullptr), capacity(0), cursor(0)
{
    // Rounded up, so that the arena holds all it claims to hold.
    std::size_t rounded = AlignUp(size);
    // A size near the maximum wraps to a small value in AlignUp. The block then stays null and
    // Alloc returns null.
    if (rounded < size)
        return;
    block = static_cast<unsigned char*>(CustomAlloc(rounded));
    if (block)
        capacity = size;
    cursor.store(AlignUp(reinterpret_cast<std::uintptr_t>(block)), std::memory_order_relaxed);
    ARENA_POISON(block, capacity);
}

ForwardAllocator::ForwardAllocator(void* buffer, std::size_t size)
    : owned(false), block(static_cast<unsigned char*>(buffer)), capacity(buffer ? size : 0),
      cursor(AlignUp(reinterpret_cast<std::uintptr_t>(buffer)))
{
    ARENA_POISON(block, capacity);
}

ForwardAllocator::~ForwardAllocator()
{
    Unregister();
    // A caller's buffer outlives the arena, so it must not stay poisoned.
    ARENA_UNPOISON(block, capacity);
    if (owned && block)
        CustomFree(block);
}

void* ForwardAllocator::Alloc(std::size_t size)
{
    if (!block)
        return nullptr;
    std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + capacity;
    std::uintptr_t start = cursor.load(std::memory_order_relaxed);
    std::uintptr_t next;
    // A failed exchange reloads start, so the bounds are checked again for the new cursor.
    // Comparing size with end - start avoids an overflow in start + size.
    do {
        if (start > end || size > end - start)
            return nullptr;
        next = AlignUp(start + size);
        if (next > end)
            next = end;
    } while (!cursor.compare_exchange_weak(start, next, std::memory_order_relaxed));
    ARENA_UNPOISON(reinterpret_cast<void*>(start), size);
    return reinterpret_cast<void*>(start);
}

void ForwardAllocator::Free(void*) {}

bool ForwardAllocator::Owns(void const* p) const
{
    std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t b = reinterpret_cast<std::uintptr_t>(block);
    return block && a >= b && a - b < capacity;
}

void ForwardAllocator::GetBounds(void const*& begin, void const*& end) const
{
    begin = block;
    end = block ? block + capacity : block;
}

std::size_t ForwardAllocator::GetAllocatedSize() const
{
    if (!block)
        return 0;
    std::uintptr_t c = cursor.load(std::memory_order_relaxed);
    std::uintptr_t b = reinterpret_cast<std::uintptr_t>(block);
    // In a tiny misaligned buffer the first aligned cursor can already lie past the end.
    return c > b + capacity ? capacity : c - b;
}

std::size_t ForwardAllocator::GetRemainingSize() const
{
    return capacity - GetAllocatedSize();
}
