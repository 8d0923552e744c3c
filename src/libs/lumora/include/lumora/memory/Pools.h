#pragma once
// The engine's fixed-size pools: 4x4 matrices created with new (68-byte cells, shared by all
// threads under Matrix4PoolLock), batch-mesh boxes (24 bytes) and render-tree records
// (20 bytes). Each starts with a chunk of 32 cells and grows by further chunks; cells go back
// to the pool's free list, chunks are kept.
//
// The pools are never destroyed: a matrix freed by a static destructor at process exit must
// still find its pool.
#include "vnf/thread/SpinLock.h"

#include <boost/pool/pool.hpp>

#include <cstddef>

namespace lumora::memory {

// Chunks come from the engine heap.
struct LumoraPoolAllocator {
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    static char* malloc(size_type bytes);
    static void free(char* block);
};

using Pool = boost::pool<LumoraPoolAllocator>;

constexpr std::size_t Matrix4CellSize = 68;
constexpr std::size_t Aabbox3dfCellSize = 24;
constexpr std::size_t RenderTreeCellSize = 20;
constexpr std::size_t PoolFirstChunkCells = 32;

Pool& Matrix4Pool();
Pool& Aabbox3dfPool();
Pool& RenderTreePool();

// A cell of Matrix4Pool under Matrix4PoolLock; size must not exceed Matrix4CellSize.
void* allocMatrix4Cell(std::size_t size);
void freeMatrix4Cell(void* cell);

} // namespace lumora::memory

namespace lumora::core {

vnf::SpinLock& Matrix4PoolLock();

} // namespace lumora::core
