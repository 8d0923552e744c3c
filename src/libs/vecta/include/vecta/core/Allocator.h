#pragma once
// The Flash player's allocator: eight pools of fixed-size units (16 to 512 bytes) in front of
// the host hooks SwfAlloc and SwfFree. No block carries a header, so a release needs the size
// the block was asked with, or 0 to have the classes searched by address. Single-threaded.
#include <cstddef>
#include <new>
#include <type_traits>

namespace vecta {

enum MemHint : int {
    kMemHintDefault = 0,
    kMemHintHeap = 1, // storage of a pool's sub-heap
};

class GrowableUnitHeap;

constexpr int kHeapClassCount = 8;
constexpr unsigned kLargestPooledSize = 512;

// The class of a request (0 to 7), or -1 above 512 bytes; 0 bytes belong to class 0.
int heapClassOf(std::size_t size);

void initMemoryAllocator();
void closeMemoryAllocator();
void dumpMemoryAllocator();
bool isMemoryAllocatorOpen();
void init_heap(unsigned size, int units);
// The pool of a class, for statistics and tests.
GrowableUnitHeap& heapOfClass(int heapClass);

void* malloc_internal(std::size_t size, MemHint hint = kMemHintDefault);
void* malloc_internal(std::size_t size, MemHint hint, char const* file, int line);
// size is what the block was asked with, or 0 when the caller does not know it.
void free_internal(void* p, std::size_t size);
void* realloc_internal(void* p, std::size_t newSize, std::size_t oldSize,
                       MemHint hint = kMemHintDefault);
void* realloc_internal(void* p, std::size_t newSize, std::size_t oldSize, MemHint hint,
                       char const* file, int line);

// Creates T in library storage; library objects die through destroy (or RefCounted::dropRef).
template <class T, class... Args>
T* create(Args&&... args)
{
    void* p = malloc_internal(sizeof(T));
    return new (p) T(static_cast<Args&&>(args)...);
}

template <class T>
void destroy(T* object)
{
    if (!object)
        return;
    void* storage;
    if constexpr (std::is_polymorphic_v<T>)
        storage = dynamic_cast<void*>(object);
    else
        storage = static_cast<void*>(object);
    object->~T();
    free_internal(storage, 0);
}

} // namespace vecta

void* operator new(std::size_t size, vecta::MemHint hint);
void* operator new[](std::size_t size, vecta::MemHint hint);
void* operator new(std::size_t size, vecta::MemHint hint, char const* file, int line);
void* operator new[](std::size_t size, vecta::MemHint hint, char const* file, int line);
// Matching forms, used only when a constructor throws.
void operator delete(void* p, vecta::MemHint hint);
void operator delete[](void* p, vecta::MemHint hint);
void operator delete(void* p, vecta::MemHint hint, char const* file, int line);
void operator delete[](void* p, vecta::MemHint hint, char const* file, int line);
