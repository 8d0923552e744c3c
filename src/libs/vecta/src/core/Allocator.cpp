/*
 * Serves small blocks from pools, one per size class, and passes larger requests, or those a pool
 * can't meet, to SwfAlloc. A step table turns a size into its class, and a sized release repeats
 * that lookup. The pools hand out blocks only between initMemoryAllocator and
 * closeMemoryAllocator; blocks that outlive the close can still be released. The placement
 * operators at the end go through the same functions.
 */
#include "vecta/core/Allocator.h"

#include <cstring>
#include <new>

#include "vecta/core/GrowableUnitHeap.h"
#include "vecta/core/Log.h"
#include "vnf/memory/AllocationHooks.h"

namespace vecta {
namespace {

struct ClassSpec {
    unsigned unitSize;
    int units;
};

// The order must match the class numbers in kClassOfStep, and a unitSize has to map back to its
// own index, because init_heap finds the heap by looking up the size: 192 gives step 12, which
// holds class 4.
constexpr ClassSpec kClasses[kHeapClassCount] = {
    {16, 2048}, {32, 1024}, {64, 1024}, {128, 1024}, {192, 512}, {256, 512}, {320, 256}, {512, 256},
};

// Class by 16-byte step: entry k serves sizes 16(k-1)+1 .. 16k.
constexpr signed char kClassOfStep[33] = {
    0, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
    6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
};

GrowableUnitHeap s_heaps[kHeapClassCount];
bool s_initialized = false;

// Blocks still in use when the allocator closed keep their sub-heaps alive, so that their
// owners can release them later; a class goes once its last such block has come back.
bool releaseRetired(void* p)
{
    for (GrowableUnitHeap& heap : s_heaps) {
        if (heap.getHeapCount() > 0 && heap.releaseBlock(p)) {
            // Destroying sets the heap count to 0, so later calls skip this class and init_heap
            // can set it up again.
            if (heap.getUsedHeap() == 0)
                heap.destroy();
            return true;
        }
    }
    return false;
}

} // namespace

int heapClassOf(std::size_t size)
{
    if (size > kLargestPooledSize)
        return -1;
    // Rounds up to the 16-byte step: 100 gives 115 >> 4 = 7, so class 3 with 128-byte units. Size
    // 0 lands in class 0, and 512 gives 32, the last entry of the table.
    return kClassOfStep[(size + 15) >> 4];
}

GrowableUnitHeap& heapOfClass(int heapClass)
{
    return s_heaps[heapClass];
}

bool isMemoryAllocatorOpen()
{
    return s_initialized;
}

void init_heap(unsigned size, int units)
{
    int c = heapClassOf(size);
    if (c < 0)
        return;
    // A class still holding blocks from before the last close keeps its sub-heaps.
    if (s_heaps[c].getHeapCount() > 0)
        return;
    // No sub-heap exists after this; the first one is made on demand.
    s_heaps[c].init(static_cast<int>(size), units);
}

void initMemoryAllocator()
{
    if (s_initialized)
        return;
    for (ClassSpec const& spec : kClasses)
        init_heap(spec.unitSize, spec.units);
    s_initialized = true;
}

void closeMemoryAllocator()
{
    if (!s_initialized)
        return;
    for (GrowableUnitHeap& heap : s_heaps) {
        int used = heap.getUsedHeap();
        if (used > 0) {
            logMsg("warning: heap size=%d still has %d bytes used\n", heap.getUnitSize(), used);
            continue;
        }
        heap.destroy();
    }
    s_initialized = false;
}

void dumpMemoryAllocator()
{
    if (!s_initialized)
        return;
    constexpr double kMiB = 1048576.0;
    logMsg("vecta memory allocator:\n");
    double used = 0, peak = 0, total = 0;
    for (GrowableUnitHeap const& heap : s_heaps) {
        logMsg("  size: %d heaps: %d used:%.1f peak:%.1f tot:%.1f MB \n", heap.getUnitSize(),
               heap.getHeapCount(), heap.getUsedHeap() / kMiB, heap.getPeak() / kMiB,
               heap.getTotalHeap() / kMiB);
        used += heap.getUsedHeap();
        peak += heap.getPeak();
        total += heap.getTotalHeap();
    }
    logMsg("total: used:%.1f peak:%.1f tot:%.1f MB\n", used / kMiB, peak / kMiB, total / kMiB);
}

void* malloc_internal(std::size_t size, MemHint)
{
    int c = heapClassOf(size);
    if (s_initialized && c >= 0) {
        // Null here sends the request on to SwfAlloc, so a block of a pooled size may still lie
        // outside the pools. That is why releasing asks the heap whether it owns the pointer.
        if (void* p = s_heaps[c].acquireBlock(static_cast<int>(size)))
            return p;
    }
    return SwfAlloc(size, kMemHintDefault);
}

void* malloc_internal(std::size_t size, MemHint, char const* file, int line)
{
    int c = heapClassOf(size);
    if (s_initialized && c >= 0) {
        if (void* p = s_heaps[c].acquireBlock(static_cast<int>(size)))
            return p;
    }
    return SwfAlloc(size, kMemHintDefault, file, line);
}

void free_internal(void* p, std::size_t size)
{
    if (!p)
        return;
    // While closed, the size is ignored and the classes that still have sub-heaps are searched.
    // Blocks handed out before the first init came from SwfAlloc and go back there.
    if (!s_initialized) {
        if (!releaseRetired(p))
            SwfFree(p);
        return;
    }
    // Zero means the size is unknown, so the classes are asked in turn until one owns the block.
    if (size == 0) {
        for (GrowableUnitHeap& heap : s_heaps) {
            if (heap.releaseBlock(p))
                return;
        }
        SwfFree(p);
        return;
    }
    // Only one class is asked, so the size must fall in the class the block was taken from;
    // otherwise a pooled block would end up in SwfFree.
    int c = heapClassOf(size);
    if (c < 0 || !s_heaps[c].releaseBlock(p))
        SwfFree(p);
}

void* realloc_internal(void* p, std::size_t newSize, std::size_t oldSize, MemHint hint)
{
    return realloc_internal(p, newSize, oldSize, hint, nullptr, 0);
}

void* realloc_internal(void* p, std::size_t newSize, std::size_t oldSize, MemHint hint,
                       char const* file, int line)
{
    if (s_initialized && p) {
        int c = heapClassOf(oldSize);
        // The block stays put when both sizes share a class: growing from 40 to 60 bytes still
        // fits the 64-byte unit. The ownership test is needed because a block from SwfAlloc has no
        // such spare room.
        if (c >= 0 && c == heapClassOf(newSize) && s_heaps[c].isMemoryInHeap(p))
            return p;
    }
    void* q = file ? malloc_internal(newSize, hint, file, line) : malloc_internal(newSize, hint);
    if (p) {
        // Copying the smaller size keeps a shrink from overrunning q and a growth from reading
        // past p. An oldSize of 0 copies nothing.
        std::size_t n = oldSize < newSize ? oldSize : newSize;
        if (n > 0 && q)
            std::memcpy(q, p, n);
        free_internal(p, oldSize);
    }
    return q;
}

} // namespace vecta

void* operator new(std::size_t size, vecta::MemHint hint)
{
    return vecta::malloc_internal(size, hint);
}

void* operator new[](std::size_t size, vecta::MemHint hint)
{
    return vecta::malloc_internal(size, hint);
}

void* operator new(std::size_t size, vecta::MemHint hint, char const* file, int line)
{
    return vecta::malloc_internal(size, hint, file, line);
}

void* operator new[](std::size_t size, vecta::MemHint hint, char const* file, int line)
{
    return vecta::malloc_internal(size, hint, file, line);
}

// The delete forms receive no size, so they pass 0 and have the owner searched for. The language
// itself calls them only when a constructor throws after the matching new.
void operator delete(void* p, vecta::MemHint)
{
    vecta::free_internal(p, 0);
}

void operator delete[](void* p, vecta::MemHint)
{
    vecta::free_internal(p, 0);
}

void operator delete(void* p, vecta::MemHint, char const*, int)
{
    vecta::free_internal(p, 0);
}

void operator delete[](void* p, vecta::MemHint, char const*, int)
{
    vecta::free_internal(p, 0);
}
