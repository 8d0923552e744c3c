/*
 * Hands out the fixed-cell pools used for matrices, bounding boxes and render trees, and supplies
 * a pool allocator that draws on lumora_malloc(). Each pool is built on first use and kept for the
 * life of the process. allocMatrix4Cell() and freeMatrix4Cell() share one spin lock; the pool
 * accessors themselves take none.
 */
#include "lumora/memory/Pools.h"

#include "lumora/memory/Memory.h"

#include <cassert>
#include <new>

namespace lumora::memory {

char* LumoraPoolAllocator::malloc(size_type bytes)
{
    return static_cast<char*>(lumora_malloc(bytes));
}

void LumoraPoolAllocator::free(char* block)
{
    lumora_free(block);
}

namespace {
// Allocated with new and never deleted, so objects destroyed late in shutdown can still return
// their cells.
Pool& makePool(std::size_t cellSize)
{
    return *new Pool(cellSize, PoolFirstChunkCells);
}
} // namespace

Pool& Matrix4Pool()
{
    static Pool& pool = makePool(Matrix4CellSize);
    return pool;
}

Pool& Aabbox3dfPool()
{
    static Pool& pool = makePool(Aabbox3dfCellSize);
    return pool;
}

Pool& RenderTreePool()
{
    static Pool& pool = makePool(RenderTreeCellSize);
    return pool;
}

void* allocMatrix4Cell(std::size_t size)
{
    assert(size <= Matrix4CellSize && "a matrix cell holds 16 floats and a flag");
    vnf::SpinLock& lock = core::Matrix4PoolLock();
    lock.Lock();
    void* cell = Matrix4Pool().malloc();
    lock.Unlock();
    // Checked after Unlock(), so the throw can't leave the lock held.
    if (!cell)
        throw std::bad_alloc(); // operator new never returns null
    return cell;
}

void freeMatrix4Cell(void* cell)
{
    if (!cell)
        return;
    vnf::SpinLock& lock = core::Matrix4PoolLock();
    lock.Lock();
    Matrix4Pool().free(cell);
    lock.Unlock();
}

// Created during static initialisation, with the identity matrix that core math shares.
[[maybe_unused]] static Pool& Matrix4PoolAtLoad = Matrix4Pool();

} // namespace lumora::memory

namespace lumora::core {

vnf::SpinLock& Matrix4PoolLock()
{
    static vnf::SpinLock& lock = *new vnf::SpinLock;
    return lock;
}

} // namespace lumora::core
