#pragma once
// Cells for the objects a database scene is built of (its nodes and meshes). A scene of
// thousands of nodes is built and taken down as a whole, again and again as levels come and
// go; from the C heap every node costs a slow allocation. Objects up to MaxCellSize bytes take
// a cell of their size class instead (64-byte steps, one pool per class, shared by all threads
// under a spin lock); larger ones use the heap. Cells go back to their pool's free list and the
// pools are kept for the process's life.
//
// Under AddressSanitizer everything uses the heap, so use-after-free stays visible.
#include <cstddef>

namespace lumora::collada {

constexpr std::size_t SceneObjectCellStep = 64;
constexpr std::size_t SceneObjectMaxCellSize = 1024;

void* allocSceneObject(std::size_t size);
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
