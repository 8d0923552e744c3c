// The process allocation hooks (global operator new and delete, CustomAlloc and CustomFree)
// against plain malloc and free, for small blocks, from one and from four threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "vnf/memory/CustomAllocator.h"
#include "vnf/memory/ForwardAllocator.h"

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

// The same with an arena alive (as the game's resource table keeps one): every free then
// checks the arena's bounds first.
void BM_OperatorNewArenaAlive(benchmark::State& state)
{
    static ForwardAllocator arena(1 << 20);
    if (state.thread_index() == 0) {
        PushCustomAllocator(&arena);
        PopCustomAllocator();
    }
    BM_OperatorNew(state);
}

} // namespace

BENCHMARK(BM_OperatorNewArenaAlive)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_OperatorNew)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_CustomAlloc)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
