#pragma once
// Cells for the objects a database scene is built of (its nodes and meshes). A scene of
// thousands of nodes is built and taken down as a whole, again and again as levels come and
// go; from the C heap every node costs a slow allocation. Objects up to MaxCellSize bytes take
// a cell of their size class instead (64-byte steps, one pool per class, shared by all threads
// under a spin lock); larger ones use the heap. Cells go back to their pool's free list and the
// pools are kept for the process's life.
//
// Under AddressSanitizer everything uses the heap, so use-after-free stays visible.
#include <array>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_SCENE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_SCENE_POOL_OFF 1
#endif
#endif

namespace lumora::collada {

constexpr std::size_t SceneObjectCellStep = 64;
constexpr std::size_t SceneObjectMaxCellSize = 1024;

namespace objectpool {

constexpr std::size_t SceneObjectClassCount = SceneObjectMaxCellSize / SceneObjectCellStep;

// Cells this thread gave back, handed out again without the lock (SceneObjectPool.cpp).
struct SSceneObjectThreadCells {
    std::array<void*, SceneObjectClassCount> Heads{}; // each cell's first word links the next
    std::size_t Bytes = 0;
    bool Registered = false;
    bool Gone = false;
};
extern constinit thread_local SSceneObjectThreadCells SceneObjectThreadCells;

constexpr std::size_t sceneObjectClassOf(std::size_t size)
{
    return (size + SceneObjectCellStep - 1) / SceneObjectCellStep - 1;
}

// Fetches the lines of a cell of class c for writing: one jump into the unrolled list instead of
// a loop's test per line (every node built takes a cell); none at all where c is known.
[[gnu::always_inline]] inline void prefetchSceneObjectCell(const char* cell, std::size_t c)
{
    static_assert(SceneObjectClassCount == 16);
    constexpr std::size_t L = SceneObjectCellStep;
    switch (c) {
    case 15: __builtin_prefetch(cell + 15 * L, 1); [[fallthrough]];
    case 14: __builtin_prefetch(cell + 14 * L, 1); [[fallthrough]];
    case 13: __builtin_prefetch(cell + 13 * L, 1); [[fallthrough]];
    case 12: __builtin_prefetch(cell + 12 * L, 1); [[fallthrough]];
    case 11: __builtin_prefetch(cell + 11 * L, 1); [[fallthrough]];
    case 10: __builtin_prefetch(cell + 10 * L, 1); [[fallthrough]];
    case 9: __builtin_prefetch(cell + 9 * L, 1); [[fallthrough]];
    case 8: __builtin_prefetch(cell + 8 * L, 1); [[fallthrough]];
    case 7: __builtin_prefetch(cell + 7 * L, 1); [[fallthrough]];
    case 6: __builtin_prefetch(cell + 6 * L, 1); [[fallthrough]];
    case 5: __builtin_prefetch(cell + 5 * L, 1); [[fallthrough]];
    case 4: __builtin_prefetch(cell + 4 * L, 1); [[fallthrough]];
    case 3: __builtin_prefetch(cell + 3 * L, 1); [[fallthrough]];
    case 2: __builtin_prefetch(cell + 2 * L, 1); [[fallthrough]];
    case 1: __builtin_prefetch(cell + 1 * L, 1); [[fallthrough]];
    default: __builtin_prefetch(cell, 1);
    }
}

// allocSceneObject past a cell of this thread's own.
void* allocSceneObjectShared(std::size_t size);

} // namespace objectpool

// In line up to the common end, a cell this thread gave back: the class's operator new passes
// its size as a constant, so the class and the lines to fetch are known where it is called.
[[gnu::always_inline]] inline void* allocSceneObject(std::size_t size)
{
#ifndef LUMORA_SCENE_POOL_OFF
    if (size != 0 && size <= SceneObjectMaxCellSize) {
        const std::size_t c = objectpool::sceneObjectClassOf(size);
        objectpool::SSceneObjectThreadCells& own = objectpool::SceneObjectThreadCells;
        if (void* cell = own.Heads[c]) {
            void* next = *static_cast<void**>(cell);
            own.Heads[c] = next;
            own.Bytes -= (c + 1) * SceneObjectCellStep;
            // The cell handed out next (most often for the next object of this size, a node
            // later) is fetched while this one is built; a teardown left it cold.
            if (next != nullptr)
                objectpool::prefetchSceneObjectCell(static_cast<const char*>(next), c);
            return cell;
        }
    }
#endif
    return objectpool::allocSceneObjectShared(size);
}
// size must be the size given when the object was allocated.
void freeSceneObject(void* object, std::size_t size) noexcept;

// Class-scope allocation for a class and all classes derived from it (deletion through a
// virtual destructor passes the size of the object's own class).
#define LUMORA_POOLED_SCENE_OBJECT                                                                 \
    static void* operator new(std::size_t size) { return ::lumora::collada::allocSceneObject(size); } \
    static void operator delete(void* object, std::size_t size) noexcept                         \
    {                                                                                               \
        ::lumora::collada::freeSceneObject(object, size);                                           \
    }

} // namespace lumora::collada
