// The Flash player's pooled allocator against the C library's malloc and free for the small
// blocks it is made for (16 to 512 bytes): the same batches of allocations and releases, once
// with the block sizes given back on release and once with them found by address.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "vecta/core/Allocator.h"

namespace {

constexpr int kBatch = 64;

inline std::size_t SizeOf(int i)
{
    static constexpr std::size_t kSizes[8] = {16, 24, 40, 64, 100, 160, 256, 480};
    return kSizes[i % 8];
}

struct Malloc {
    static void* Alloc(std::size_t size) { return std::malloc(size); }
    static void Free(void* p, std::size_t) { std::free(p); }
};

struct Pool {
    static void* Alloc(std::size_t size) { return vecta::malloc_internal(size); }
    static void Free(void* p, std::size_t size) { vecta::free_internal(p, size); }
};

struct PoolUnsized {
    static void* Alloc(std::size_t size) { return vecta::malloc_internal(size); }
    static void Free(void* p, std::size_t) { vecta::free_internal(p, 0); }
};

template <class Api>
void AllocFreeBatches(benchmark::State& state)
{
    vecta::initMemoryAllocator();
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = Api::Alloc(SizeOf(i));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kBatch; ++i)
            Api::Free(blocks[i], SizeOf(i));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    vecta::closeMemoryAllocator();
}

void BM_Malloc(benchmark::State& state)
{
    AllocFreeBatches<Malloc>(state);
}

void BM_Pool(benchmark::State& state)
{
    AllocFreeBatches<Pool>(state);
}

void BM_PoolFreeBySearch(benchmark::State& state)
{
    AllocFreeBatches<PoolUnsized>(state);
}

} // namespace

BENCHMARK(BM_Malloc);
BENCHMARK(BM_Pool);
BENCHMARK(BM_PoolFreeBySearch);

BENCHMARK_MAIN();
