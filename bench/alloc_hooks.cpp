// The process allocation hooks (global operator new and delete, CustomAlloc and CustomFree)
// against plain malloc and free, for small blocks, from one and from four threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "vnf/memory/CustomAllocator.h"

namespace {

constexpr int kBatch = 64;

inline std::size_t SizeOf(int i)
{
    return 16 + static_cast<std::size_t>(i % 8) * 16; // 16 to 128 bytes
}

void BM_Malloc(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = std::malloc(SizeOf(i));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kBatch; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_OperatorNew(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = ::operator new(SizeOf(i));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kBatch; ++i)
            ::operator delete(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_CustomAlloc(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = CustomAlloc(SizeOf(i));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kBatch; ++i)
            CustomFree(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

} // namespace

BENCHMARK(BM_Malloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_OperatorNew)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_CustomAlloc)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
